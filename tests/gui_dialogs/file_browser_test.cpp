// The file browser, driven through its widgets: the tree, the ticked rows and the switches.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include "gui/window_fixture.h"
#include "gui_dialogs/dialog_driver.h"
#include "platform/text.h"
#include "settings/qt/file_browser.h"

namespace vl::test {
namespace {

QTreeWidget* Tree(QDialog& d) { return d.findChild<QTreeWidget*>("FolderTree"); }
QTreeWidget* Files(QDialog& d) { return d.findChild<QTreeWidget*>("FileList"); }
// A folder's full path is kept in column 0 of its tree item, under Qt::UserRole.
QString CurrentFolder(QDialog& d) { return Tree(d)->currentItem()->data(0, Qt::UserRole).toString(); }
QStringList Rows(QDialog& d) {
    QStringList rows;
    for (int i = 0; i < Files(d)->topLevelItemCount(); ++i) rows << Files(d)->topLevelItem(i)->text(0);
    return rows;
}
void Click(QDialog& d, const char* name) { QTest::mouseClick(d.findChild<QPushButton*>(name), Qt::LeftButton); }
// Sets the check state directly, without a click, so the row's selection is left as it is.
void Tick(QDialog& d, int row) { Files(d)->topLevelItem(row)->setCheckState(0, Qt::Checked); }

class FileBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        root = TempDir();
        mkdir((root + "/music").c_str(), 0755);
        mkdir((root + "/music/live").c_str(), 0755);
        ASSERT_TRUE(WriteFile(root + "/music/one.mp3", std::string(1025, 'x')));
        ASSERT_TRUE(WriteFile(root + "/music/two.OGG", "x"));
        ASSERT_TRUE(WriteFile(root + "/music/notes.txt", "x"));
        ASSERT_TRUE(WriteFile(root + "/music/live/three.mp3", "x"));
        request.extensions = {L"mp3", L"ogg"};
        request.initialFolder = WidePath(root + "/music");
    }

    // The driver handles dialog "164" during the blocking BrowseForFiles call. Results and the
    // last folder stay in request, so one call's outcome becomes the next call's start state.
    int Browse(const std::function<void(QDialog&)>& drive) {
        DialogDriver driver(QStringLiteral("164"), drive);
        return BrowseForFiles(request, nullptr);
    }

    std::string root;
    FileBrowserRequest request;
};

// Only ticked rows count: a selected but unticked row gives nothing; ticked ones come in list order.
TEST_F(FileBrowserTest, TickedRowsAreTheResult) {
    struct Row {
        std::vector<int> ticks;
        const char* button;
        int result;
        std::vector<std::string> files;
    };
    // No ticks with Done gives result 1 and no files; ticks on rows 1 then 0 come back in list
    // order; Cancel gives 2 and no files even with a tick.
    for (const Row& row : {Row{{}, "done", 1, {}}, Row{{1, 0}, "done", 1, {"/music/one.mp3", "/music/two.OGG"}},
                           Row{{0}, "cancel", 2, {}}}) {
        SCOPED_TRACE(row.ticks.size());
        int result = Browse([&row](QDialog& d) {
            EXPECT_EQ(Rows(d), QStringList({"one.mp3", "two.OGG"}));
            // 1025 bytes shows as "1.0KB".
            EXPECT_EQ(Files(d)->topLevelItem(0)->text(1), "1.0KB");
            // Row 0 is selected in every case, so that selection alone is shown to add nothing to
            // the results.
            Files(d)->setCurrentItem(Files(d)->topLevelItem(0));
            for (int t : row.ticks) Tick(d, t);
            Click(d, row.button);
        });
        EXPECT_EQ(result, row.result);
        std::vector<std::wstring> expected;
        for (const std::string& f : row.files) expected.push_back(WidePath(root + f));
        EXPECT_EQ(request.results, expected);
    }
}

TEST_F(FileBrowserTest, ExpansionStopsAtAVanishedFolderAndTheLastFolderIsKept) {
    // Neither gone nor deeper exists, so the tree opens at the deepest folder that does exist,
    // music.
    request.initialFolder = WidePath(root + "/music/gone/deeper");
    Browse([this](QDialog& d) {
        EXPECT_EQ(CurrentFolder(d), QString::fromStdString(root + "/music"));
        EXPECT_EQ(Tree(d)->topLevelItem(0)->text(0), "My device");
        // Another folder chosen in the tree is the one shown next time.
        QTreeWidgetItem* live = Tree(d)->currentItem()->child(0);
        ASSERT_NE(live, nullptr);
        Tree(d)->setCurrentItem(live);
        EXPECT_EQ(Rows(d), QStringList({"three.mp3"}));
        Click(d, "cancel");
    });
    // With no start folder given, the folder chosen last time is opened.
    request.initialFolder.clear();
    Browse([this](QDialog& d) {
        EXPECT_EQ(CurrentFolder(d), QString::fromStdString(root + "/music/live"));
        Click(d, "cancel");
    });
}

TEST_F(FileBrowserTest, IncludeSubFoldersListsNestedFilesAndIsReturned) {
    Browse([](QDialog& d) {
        auto* box = d.findChild<QCheckBox*>("subfolders");
        EXPECT_FALSE(box->isChecked());
        box->setChecked(true);
        // Nested files are listed after the folder's own files.
        EXPECT_EQ(Rows(d), QStringList({"one.mp3", "two.OGG", "three.mp3"}));
        Click(d, "done");
    });
    EXPECT_TRUE(request.includeSubfolders);
    // Given back as the start state, the first listing already holds the nested files.
    Browse([](QDialog& d) {
        EXPECT_TRUE(d.findChild<QCheckBox*>("subfolders")->isChecked());
        EXPECT_EQ(Rows(d).size(), 3);
        Click(d, "cancel");
    });
}

TEST_F(FileBrowserTest, SingleSelectionHidesSelectAllYetKeepsEveryTick) {
    // With single selection, Select all is hidden, yet both ticks below still come back as
    // results.
    request.multiSelect = false;
    Browse([](QDialog& d) {
        EXPECT_TRUE(d.findChild<QPushButton*>("selectAll")->isHidden());
        EXPECT_EQ(Files(d)->selectionMode(), QAbstractItemView::SingleSelection);
        Tick(d, 0);
        Tick(d, 1);
        Click(d, "done");
    });
    EXPECT_EQ(request.results.size(), 2u);
    request.multiSelect = true;
    Browse([](QDialog& d) {
        // Select all ticks both rows.
        Click(d, "selectAll");
        Click(d, "done");
    });
    EXPECT_EQ(request.results.size(), 2u);
}

// A collapsed folder forgets its children; expanding it again reads the disk anew.
TEST_F(FileBrowserTest, CollapseForgetsChildren) {
    Browse([this](QDialog& d) {
        QTreeWidgetItem* music = Tree(d)->currentItem();
        ASSERT_EQ(music->childCount(), 1);
        // The new folder is made while music is already expanded. Only collapsing and expanding
        // again makes it appear, giving two children: live and studio.
        mkdir((root + "/music/studio").c_str(), 0755);
        music->setExpanded(false);
        EXPECT_EQ(music->childCount(), 0);
        music->setExpanded(true);
        EXPECT_EQ(music->childCount(), 2);
        Click(d, "cancel");
    });
}

}  // namespace
}  // namespace vl::test
