// "Download Lyrics for All..." from the lyrics window: the selected rows are offered, one dialog
// at a time, and the song on show takes the lyrics the run saved for it.
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "lyrics/lyrics_providers.h"
#include "lyrics/qt/batch_lyrics_dialog.h"
#include "lyrics_fixture.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "support/lyrics_script_server.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

TEST_F(LyricsWindowTest, DownloadLyricsForAllTakesTheSelectedRowsAndTheShownSongGetsItsLyrics) {
    std::string records = "[";
    for (int i = 0; i < 3; ++i) {
        const std::string title = "Song " + std::to_string(i);
        window->AddEntry(Tone("Band - " + title + ".wav", 2.0));
        // Builds a JSON array of three records, one per added entry, each with both plain and
        // synced lyrics; the comma goes before every record but the first, so i = 0 gives "[{...}"
        // and i = 2 gives ",{...}".
        records += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i + 1) + ",\"trackName\":\"" + title +
                   "\",\"artistName\":\"Band\",\"duration\":2,\"plainLyrics\":\"line\",\"syncedLyrics\":\"[00:00.50]line\\n\"}";
    }
    LyricsScriptServer server("", TempDir(), {}, records + "]");
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(SaveLyricsProviders({{L"lrclib", server.WideUrl("")}}));
    ASSERT_TRUE(SaveAutoLyrics(false));  // only the command asks
    ASSERT_TRUE(window->OpenEntry(0));
    // With automatic lookup off, opening entry 0 leaves it without lyrics until the command runs.
    ASSERT_FALSE(window->lyrics.IsLoaded());

    // Rows 0 and 2 are selected and row 1 is left out, which the scope text "(2)" and the missing
    // "Band - Song 1.lrc" below check.
    window->listView->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    window->listView->setCurrentRow(2, QItemSelectionModel::Select);
    Command(IDM_DOWNLOAD_ALL_LYRICS);
    // A second command while the dialog is open must not add another dialog.
    Command(IDM_DOWNLOAD_ALL_LYRICS);
    ASSERT_EQ(1, window->findChildren<BatchLyricsDialog*>().size());
    auto* dialog = window->findChild<BatchLyricsDialog*>();
    auto* scope = dialog->findChild<QComboBox*>("scope");
    ASSERT_TRUE(scope);
    EXPECT_EQ("The selected entries (2)", scope->currentText().toStdString());

    QTest::mouseClick(dialog->findChild<QPushButton*>("start"), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return !dialog->Running(); }, 20000));
    // Both selected entries count as synced because every record carries syncedLyrics.
    EXPECT_EQ("Done, 2 entries: 2 synced, 0 plain, 0 not found, 0 errors, 0 had lyrics already.",
              dialog->Summary().toStdString());
    EXPECT_FALSE(FileExists(WidePath(home + "/Band - Song 1.lrc")));
    // Entry 0 is the song on show and was selected, so the lyrics the run saved for it are loaded
    // into the window.
    EXPECT_TRUE(window->lyrics.IsLoaded());
    dialog->close();
    Registry::Get(HKEY_CURRENT_USER).Discard();
}

}  // namespace
}  // namespace vl::test
