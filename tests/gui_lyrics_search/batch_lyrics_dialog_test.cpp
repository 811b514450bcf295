// "Download Lyrics for All..." on a player window against the scripted LRCLIB-style service:
// each entry's row as it ends, the summary and the misses (each opening the search dialog),
// the window answering throughout, and Cancel closing at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <dirent.h>

#include <map>
#include <string>
#include <vector>

#include "gui/window_fixture.h"
#include "lyrics/lyrics_providers.h"
#include "platform/files.h"
#include "lyrics/qt/batch_lyrics_dialog.h"
#include "lyrics/qt/lyrics_search_dialog.h"
#include "platform/registry.h"
#include "support/lyrics_script_server.h"

namespace vl::test {
namespace {

// Builds one LRCLIB-style JSON record for the artist "Band" and a 2 s song; the strings are pasted
// in unescaped, so callers write "\\n" to put an escaped newline into the JSON.
std::string Record(int id, const std::string& title, const std::string& plain, const std::string& synced) {
    return "{\"id\":" + std::to_string(id) + ",\"trackName\":\"" + title +
           "\",\"artistName\":\"Band\",\"albumName\":\"\",\"duration\":2,\"instrumental\":false,\"plainLyrics\":\"" +
           plain + "\",\"syncedLyrics\":\"" + synced + "\"}";
}

// Counts the .lrc files in the folder and fails the test for any other name not starting with '.'
// that does not end in .wav or .lrc, so a temporary file left behind is caught; a folder that
// cannot be opened counts 0.
int LyricFiles(const std::string& folder) {
    int n = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name[0] == '.') continue;
            // A name of four characters or fewer is compared whole, so it can never match either
            // suffix.
            const std::string kind = name.size() > 4 ? name.substr(name.size() - 4) : name;
            EXPECT_TRUE(kind == ".wav" || kind == ".lrc") << name;  // nothing half written
            n += kind == ".lrc";
        }
        closedir(dir);
    }
    return n;
}

class BatchLyricsDialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Discarding the stored settings before and after each test keeps the providers saved by
        // Open from leaking into the next test.
        Registry::Get(HKEY_CURRENT_USER).Discard();
    }
    void TearDown() override {
        WindowTest::TearDown();
        Registry::Get(HKEY_CURRENT_USER).Discard();
    }
    // Songs of 2 s in a folder of their own, added to the playlist.
    void AddSongs(int n) {
        music = TempDir();
        for (int i = 0; i < n; ++i) {
            const std::string path = music + "/Band - Song " + std::to_string(i) + ".wav";
            ASSERT_TRUE(WriteWav(path, MakeTone(8000, 1, 2.0)));
            ASSERT_TRUE(window->AddEntry(WidePath(path)));
        }
    }
    BatchLyricsDialog* Open(const LyricsScriptServer& server) {
        // The dialog reads the providers when it opens, so the single lrclib provider pointing at
        // this server is saved first.
        EXPECT_TRUE(SaveLyricsProviders({{L"lrclib", server.WideUrl("")}}));
        BatchLyricsDialog* dialog = OpenBatchLyricsDialog(*window, {});
        EXPECT_TRUE(dialog->isVisible());
        return dialog;
    }
    template <typename T>
    T* Find(QWidget* dialog, const char* name) {
        T* widget = dialog->findChild<T*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    std::string music;
};

