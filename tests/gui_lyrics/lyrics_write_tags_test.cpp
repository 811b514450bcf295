// "Write Lyrics into the Song": the lyric file shown goes into the song's tags, and a song that
// cannot take it is left alone with a note that says why; the editor's save follows "Save
// lyrics to".
#include <QMessageBox>
#include <sys/stat.h>

#include <filesystem>

#include "lyrics/lyrics_save_place.h"
#include "lyrics/qt/lyrics_editor_dialog.h"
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

// The editor's save with "Save lyrics to: both": the .lrc and the song's tags take the same
// text, the audio stays as it was; with "the song's tags" no file is written.
TEST_F(LyricsWindowTest, TheEditorSavesWhereTheSettingSays) {
    SetAnsiCodePage("UTF-8");
    const std::string song = home + "/song.mp3";
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -c:a libmp3lame " + ShellQuote(song)), 0);
    const std::string audio = "ffmpeg -v error -i " + ShellQuote(song) + " -map 0:a -c copy -f md5 -";
    const std::string before = CaptureCommand(audio);
    const std::string uslt = "/usr/bin/python3 -c 'import sys, mutagen.id3 as i; "
                             "sys.stdout.write(\"|\".join(u.text for u in i.ID3(sys.argv[1]).getall(\"USLT\")))' " +
                             ShellQuote(song);
    ASSERT_TRUE(window->AddEntry(Utf8ToWide(song)));
    ASSERT_TRUE(window->OpenEntry(0));
    struct Row {
        LyricsSavePlace place;
        const char* text;
        bool file;
    };
    for (const Row& row : {Row{LyricsSavePlace::kFileAndTags, "Chanson à boire", true}, Row{LyricsSavePlace::kTags, "Encore", false}}) {
        ASSERT_TRUE(SaveLyricsSavePlace(row.place));
        std::filesystem::remove(home + "/song.lrc");
        Command(IDM_EDIT_LYRICS);
        LyricsEditorDialog* editor = window->findChild<LyricsEditorDialog*>();
        ASSERT_NE(editor, nullptr);
        editor->positionMs = [] { return 500; };
        editor->UseText(Utf8ToWide(row.text));
        ASSERT_TRUE(editor->Editor().Stamp(0.5));
        ASSERT_TRUE(editor->Save()) << editor->Status().toStdString();
        const std::string lrc = std::string("[00:00.50]") + row.text + "\n";
        EXPECT_EQ(ReadFile(home + "/song.lrc"), row.file ? lrc : "") << row.text;
        EXPECT_EQ(CaptureCommand(uslt), lrc) << row.text;
        EXPECT_EQ(CaptureCommand(audio), before) << row.text;
        delete editor;
    }
}

}  // namespace
}  // namespace vl::test
