// The lyrics window says what it is doing: why an entry did not play, a folder without audio
// files, the lyrics mode just chosen, the playing song in the window's title, and no line lit
// after a stop.
#include <QListWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "lyrics/lyrics_commands.h"
#include "lyrics_fixture.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

// A port on 127.0.0.1 that refuses connections: bound once, then closed.
int RefusingPort() {
    // Binding with port 0 lets the system pick a free loopback port, and getsockname reads back
    // which one it chose. The socket is closed without ever listening, so the port has nothing on
    // it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) ::close(fd);
        // Any failure returns 0, which the caller's ASSERT_GT rejects; the descriptor is closed
        // only if the socket call had opened one.
        return 0;
    }
    ::close(fd);
    // sin_port is in network byte order, so ntohs turns it into the plain number that goes into
    // the URL.
    return ntohs(address.sin_port);
}

using LyricsNotices = LyricsWindowTest;

TEST_F(LyricsNotices, AFileThatCannotBeOpenedSaysWhyAndIsMarked) {
    const std::string garbage = home + "/garbage.mp3";
    // 4096 bytes of 'x' under an .mp3 name: the name lets it become an entry, the contents make it
    // unplayable.
    ASSERT_TRUE(WriteFile(garbage, std::string(4096, 'x')));
    ASSERT_TRUE(window->AddEntry(WidePath(garbage)));
    EXPECT_FALSE(window->Play(0));
    EXPECT_EQ(QStringLiteral("Cannot play garbage.mp3: not an audio file"), window->Notice());
    EXPECT_EQ(1, window->GetEntryCount()) << "the entry stays where it was";
    QListWidgetItem* row = window->listView->item(0);
    ASSERT_NE(row, nullptr);
    // The failed row carries the notice text as its tooltip and is struck out.
    EXPECT_EQ(window->Notice(), row->toolTip());
    EXPECT_TRUE(row->font().strikeOut());

    // Once it plays, its mark goes.
    ASSERT_TRUE(WriteWav(garbage, MakeTone(8000, 1, 0.5)));
    // The same path now holds a real WAV, so the same entry plays; success clears the tooltip and
    // strike-out on the same row object.
    EXPECT_TRUE(window->Play(0));
    EXPECT_TRUE(row->toolTip().isEmpty());
    EXPECT_FALSE(row->font().strikeOut());
}

TEST_F(LyricsNotices, AStreamThatIsRefusedSaysSo) {
    const int port = RefusingPort();
    ASSERT_GT(port, 0);
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(port) + L"/";
    ASSERT_TRUE(window->AddEntry(url));
    // Play's result is not checked: the refusal arrives later, so the test pumps events for up to
    // 20 s until a notice appears.
    window->Play(0);
    ASSERT_TRUE(PumpUntil([this] { return !window->Notice().isEmpty(); }, 20000));
    EXPECT_EQ(QStringLiteral("Cannot play ") + QString::fromStdWString(url) + QStringLiteral(": connection refused"),
              window->Notice());
    EXPECT_EQ(window->Notice(), window->listView->item(0)->toolTip());
}

TEST_F(LyricsNotices, AFolderWithoutAudioFilesSaysSo) {
    const std::string music = home + "/music";
    std::filesystem::create_directories(music + "/deeper");
    ASSERT_TRUE(WriteFile(music + "/notes.txt", "no sound here"));
    ASSERT_TRUE(WriteWav(music + "/deeper/song.wav", MakeTone(8000, 1, 0.2)));
    // With searchSubFolders at 0 only the top folder is scanned, so the WAV in deeper/ is missed
    // and the notice names the option that hid it.
    settings->searchSubFolders = 0;
    window->AddFolder(WidePath(music));
    EXPECT_EQ(QStringLiteral("No audio files in music/ (Include sub-folders is off)"), window->Notice());
    // With the sub-folders the song is found and nothing is said.
    window->ShowNotice(QString(), 1);
    settings->searchSubFolders = 1;
    // Given with or without a trailing slash, the folder is named "music/" in the notice.
    window->AddFolder(WidePath(music + "/"));
    EXPECT_EQ(1, window->GetEntryCount());
    EXPECT_TRUE(window->Notice().isEmpty());
    // With deeper/ gone even the sub-folder search finds nothing, and since the option is on, the
    // notice has no parenthesis.
    std::filesystem::remove_all(music + "/deeper");
    window->AddFolder(WidePath(music + "/"));
    EXPECT_EQ(QStringLiteral("No audio files in music/"), window->Notice());
}

