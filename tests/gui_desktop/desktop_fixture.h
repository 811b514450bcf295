#pragma once
// A desktop-layout window on the real engine in a fresh program folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "desktop/qt/desktop_window.h"
#include "engine/player_engine.h"
#include "lyrics/lyrics_settings.h"
#include "platform/screen_profile.h"
#include "support/gui_fixture.h"

namespace vl::test {

// Records the commands the window receives; runs them only when asked to.
class RecordingDesktopWindow : public DesktopWindow {
public:
    int OnCommand(int id) override {
        commands.push_back(id);
        if (!runCommands) return 0;
        return DesktopWindow::OnCommand(id);
    }
    std::vector<int> commands;
    bool runCommands = true;
};

class DesktopWindowTest : public PlayerWindowTest<RecordingDesktopWindow> {
protected:
    void SetUp() override {
        PlayerWindowTest::SetUp();
        ScreenProfile desktop;
        desktop.followsWindow = true;
        SetScreenProfile(desktop);
        Open();
    }
    void TearDown() override {
        if (window) window->close();
        PlayerWindowTest::TearDown();
        SetScreenProfile(ScreenProfile{});
    }
    // A new window (the previous one is closed first, saving its settings).
    void Open() {
        if (window) window->close();
        window.reset();
        window = std::make_unique<RecordingDesktopWindow>();
        ASSERT_TRUE(window->Create(std::wstring(), 1));
        window->activateWindow();
        QApplication::processEvents();
        // The tray and the cover come after the first frame, as on a desktop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->FirstFrameShown(); }, 5000));
        settings = window->GetLyricsSettings();
        engine = window->GetEngine();
    }
    // A key as the user presses it, to the widget that has the focus.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window.get(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }

    LyricsSettings* settings = nullptr;
    PlayerEngine* engine = nullptr;
};

}  // namespace vl::test
