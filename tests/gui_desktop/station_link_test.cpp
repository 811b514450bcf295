// A station's playlist link (.pls, .m3u) in either face of the window: given on the command line
// or dropped, it plays the stream it names, and the song the station sends titles the window.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "desktop/qt/desktop_window.h"
#include "engine/player_engine.h"
#include "lyrics/qt/lyrics_window.h"
#include "platform/screen_profile.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "support/gui_fixture.h"
#include "support/icy_server.h"
#include "support/qt_events.h"
#include "support/test_support.h"
#include "ui/command_line.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

// Each row below swaps in the null audio backend and its own screen profile, so TearDown puts both
// back to their defaults and later tests inherit neither.
class StationLinks : public GuiTest {
protected:
    void TearDown() override {
        SetAudioBackend("");
        SetScreenProfile(ScreenProfile{});
    }
};

TEST_F(StationLinks, PlayTheStreamTheyNameInBothLayouts) {
    IcyServer station({"--name", "Listed", "--metaint", "4000", "--title", "Some Artist - Some Song"});
    ASSERT_TRUE(station.Started());
    const std::string stream = station.Url("/live");
    // The .pls carries a playlist content type while the .m3u is served as plain text, so the rows
    // cover both kinds of response; each names the same stream URL.
    IcyServer pls({"--body", "[playlist]\nNumberOfEntries=1\nFile1=" + stream + "\nTitle1=Radio\n", "--content-type",
                   "audio/x-scpls"});
    IcyServer m3u({"--body", "#EXTM3U\n#EXTINF:-1,Radio\n" + stream + "\n", "--content-type", "text/plain"});
    ASSERT_TRUE(pls.Started() && m3u.Started());
    struct Row {
        const char* name;
        bool desktop;
        bool dropped;  // else given on the command line (also what the media-player interface's OpenUri does)
        std::wstring link;
    } rows[] = {
        {"handheld, command line, .pls", false, false, pls.WideUrl("/listen.pls")},
        {"handheld, dropped, .m3u", false, true, m3u.WideUrl("/listen.m3u")},
        {"desktop, command line, .m3u", true, false, m3u.WideUrl("/listen.m3u")},
        {"desktop, dropped, .pls", true, true, pls.WideUrl("/listen.pls")},
    };
    SetAudioBackend("null");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setenv("VERSOLUNE_HOME", TempDir().c_str(), 1);  // no list kept from the row before
        ScreenProfile profile;
        // followsWindow is the profile switch between the desktop and handheld faces; the window
        // class chosen below must match it.
        profile.followsWindow = row.desktop;
        SetScreenProfile(profile);
        std::unique_ptr<LyricsWindow> window = row.desktop ? std::make_unique<DesktopWindow>() : std::make_unique<LyricsWindow>();
        ASSERT_TRUE(window->Create(std::wstring(), 1));
        if (row.dropped) window->AddDropped({row.link});
        else window->OnCopyData(kCommandLineData, BuildCommandLineRecord(JoinCommandLine({row.link})));
        // The entry kept is the playlist link itself, not the stream URL it names.
        ASSERT_EQ(1, window->GetEntryCount());
        EXPECT_EQ(WideToUtf8(row.link), WideToUtf8(window->GetEntry(0)->path));
        PlayerEngine* engine = window->GetEngine();
        // On timeout the engine's failure text is printed with the assertion.
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }))
            << WideToUtf8(engine->GetFailure());
        std::wstring name;
        // Only the station name is asked for; it must be the server's --name "Listed", not the
        // playlist's Title1 "Radio".
        EXPECT_TRUE(engine->GetStreamInfo(&name, nullptr, nullptr));
        EXPECT_EQ(L"Listed", name);
        // The station sends "Some Artist - Some Song"; the title shows the song first, then the
        // artist, then the program name.
        EXPECT_TRUE(PumpUntil([&] { return window->windowTitle() == QStringLiteral("Some Song \u2013 Some Artist \u2014 Versolune"); }))
            << window->windowTitle().toStdString();
        // Playback is stopped and the window closed before the next row opens its own.
        window->OnCommand(IDM_STOP);
        window->close();
    }
}

}  // namespace
}  // namespace vl::test
