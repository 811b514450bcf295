// The playlist dialog over a real window: rows and playlist stay in step through every edit.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "gui/window_fixture.h"
#include "gui_dialogs/dialog_driver.h"
#include "settings/qt/playlist_dialog.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

class PlaylistDialogTest : public WindowTest {
protected:
    // Runs the dialog through the window's command and lets drive() work on it.
    void Show(const std::function<void(QDialog&, PlaylistDialog&)>& drive) {
        // The driver is set up before OnCommand opens the dialog. Its callback runs drive() on the
        // dialog and on the window's playlistDialog object. If drive() leaves the dialog visible,
        // the callback clicks "cancel", so every test ends with the dialog closed whatever drive()
        // did.
        DialogDriver driver(QStringLiteral("117"), [this, drive](QDialog& d) {
            drive(d, *window->playlistDialog);
            if (d.isVisible()) QTest::mouseClick(d.findChild<QPushButton*>("cancel"), Qt::LeftButton);
        });
        window->OnCommand(IDM_MODIFY_PLAYLIST);
    }
    // Every helper below reads the dialog's list through its object name "entries". That lets the
    // tests compare rows with the window's playlist without reaching into the dialog's members.
    static QListWidget* List(QDialog& d) { return d.findChild<QListWidget*>("entries"); }
    // The selection is cleared first, so afterwards exactly the given rows are selected. The rows
    // must be in range, because QListWidget::item returns null past the end.
    static void Select(QDialog& d, const std::vector<int>& rows) {
        List(d)->clearSelection();
        for (int r : rows) List(d)->item(r)->setSelected(true);
    }
    // Indices come back in ascending row order, whatever order they were selected in. That is why
    // the expectations below list them sorted.
    static std::vector<int> Selected(QDialog& d) {
        std::vector<int> rows;
        for (int i = 0; i < List(d)->count(); ++i)
            if (List(d)->item(i)->isSelected()) rows.push_back(i);
        return rows;
    }
    static std::vector<std::wstring> Rows(QDialog& d) {
        std::vector<std::wstring> rows;
        for (int i = 0; i < List(d)->count(); ++i) rows.push_back(List(d)->item(i)->text().toStdWString());
        return rows;
    }
    // Titles of the tone files by their original numbers.
    std::vector<std::wstring> Order(const std::vector<int>& numbers) {
        // Each number indexes the snapshot taken by AddNumbered. For example, Order({1, 0}) gives
        // the titles of the second and then the first tone added.
        std::vector<std::wstring> titles;
        for (int n : numbers) titles.push_back(original[n]);
        return titles;
    }
    void AddNumbered(int n) {
        // Titles are captured right after the tones are added. That way original[n] stays the
        // title of the nth tone even after later moves reorder the playlist.
        AddTones(n);
        original = Titles();
    }

    // This is filled only by AddNumbered, so Order may be called only after it.
    std::vector<std::wstring> original;
};

TEST_F(PlaylistDialogTest, OpensOnTheCurrentEntryWithItsMark) {
    // With four tones and entry 2 open, the dialog must start with its rows equal to the playlist
    // and with row 2 selected and current.
    AddNumbered(4);
    ASSERT_TRUE(window->OpenEntry(2));
    Show([this](QDialog& d, PlaylistDialog& dialog) {
        EXPECT_EQ(Rows(d), Titles());
        EXPECT_EQ(Selected(d), std::vector<int>{2});
        EXPECT_EQ(List(d)->currentRow(), 2);
        // Qt::UserRole holds 1 on the open entry's row and 0 on the others.
        EXPECT_EQ(List(d)->item(2)->data(Qt::UserRole).toInt(), 1);
        // Another entry opened from outside moves the mark.
        window->OpenEntry(0);
        EXPECT_EQ(List(d)->item(0)->data(Qt::UserRole).toInt(), 1);
        EXPECT_EQ(List(d)->item(2)->data(Qt::UserRole).toInt(), 0);
        EXPECT_TRUE(dialog.IsOpen());
    });
    // The driver cancelled the dialog on its way out, so the dialog no longer reports itself open.
    EXPECT_FALSE(window->playlistDialog->IsOpen());
}

// Moves and deletes keep playlist, rows and selection in step; blocked moves change nothing.
TEST_F(PlaylistDialogTest, MovesAndDeletesKeepRowsPlaylistAndSelection) {
    // Each row gives the tool button's object name, the rows selected before the click, the
    // playlist afterwards as original numbers, and the selection afterwards.
    struct Row {
        const char* button;
        std::vector<int> selected;
        std::vector<int> order;       // original numbers after the command
        std::vector<int> selectedAfter;
    };
    // Traced cases: "up" on {1, 3} swaps rows 1 and 0 and rows 3 and 2, giving 1, 0, 3, 2, 4, and
    // the selection follows to {0, 2}. "up" on {0, 3} is blocked because row 0 is at the top, so
    // nothing changes. "down" on {2, 4} is blocked the same way at the bottom. "delete" on {1, 3}
    // leaves 0, 2, 4 with row 1 selected.
    const Row rows[] = {
        {"up", {1, 3}, {1, 0, 3, 2, 4}, {0, 2}},
        {"up", {1, 2}, {1, 2, 0, 3, 4}, {0, 1}},
        {"up", {0, 3}, {0, 1, 2, 3, 4}, {0, 3}},
        {"down", {1, 3}, {0, 2, 1, 4, 3}, {2, 4}},
        {"down", {2, 4}, {0, 1, 2, 3, 4}, {2, 4}},
        {"delete", {1, 3}, {0, 2, 4}, {1}},
    };
    AddNumbered(5);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.button) + " " + std::to_string(row.selected.front()));
        Show([&](QDialog& d, PlaylistDialog&) {
            Select(d, row.selected);
            // Select() does not move the current row. NoUpdate sets the current row to the last
            // selected row without replacing the selection.
            List(d)->setCurrentRow(row.selected.back(), QItemSelectionModel::NoUpdate);
            QTest::mouseClick(d.findChild<QToolButton*>(row.button), Qt::LeftButton);
            EXPECT_EQ(Titles(), Order(row.order));
            // The rows must mirror the playlist after every command, including blocked ones.
            EXPECT_EQ(Rows(d), Titles());
            EXPECT_EQ(Selected(d), row.selectedAfter);
        });
        // Back to the original order for the next row.
        window->ClearPlaylist();
        // The rebuilt playlist must give the same titles as `original`, or Order would no longer
        // match it for the next row.
        for (int i = 0; i < 5; ++i) window->AddEntry(Tone("t" + std::to_string(i) + ".wav", 0.2));
    }
}

