// "Write Lyrics into the Song": the lyric file shown goes into the song's tags, and a song that
// cannot take it is left alone with a note that says why.
#include <QMessageBox>
#include <sys/stat.h>

#include "lyrics_fixture.h"
#include "ui/commands.h"
#include "support/shell_quote.h"

namespace vl::test {
namespace {

TEST_F(LyricsWindowTest, WriteLyricsIntoTheSongTakesTheShownFile) {
    SetAnsiCodePage("UTF-8");
    const std::string song = home + "/song.mp3";
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -c:a libmp3lame " + ShellQuote(song)), 0);
    const std::string lrc = "[ar:Singer]\n[ti:Song]\n[00:00.50]Chanson à boire\n";
    ASSERT_TRUE(WriteFile(home + "/song.lrc", lrc));
    ASSERT_TRUE(window->AddEntry(Utf8ToWide(song)));
    ASSERT_TRUE(window->OpenEntry(0));
    ASSERT_TRUE(window->lyrics.IsLoaded());

    auto note = [this] {
        auto* box = window->findChild<QMessageBox*>(QStringLiteral("lyricsNote"));
        const QString text = box ? box->text() : QString();
        delete box;
        return text;
    };
    const std::string uslt = "/usr/bin/python3 -c 'import sys, mutagen.id3 as i; "
                             "sys.stdout.write(\"|\".join(u.text for u in i.ID3(sys.argv[1]).getall(\"USLT\")))' " +
                             ShellQuote(song);
    Command(IDM_WRITE_LYRICS_TAGS);
    EXPECT_EQ(note(), QStringLiteral("The lyrics were written into the song."));
    EXPECT_EQ(CaptureCommand(uslt), lrc);

    ASSERT_TRUE(WriteFile(home + "/song.lrc", "[00:00.50]other words\n"));
    ASSERT_EQ(chmod(song.c_str(), 0444), 0);
    const std::string before = ReadFile(song);
    Command(IDM_WRITE_LYRICS_TAGS);
    EXPECT_EQ(note(), QStringLiteral("The lyrics were not written into the song: the file is read-only"));
    EXPECT_TRUE(ReadFile(song) == before);
}

}  // namespace
}  // namespace vl::test
