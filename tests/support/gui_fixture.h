#pragma once
// The base of the window and dialog tests: the application and a fresh program folder; for a
// player window on the real engine, tone files to add and the playlist's titles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/wave_out.h"
#include "support/qt_events.h"
#include "support/test_support.h"
#include "support/wav_file.h"

namespace vl::test {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        home = TempDir();
        setenv("VERSOLUNE_HOME", home.c_str(), 1);
    }

    std::string home;
};

// Window: MainWindow, LyricsWindow or a test's subclass of one; the test's SetUp creates it.
template <class Window>
class PlayerWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        SetAudioBackend("");
    }
    void TearDown() override {
        window.reset();
        SetAudioBackend("");
    }
    // A mono 8 kHz tone file of that length in the program folder.
    std::wstring Tone(const std::string& name, double seconds) {
        std::string path = home + "/" + name;
        EXPECT_TRUE(WriteWav(path, MakeTone(8000, 1, seconds)));
        return WidePath(path);
    }
    // n tone files added to the playlist.
    void AddTones(int n, double seconds = 0.2) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(window->AddEntry(Tone("t" + std::to_string(i) + ".wav", seconds)));
    }
    // The titles of the playlist's entries in order.
    std::vector<std::wstring> Titles() {
        std::vector<std::wstring> titles;
        for (int i = 0; i < window->GetEntryCount(); ++i) {
            std::wstring t;
            window->GetEntryTitle(i, t);
            titles.push_back(t);
        }
        return titles;
    }

    std::unique_ptr<Window> window;
};

}  // namespace vl::test