TEST_F(PlaylistDialogTest, KeysDeleteSelectAllAndEnterPlays) {
    AddNumbered(4);
    Show([this](QDialog& d, PlaylistDialog&) {
        Select(d, {0});
        // Delete removes the selected row 0, leaving originals 1, 2, 3. Ctrl+A then selects all
        // three.
        QTest::keyClick(List(d), Qt::Key_Delete);
        EXPECT_EQ(Titles(), Order({1, 2, 3}));
        QTest::keyClick(List(d), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(Selected(d).size(), 3u);
        Select(d, {2});
        // Return plays the selected row and closes the dialog. The checks after Show confirm that
        // entry 2 became current and was the last one played.
        QTest::keyClick(List(d), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(window->GetCurrentIndex(), 2);
    EXPECT_EQ(window->played.back(), 2);
}

// Within one row of the top or bottom edge every move scrolls and carries the selection one row.
TEST_F(PlaylistDialogTest, DraggingIntoTheBandsMovesTheSelectionOneRowPerMove) {
    // Thirty tones make the list long enough to scroll, which the edge bands need.
    AddNumbered(30);
    ASSERT_TRUE(window->OpenEntry(0));
    Show([this](QDialog& d, PlaylistDialog& dialog) {
        QListWidget* list = List(d);
        QWidget* viewport = list->viewport();
        // Row 0's height stands in for every row's height when computing offsets and band
        // positions.
        int rowHeight = list->visualItemRect(list->item(0)).height();
        QPoint start = list->visualItemRect(list->item(1)).center();
        Select(d, {1});
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // Moving more than a row down from the press point with the button held starts the drag.
        // The next check expects `dragging` to be 1.
        QMouseEvent move(QEvent::MouseMove, start + QPoint(0, rowHeight + 20), viewport->mapToGlobal(start),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        ASSERT_EQ(dialog.dragging, 1);
        // This point lies half a row above the viewport's bottom, inside the band of one row at
        // the edge.
        QPoint bottom(start.x(), viewport->height() - rowHeight / 2);
        for (int i = 0; i < 3; ++i) {
            int scroll = list->verticalScrollBar()->value();
            QMouseEvent m(QEvent::MouseMove, bottom, viewport->mapToGlobal(bottom), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &m);
            // Each move inside the band advances the scroll bar by exactly one step.
            EXPECT_EQ(list->verticalScrollBar()->value(), scroll + 1);
        }
        // After the three band moves, the selection and the dragged index are both at row 4.
        EXPECT_EQ(Selected(d), std::vector<int>{4});
        EXPECT_EQ(dialog.dragIndex, 4);
        // Half a row below the top is the top band. One move there carries the selection back one
        // row, to row 3.
        QPoint top(start.x(), rowHeight / 2);
        QMouseEvent up(QEvent::MouseMove, top, viewport->mapToGlobal(top), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &up);
        EXPECT_EQ(Selected(d), std::vector<int>{3});
        // The dragged entry, original 1, ends at row 3. Originals 2 and 3 shift up one place and
        // the rest keep their places.
        EXPECT_EQ(Titles(), Order({0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                   23, 24, 25, 26, 27, 28, 29}));
        EXPECT_EQ(Rows(d), Titles());
        // Releasing the button ends the drag and sets `dragging` back to 0.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, top);
        EXPECT_EQ(dialog.dragging, 0);
    });
}

TEST_F(PlaylistDialogTest, MultiSelectModeEndsWithTheDialog) {
    AddNumbered(3);
    Show([](QDialog& d, PlaylistDialog& dialog) {
        // The multiSelect button sets controlHeld to 1. From then on, plain clicks add to the
        // selection as a held Ctrl key would.
        QTest::mouseClick(d.findChild<QToolButton*>("multiSelect"), Qt::LeftButton);
        EXPECT_EQ(dialog.controlHeld, 1);
        // Taps add to the selection while the mode is on.
        QListWidget* list = List(d);
        list->clearSelection();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        EXPECT_EQ(Selected(d), (std::vector<int>{0, 2}));
        // Closing the dialog turns the mode off again, so controlHeld is 0 afterwards.
        dialog.Close();
        EXPECT_EQ(dialog.controlHeld, 0);
    });
}

}  // namespace
}  // namespace vl::test