TEST_F(LyricsNotices, TheLyricsModeKeyNamesTheModeAndTheTitleNamesTheSong) {
    // Starting from mode 1, each IDM_LYRICS_MODE step shows the new mode's name; the notice then
    // clears by itself, and the pump allows 3 s for that.
    settings->showMode = 1;
    Command(IDM_LYRICS_MODE);
    EXPECT_EQ(QStringLiteral("Show Lyrics"), window->Notice());
    Command(IDM_LYRICS_MODE);
    EXPECT_EQ(QStringLiteral("Show Lyrics and Comparison"), window->Notice());
    ASSERT_TRUE(PumpUntil([this] { return window->Notice().isEmpty(); }, 3000)) << "gone after 1.5 s";

    EXPECT_EQ(QStringLiteral("Versolune"), window->windowTitle());
    // The tone plays through the "null" audio backend; the title becomes the entry name t0, an em
    // dash and the program name.
    SetAudioBackend("null");
    AddTones(1, 2.0);
    ASSERT_TRUE(window->Play(0));
    // The title follows the engine's state message, which may come after the state itself.
    EXPECT_TRUE(PumpUntil([this] { return window->windowTitle() == QStringLiteral("t0 \u2014 Versolune"); }))
        << window->windowTitle().toStdString();
    // Stop restores the bare program name at once, without pumping events.
    Command(IDM_STOP);
    EXPECT_EQ(QStringLiteral("Versolune"), window->windowTitle());
}

TEST_F(LyricsNotices, TheTitleFollowsASongThatJoinsWithoutAGap) {
    // One MP3 fixture copied under two names; when the current index moves to 1 with no stop
    // between, the title must already name "second". The 6 s wait covers the first song's length.
    const std::string song = ReadFile(SourceDir() + "/tests/fixtures/cbr_44k_stereo.mp3");
    for (const char* name : {"first.mp3", "second.mp3"}) {
        ASSERT_TRUE(WriteFile(home + "/" + name, song));
        ASSERT_TRUE(window->AddEntry(WidePath(home + "/" + name)));
    }
    SetAudioBackend("null");
    ASSERT_TRUE(window->Play(0));
    EXPECT_TRUE(PumpUntil([this] { return window->windowTitle() == QStringLiteral("first \u2014 Versolune"); }))
        << window->windowTitle().toStdString();
    ASSERT_TRUE(PumpUntil([this] { return window->GetCurrentIndex() == 1; }, 6000));
    EXPECT_EQ(QStringLiteral("second \u2014 Versolune"), window->windowTitle());
    Command(IDM_STOP);
}

TEST_F(LyricsNotices, AfterStopNoLineStaysLit) {
    AddTones(1, 2.0);
    // Three timed lines at 0.5, 1.0 and 1.5 s; locating at 1.6 s makes "three" the current line.
    window->lyrics.LoadBytes("[00:00.50]one\n[00:01.00]two\n[00:01.50]three\n");
    window->lyrics.Locate(1.6, false, false);
    ASSERT_NE(window->lyrics.GetVisibleLine(kLyricCurrentSlot).line, nullptr);
    ASSERT_EQ(L"three", window->lyrics.GetVisibleLine(kLyricCurrentSlot).line->text);
    window->Stop();
    // Back at the start: at most the first line, never the one sung last.
    const LyricLine* current = window->lyrics.GetVisibleLine(kLyricCurrentSlot).line;
    // A null current line passes; only a lit line other than "one" fails.
    if (current) {
        EXPECT_EQ(L"one", current->text);
    }
}

}  // namespace
}  // namespace vl::test
