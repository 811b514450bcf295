// Editing the desktop layout's list as a user does: sorting by a column's title, deleting by
// key, dragging rows, copying and pasting entries, every step undone and redone by key; and a
// missing file passed over when its turn comes.
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>

#include <cstdio>

#include "desktop/qt/playlist_table_model.h"
#include "gui_desktop/desktop_fixture.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/commands.h"
#include "ui/playlist.h"

namespace vl::test {
namespace {

// Helpers that read the table's rows in the view's own order and that select rows the way a user
// does, so key presses and commands act on that selection.
class DesktopListEditsTest : public DesktopWindowTest {
protected:
    // Events are processed first so that a pending sort, filter or model reset reaches the view.
    // The titles come from the view's model, so a filter narrows what this returns.
    QStringList Shown() {
        QApplication::processEvents();
        QStringList titles;
        QAbstractItemModel* model = window->table->model();
        for (int r = 0; r < model->rowCount(); ++r) titles << model->index(r, PlaylistTableModel::kTitle).data().toString();
        return titles;
    }
    // The titles come back in the table's row order, not in the order the rows were selected.
    // After a descending sort, the selected a and c therefore read {"c", "a"}.
    QStringList Selected() {
        QApplication::processEvents();
        QStringList titles;
        for (int row : SelectedEntries()) titles << window->table->model()->index(row, PlaylistTableModel::kTitle).data().toString();
        return titles;
    }
    // selectedRows() has no fixed order, so the rows are sorted to make comparisons stable.
    std::vector<int> SelectedEntries() {
        std::vector<int> rows;
        for (const QModelIndex& index : window->table->selectionModel()->selectedRows()) rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // rows must not be empty, because its first element becomes the current index, the row a paste
    // goes after. NoUpdate moves only the current index. The select call then replaces the whole
    // selection with full rows. Focus goes to the table so that Press reaches it.
    void Select(std::initializer_list<int> rows) {
        QAbstractItemModel* model = window->table->model();
        QItemSelection selection;
        for (int row : rows) selection.select(model->index(row, 0), model->index(row, 0));
        window->table->selectionModel()->setCurrentIndex(model->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
        window->table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        window->table->setFocus();
    }
    // Clicks the middle of the column's header section in viewport coordinates, which follow a
    // horizontal scroll. For example, a section at 120 that is 80 wide is clicked at x = 160.
    void ClickHeader(int column) {
        QHeaderView* header = window->table->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }
};

TEST_F(DesktopListEditsTest, AColumnTitleSortsTheListAndEveryStepUndoes) {
    // The entries are added as b, c, a, which matches neither sorted order, so each sort and each
    // undo shows a difference.
    for (const char* name : {"b.wav", "c.wav", "a.wav"}) ASSERT_TRUE(window->AddEntry(Tone(name, 0.2)));
    window->table->setFocus();
    const QStringList start({"b", "c", "a"});
    EXPECT_EQ(start, Shown());
    ClickHeader(PlaylistTableModel::kTitle);
    EXPECT_EQ(QStringList({"a", "b", "c"}), Shown());
    // The list itself is in that order: it plays in it.
    EXPECT_EQ(L"a", BaseName(window->GetEntry(0)->path).substr(0, 1));
    // A second click on the same header reverses the order.
    ClickHeader(PlaylistTableModel::kTitle);
    EXPECT_EQ(QStringList({"c", "b", "a"}), Shown());
    // Each header click was its own undo step. The first undo returns the ascending order and the
    // second returns the order the entries were added in.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QStringList({"a", "b", "c"}), Shown());
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(start, Shown());
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QStringList({"a", "b", "c"}), Shown());
    // A redo names the redone action in the status line.
    EXPECT_TRUE(window->statusLine->text().contains(QStringLiteral("Sort by Title")));
}

TEST_F(DesktopListEditsTest, TheSelectedEntriesStaySelectedWhereverASortPutsThem) {
    // This value must differ from every command id used in steps, because it marks a header click
    // rather than a command.
    constexpr int kTitleHeader = 0;  // a click on the title column's header
    const struct {
        int sort;
        QStringList shown, selected;
    } steps[] = {
        {kTitleHeader, {"a", "b", "c", "d"}, {"a", "c"}},
        {kTitleHeader, {"d", "c", "b", "a"}, {"c", "a"}},
        {IDM_SORT_BY_NAME, {"a", "b", "c", "d"}, {"a", "c"}},
        {IDM_UNDO, {"d", "c", "b", "a"}, {"c", "a"}},
        {IDM_UNDO, {"a", "b", "c", "d"}, {"a", "c"}},
        {IDM_UNDO, {"b", "c", "a", "d"}, {"c", "a"}},
    };
    for (const char* name : {"b.wav", "c.wav", "a.wav", "d.wav"}) ASSERT_TRUE(window->AddEntry(Tone(name, 0.2)));
    // The rows must exist in the view before Select builds indexes for them.
    Shown();
    // Rows 1 and 2 are c and a in the order added. The undo steps then walk back through all three
    // sorts to that order.
    Select({1, 2});
    for (const auto& step : steps) {
        if (step.sort == kTitleHeader) ClickHeader(PlaylistTableModel::kTitle);
        else window->OnCommand(step.sort);
        // The step's sort value is streamed so that a failure names the step.
        EXPECT_EQ(step.shown, Shown()) << step.sort;
        EXPECT_EQ(step.selected, Selected()) << step.sort;
    }
}

TEST_F(DesktopListEditsTest, DeleteByKeyComesBackWithUndoInItsPlace) {
    AddTones(4);
    Shown();
    // Rows 1 and 2 are t1 and t2, and an undo puts them back between t0 and t3.
    Select({1, 2});
    Press(Qt::Key_Delete);
    EXPECT_EQ(QStringList({"t0", "t3"}), Shown());
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QStringList({"t0", "t1", "t2", "t3"}), Shown());
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QStringList({"t0", "t3"}), Shown());
}

TEST_F(DesktopListEditsTest, MoveUpAndDownCarryTheSelectedEntriesStepByStep) {
    AddTones(5);
    Shown();
    Select({2, 3});
    // The selection follows the moved entries, so that a second step moves them again.
    const struct {
        // These are the command to send, the order expected after it, and the status text for an
        // undo step. When that text is null, the selection is checked instead.
        int command;
        QStringList order;
        const char* undone;
    } steps[] = {
        {IDM_MOVE_SELECTED_UP, {"t0", "t2", "t3", "t1", "t4"}, nullptr},
        {IDM_MOVE_SELECTED_UP, {"t2", "t3", "t0", "t1", "t4"}, nullptr},
        {IDM_MOVE_SELECTED_UP, {"t2", "t3", "t0", "t1", "t4"}, nullptr},  // at the top already
        {IDM_MOVE_SELECTED_DOWN, {"t0", "t2", "t3", "t1", "t4"}, nullptr},
        {IDM_UNDO, {"t2", "t3", "t0", "t1", "t4"}, "Undone: Down"},
        {IDM_UNDO, {"t0", "t2", "t3", "t1", "t4"}, "Undone: Up"},
    };
    for (const auto& step : steps) {
        window->OnCommand(step.command);
        EXPECT_EQ(step.order, Shown()) << step.command;
        // Undo steps check only the status text, not the selection.
        if (step.undone) {
            EXPECT_EQ(QString::fromUtf8(step.undone), window->statusLine->text());
        } else {
            EXPECT_EQ(QStringList({"t2", "t3"}), Selected()) << step.command;
        }
    }
}

TEST_F(DesktopListEditsTest, DeleteWithAFilterOnTakesOnlyTheRowsShownAndUndoBringsThemBack) {
    for (const char* name : {"keep1.wav", "drop1.wav", "keep2.wav", "drop2.wav"}) ASSERT_TRUE(window->AddEntry(Tone(name, 0.2)));
    Shown();
    // Setting the text narrows the rows at once. No key is pressed in the field.
    window->filterField->setText(QStringLiteral("drop"));
    EXPECT_EQ(QStringList({"drop1", "drop2"}), Shown());
    window->table->setFocus();
    // Ctrl+A selects only the rows the filter shows, so Delete leaves the hidden keep rows alone.
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    EXPECT_EQ(QStringList(), Shown());
    window->filterField->clear();
    EXPECT_EQ(QStringList({"keep1", "keep2"}), Shown());
    window->table->setFocus();
    // The undo restores drop1 and drop2 to their old places between the keep rows, not at the end.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QStringList({"keep1", "drop1", "keep2", "drop2"}), Shown());
    EXPECT_EQ(QStringLiteral("Undone: Delete"), window->statusLine->text());
    // IDM_DELETE_ALL empties the whole list, and it too is a single undo step.
    window->OnCommand(IDM_DELETE_ALL);
    EXPECT_EQ(0, window->GetEntryCount());
    window->OnCommand(IDM_UNDO);
    EXPECT_EQ(QStringList({"keep1", "drop1", "keep2", "drop2"}), Shown());
}

TEST_F(DesktopListEditsTest, DraggedRowsMoveTogetherAndStaySelected) {
    AddTones(5);
    Shown();
    Select({0, 2});
    // What the view hands over when the rows are dropped at the end of the table.
    QAbstractItemModel* model = window->table->model();
    // Every cell of the two selected rows goes in, yet exactly two URLs come out, so there is one
    // per row.
    std::unique_ptr<QMimeData> drag(model->mimeData(window->table->selectionModel()->selectedIndexes()));
    EXPECT_EQ(2, drag->urls().size());
    // Dropping at row 4 means before t4. Taking t0 and t2 out of t0 to t4 leaves t1, t3, t4, and
    // inserting before t4 gives t1, t3, t0, t2, t4.
    model->dropMimeData(drag.get(), Qt::MoveAction, 4, 0, QModelIndex());
    EXPECT_EQ(QStringList({"t1", "t3", "t0", "t2", "t4"}), Shown());
    EXPECT_EQ(QStringList({"t0", "t2"}), Selected());
    // One undo reverses the whole drag, not each row separately.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QStringList({"t0", "t1", "t2", "t3", "t4"}), Shown());
}

TEST_F(DesktopListEditsTest, CopiedEntriesAreFilesOnTheClipboardAndPasteAfterTheFocusedRow) {
    AddTones(3);
    Shown();
    Select({0, 1});
    // The copy holds local file URLs and also the paths as newline-separated text, both in
    // selection order.
    Press(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(nullptr, copied);
    ASSERT_EQ(2, copied->urls().size());
    EXPECT_EQ(QString::fromStdString(home + "/t0.wav"), copied->urls()[0].toLocalFile());
    EXPECT_EQ(QString::fromStdString(home + "/t1.wav"), copied->text().split('\n').value(1));
    Select({2});
    // The current row is t2, so the copies go after it, which here is the end. The pasted rows
    // become the selection.
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(QStringList({"t0", "t1", "t2", "t0", "t1"}), Shown());
    EXPECT_EQ(QStringList({"t0", "t1"}), Selected());
    // Another program's files paste as well.
    auto* other = new QMimeData;
    other->setText(QString::fromStdWString(Tone("x.wav", 0.2)));
    QApplication::clipboard()->setMimeData(other);
    // With row 0 current, x goes in at row 1.
    Select({0});
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(QStringList({"t0", "x", "t1", "t2", "t0", "t1"}), Shown());
    // Each paste is one undo step, so two undos leave the original three entries.
    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QStringList({"t0", "t1", "t2"}), Shown());
}

TEST_F(DesktopListEditsTest, AMissingFileIsPassedOverWhenItsTurnComes) {
    // Played in time, the last song long: it is still the current one when the test looks.
    SetAudioBackend("null");
    // t0 and t1 are short, so t1's turn comes within the wait.
    AddTones(2, 0.3);
    ASSERT_TRUE(window->AddEntry(Tone("t2.wav", 10)));
    // The file is deleted only after it was added, so its entry is still in the list.
    ASSERT_EQ(0, std::remove((home + "/t1.wav").c_str()));
    ASSERT_TRUE(window->Play(0));
    // t0 ends; t1 is gone, so t2 plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetCurrentIndex() == 2; }, 10000));
    // The missing entry is passed over, not removed.
    EXPECT_EQ(3, window->GetEntryCount());
    EXPECT_EQ(home + "/t2.wav", NativePath(engine->GetPath()));
}

}  // namespace
}  // namespace vl::test
