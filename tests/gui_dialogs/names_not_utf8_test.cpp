// A file whose folder and name are Latin-1 bytes (not UTF-8) is found again after every way a
// path leaves the program's text and comes back: the file dialogs, the settings file, playlist
// files and the media-player interface's address.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "engine/player_engine.h"
#include "gui/window_fixture.h"
#include "gui_dialogs/dialog_driver.h"
#include "platform/files.h"
#include "platform/printable_text.h"
#include "platform/qt/qt_paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/player_settings.h"
#include "settings/qt/file_browser.h"
#include "ui/playlist.h"

namespace vl::test {
namespace {

// Fixture that builds, for each test, a fresh temporary root holding one folder and one file whose
// names are raw non-UTF-8 bytes, and points the program's home at that root.
class NamesNotUtf8Test : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        root = TempDir();
        // The home variable is overwritten on every SetUp, so each test reads and writes under its
        // own new temporary root.
        setenv("VERSOLUNE_HOME", root.c_str(), 1);
        // Discards the current-user registry before the test, so a value stored by an earlier test
        // is not read back here.
        Registry::Get(HKEY_CURRENT_USER).Discard();
        folder = root + "/d\xE9j\xE0";
        // mkdir is given the raw bytes unchanged, so the name on disk is exactly these bytes;
        // ASSERT stops SetUp if the folder cannot be made.
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_TRUE(WriteFile(folder + "/Caf\xE9 na\xEFve.wav", "x"));
    }

    // What a list file of the given name holds of the file, read back by a new list.
    std::wstring ThroughListFile(const std::wstring& file, const char* listName) {
        // The engine outlives both lists: they sit in the inner block and are destroyed before
        // DestroyEngine runs.
        PlayerEngine* engine = CreateEngine();
        std::wstring found;
        {
            Playlist list(engine);
            list.AddEntry(file);
            const std::wstring listFile = WidePath(root + "/" + listName);
            EXPECT_TRUE(list.SavePlaylist(listFile));
            Playlist again(engine);
            again.LoadPlaylist(listFile);
            // found stays empty unless the reloaded list holds exactly one entry, so a lost or
            // doubled entry fails the comparison instead of indexing past the end.
            if (again.GetEntryCount() == 1) found = again.GetEntry(0)->path;
        }
        DestroyEngine(engine);
        return found;
    }

    std::string root, folder;
};

TEST_F(NamesNotUtf8Test, EveryWayBackFindsTheFile) {
    const std::wstring file = WidePath(folder + "/Caf\xE9 na\xEFve.wav");
    const std::wstring dir = WidePath(folder);
    // Each byte of the folder and file names is percent-encoded on its own, and the space becomes
    // %20; the root is inserted as plain text.
    const QString url = QStringLiteral("file://%1/d%E9j%E0/Caf%E9%20na%EFve.wav").arg(QString::fromStdString(root));
    struct Row {
        const char* way;
        std::wstring want;
        std::function<std::wstring()> roundTrip;
    };
    // Each row names one way out of and back into the program, the path it must yield (the file,
    // or the folder for the settings row) and the round trip itself.
    const Row rows[] = {
        {"a desktop file dialog's URL", file, [&] { return PathOfFileUrl(QUrl(url)); }},
        {"the address the media-player interface gives",
         file,
         [&] { return FileUrl(file).toString(QUrl::FullyEncoded) == url ? file : L"wrong address"; }},
        {"Qt's own text of the name (U+FFFD for each byte)", file,
         [&] { return PathOfQtName(QFile::decodeName(QByteArray::fromStdString(NativePath(file)))); }},
        {"a URL Qt made of that text", file,
         [&] { return PathOfFileUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(NativePath(file))))); }},
        {"the program's own text in a widget", file, [&] { return PathOfOwnText(QString::fromStdWString(file)); }},
        {"the player's file browser", file,
         [&] {
             FileBrowserRequest request;
             request.extensions = {L"wav"};
             request.initialFolder = dir;
             // The driver answers the browser dialog "164" by ticking the file only when exactly
             // one is listed, then pressing Done; otherwise no file is chosen and the row fails.
             DialogDriver driver(QStringLiteral("164"), [](QDialog& d) {
                 auto* files = d.findChild<QTreeWidget*>("FileList");
                 if (files->topLevelItemCount() == 1) files->topLevelItem(0)->setCheckState(0, Qt::Checked);
                 QTest::mouseClick(d.findChild<QPushButton*>("done"), Qt::LeftButton);
             });
             BrowseForFiles(request, nullptr);
             return request.results.size() == 1 ? request.results.front() : L"nothing chosen";
         }},
        {"the last folder in the settings file", dir,
         [&] {
             PlayerSettings saved;
             saved.lastDir = dir;
             EXPECT_TRUE(saved.SaveSettings(nullptr));
             // Discarding between save and load makes LoadSettings read what SaveSettings wrote
             // rather than values still held in memory.
             Registry::Get(HKEY_CURRENT_USER).Discard();
             PlayerSettings loaded;
             loaded.LoadSettings(nullptr);
             return loaded.lastDir;
         }},
        {"an M3U playlist", file, [&] { return ThroughListFile(file, "list.m3u"); }},
        {"a PLS playlist", file, [&] { return ThroughListFile(file, "list.pls"); }},
    };
    for (const Row& row : rows) {
        const std::wstring got = row.roundTrip();
        // Both sides go through PrintableText, so a mismatch prints readable text; the existence
        // check below also proves the result names the real entry on disk.
        EXPECT_EQ(PrintableText(got), PrintableText(row.want)) << row.way;
        EXPECT_TRUE(FileExists(got) || IsDirectory(got)) << row.way;
    }
}

}  // namespace
}  // namespace vl::test
