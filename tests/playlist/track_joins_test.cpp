// What the window does when a join is heard and when a track ends, while the sync editor holds
// a track and after it lets go (the engine stays stopped: nothing is queued).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/player_engine.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/test_support.h"
#include "ui/playlist.h"
#include "ui/track_joins.h"

namespace vl {
namespace {

TEST(TrackJoins, AHeldTrackComesBackInsteadOfAnotherAndNeverMovesOn) {
    const std::wstring dir = WidePath(test::TempDir());
    setenv("VERSOLUNE_HOME", NativePath(dir).c_str(), 1);
    PlayerEngine* engine = CreateEngine();
    {
        Playlist list(engine);
        std::vector<std::wstring> songs;
        for (const wchar_t* name : {L"a.mp3", L"b.mp3", L"c.mp3"}) {
            songs.push_back(JoinPath(dir, name));
            ASSERT_TRUE(test::WriteFile(NativePath(songs.back()), ""));
            ASSERT_TRUE(list.AddEntry(songs.back()));
        }
        list.SetCurrentIndex(1);
        int syncs = 0;
        TrackJoins joins(list, *engine, [&syncs] { ++syncs; });

        struct Row {
            const char* name;
            int hold;     // the entry held (-1 none)
            bool repeat;  // the held track plays again
            int release;  // the entry let go of afterwards (-1 none)
            int heard;    // the entry whose file the engine went on into
            TrackJoins::Heard expect;
            TrackEnd::Kind end;  // what the end of the current track brings (repeat none)
        } rows[] = {
            {"nothing held: the heard entry becomes current", -1, false, -1, 2, {false, 2, false}, TrackEnd::kNext},
            {"held, repeating: it plays again", 1, true, -1, 2, {true, 1, true}, TrackEnd::kSameAgain},
            {"held, not repeating: it is opened, not played", 1, false, -1, 0, {true, 1, false}, TrackEnd::kEndOfList},
            {"the held track itself is heard", 1, true, -1, 1, {false, 1, false}, TrackEnd::kSameAgain},
            {"another entry let go of: still held", 1, true, 0, 2, {true, 1, true}, TrackEnd::kSameAgain},
            {"let go of: it moves on", 1, true, 1, 2, {false, 2, false}, TrackEnd::kNext},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            joins.Release(joins.Held());
            if (row.hold >= 0) joins.Hold(songs[row.hold], row.repeat);
            if (row.release >= 0) joins.Release(songs[row.release]);
            const TrackJoins::Heard heard = joins.JoinHeard(songs[row.heard]);
            EXPECT_EQ(row.expect.instead, heard.instead);
            EXPECT_EQ(row.expect.index, heard.index);
            EXPECT_EQ(row.expect.play, heard.play);
            syncs = 0;
            const TrackEnd end = joins.AfterEnd(false);
            EXPECT_EQ(row.end, end.kind);
            EXPECT_EQ(row.end == TrackEnd::kNext ? 2 : 1, end.index);
            EXPECT_EQ(1, syncs) << "the options follow the settings before the decision";
        }
    }
    DestroyEngine(engine);
}

}  // namespace
}  // namespace vl