TEST_F(BatchLyricsDialogTest, ShowsEachEntryThenTheSummaryAndTheMissesWhileTheWindowPlays) {
    AddSongs(3);
    const std::string records = "[" + Record(1, "Song 0", "first", "[00:01.00]first\\n") + "," +
                                Record(2, "Song 1", "plain", "") + "]";
    // Each answer waits 300 ms, so the lookups are still outstanding while the window's timer is
    // measured.
    LyricsScriptServer server("", TempDir(), {}, records, {"--latency", "300"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(window->Play(0));
    BatchLyricsDialog* dialog = Open(server);
    std::vector<std::wstring> saved;
    dialog->onSaved = [&](const std::wstring& path) { saved.push_back(path); };

    // The window's own timer goes on ticking while the lookups wait for the service.
    QElapsedTimer clock;
    // longestGap is the longest interval between two 10 ms ticks; staying under 200 ms while each
    // answer takes 300 ms shows the lookups do not block the event loop.
    qint64 last = 0, longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    ticker.start(10);
    QTest::mouseClick(Find<QPushButton>(dialog, "start"), Qt::LeftButton);
    EXPECT_TRUE(dialog->Running());
    EXPECT_TRUE(Find<QPushButton>(dialog, "stop")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(dialog, "cancel")->isVisible());  // Cancel, while there is a run
    ASSERT_TRUE(PumpUntil([&] { return !dialog->Running(); }, 20000));
    EXPECT_FALSE(Find<QPushButton>(dialog, "cancel")->isVisible());
    ticker.stop();
    EXPECT_LT(longestGap, 200);

    QTreeWidget* results = Find<QTreeWidget>(dialog, "results");
    std::map<std::string, std::string> rows;
    for (int i = 0; i < results->topLevelItemCount(); ++i)
        rows[results->topLevelItem(i)->text(0).toStdString()] = results->topLevelItem(i)->text(1).toStdString();
    // Song 0 has synced lyrics, Song 1 has only plain ones (an empty synced string), and Song 2
    // has no record, so its row says "none".
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"Band - Song 0", "synced"}, {"Band - Song 1", "plain"}, {"Band - Song 2", "none"}}),
              rows);
    EXPECT_EQ("Done, 3 entries: 1 synced, 1 plain, 1 not found, 0 errors, 0 had lyrics already.",
              dialog->Summary().toStdString());
    EXPECT_EQ(3, Find<QProgressBar>(dialog, "progress")->value());
    // Only the synced and plain finds are saved; the miss writes no file.
    EXPECT_EQ(2u, saved.size());
    EXPECT_TRUE(FileExists(WidePath(music + "/Band - Song 1.lrc")));

    // The miss opens the search dialog with the song's names filled in.
    QListWidget* misses = Find<QListWidget>(dialog, "misses");
    ASSERT_EQ(1, misses->count());
    dialog->OpenMiss(0);
    auto* search = window->findChild<LyricsSearchDialog*>("lyricsSearch");
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ("Song 2", Find<QLineEdit>(search, "title")->text().toStdString());
    EXPECT_EQ("Band", Find<QLineEdit>(search, "singer")->text().toStdString());
    search->CloseDialog();

    // A second run finds them all with lyrics but the miss, which is not asked again this week.
    const size_t asked = server.Requests().size();
    QTest::mouseClick(Find<QPushButton>(dialog, "start"), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return !dialog->Running(); }, 20000));
    EXPECT_EQ("Done, 3 entries: 0 synced, 0 plain, 1 not found, 0 errors, 2 had lyrics already.",
              dialog->Summary().toStdString());
    std::vector<std::string> all = server.Requests();
    EXPECT_EQ(asked, all.size());
    for (size_t i = asked; i < all.size(); ++i) ADD_FAILURE() << all[i];
    dialog->close();
}

TEST_F(BatchLyricsDialogTest, CancelClosesAtOnceAndNothingMoreIsSaved) {
    AddSongs(30);
    std::string records = "[";
    for (int i = 0; i < 30; ++i)
        records += (i ? "," : "") + Record(i + 1, "Song " + std::to_string(i), "line", "[00:01.00]line\\n");
    // Thirty songs at 500 ms per answer keep the run far from finished when Cancel is clicked.
    LyricsScriptServer server("", TempDir(), {}, records + "]", {"--latency", "500"});
    ASSERT_TRUE(server.Started());
    // QPointer turns null once the dialog is deleted, which is how the test sees that it has
    // closed.
    QPointer<BatchLyricsDialog> dialog = Open(server);
    QTest::mouseClick(Find<QPushButton>(dialog, "start"), Qt::LeftButton);
    QTreeWidget* results = Find<QTreeWidget>(dialog, "results");
    // Waiting for the first row puts the cancel in the middle of a running batch.
    ASSERT_TRUE(PumpUntil([&] { return results->topLevelItemCount() >= 1; }, 20000));

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(Find<QPushButton>(dialog, "cancel"), Qt::LeftButton);
    // The click must return in less than one service latency, so Cancel does not wait for an
    // answer still in flight.
    EXPECT_LT(clock.elapsed(), 300);
    EXPECT_TRUE(PumpUntil([&] { return dialog.isNull(); }, 1000));
    Pump(100);  // a request sent just before the cancel has reached the service
    const int files = LyricFiles(music);
    const size_t requests = server.Requests().size();
    // 800 ms is longer than one latency: any answer still pending would have arrived and been
    // saved by now, so the counts must not move.
    Pump(800);
    EXPECT_EQ(files, LyricFiles(music));
    EXPECT_EQ(requests, server.Requests().size());
    // Fewer than 30 files shows the run really stopped before it got through every entry.
    EXPECT_LT(files, 30);
}

}  // namespace
}  // namespace vl::test
