#pragma once
// Drives a PlayerEngine with a message queue as its window, for tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/player_engine.h"
#include "platform/message_sink.h"

namespace vl::test {

struct EngineHarness {
    PlayerEngine engine;
    MessageQueue queue;
    std::vector<Message> seen;  // every message taken from the queue, in order

    EngineHarness() { engine.SetNotifyWindow(&queue); }
    ~EngineHarness() { engine.Close(); }

    // Takes messages until WM_ENGINE_STATE(state); false on timeout. lParam of that message.
    bool WaitForState(int state, int timeoutMs = 10000, intptr_t* lParam = nullptr);
    // The WM_ENGINE_STATE values seen so far, as "3,1,0" (failed ends as "0!").
    std::string StateTrail() const;
    void Drain();
    // The file's tags read by path and from the open file are both these; the file stays open.
    void ExpectTagsByPathAndOpen(const std::wstring& path, const std::wstring& title, const std::wstring& artist,
                                 const std::wstring& album) {
        TagInfo read, open;
        ASSERT_TRUE(engine.ReadFileTags(path, read));
        ASSERT_TRUE(engine.Open(path));
        ASSERT_TRUE(engine.GetTagInfo(open));
        for (const TagInfo* t : {&read, &open}) {
            EXPECT_EQ(t->title, title);
            EXPECT_EQ(t->artist, artist);
            EXPECT_EQ(t->album, album);
        }
    }
};

}  // namespace vl::test
