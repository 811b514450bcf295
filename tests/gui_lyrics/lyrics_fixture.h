#pragma once
// A lyrics window on the real engine in a fresh program folder, with helpers to give it
// lyrics, tones and a skin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/player_engine.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/qt/lyrics_pane.h"
#include "lyrics/qt/lyrics_window.h"
#include "platform/screen_profile.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "support/gui_fixture.h"
#include "support/qt_events.h"
#include "support/test_support.h"
#include "support/wav_file.h"

namespace vl::test {

// Records the commands the window receives; runs them only when asked to.
class RecordingLyricsWindow : public LyricsWindow {
public:
    int OnCommand(int id) override {
        commands.push_back(id);
        if (!runCommands) return 0;
        return LyricsWindow::OnCommand(id);
    }
    // The display rules' clock: the real one unless a test sets it.
    uint32_t Now() override { return clock ? clock() : LyricsWindow::Now(); }
    std::vector<int> commands;
    bool runCommands = true;
    std::function<uint32_t()> clock;
};

class LyricsWindowTest : public PlayerWindowTest<RecordingLyricsWindow> {
protected:
    void SetUp() override {
        PlayerWindowTest::SetUp();
        SetScreenProfile(ScreenProfile{});
        Open();
    }
    void TearDown() override {
        PlayerWindowTest::TearDown();
        SetScreenProfile(ScreenProfile{});
    }
    // A new window (the previous one is closed first, saving its settings).
    void Open() {
        if (window) window->close();
        window.reset();
        window = std::make_unique<RecordingLyricsWindow>();
        ASSERT_TRUE(window->Create(std::wstring(), 1));
        settings = window->GetLyricsSettings();
        engine = window->GetEngine();
    }
    // The rows of the list as texts.
    std::vector<std::wstring> Rows() {
        std::vector<std::wstring> rows;
        for (int i = 0; i < window->listView->count(); ++i) rows.push_back(window->listView->item(i)->text().toStdWString());
        return rows;
    }
    void Command(int id) {
        window->OnCommand(id);
        QCoreApplication::processEvents();
    }

    LyricsSettings* settings = nullptr;
    PlayerEngine* engine = nullptr;
};

}  // namespace vl::test
