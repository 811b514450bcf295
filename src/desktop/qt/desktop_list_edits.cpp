// The desktop layout's list edits: undo and redo, copy and paste of entries, sorting by a
// column, moving rows by dragging. The steps are the playlist's own history (ui/playlist_history).
#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QMimeData>
#include <QTableView>

#include <algorithm>
#include <unordered_set>

#include "desktop/qt/desktop_window.h"
#include "desktop/qt/playlist_table_model.h"
#include "lyrics/lyrics_kind.h"
#include "lyrics/lyrics_sources.h"
#include "platform/qt/mime_paths.h"
#include "ui/playlist.h"

namespace vl {

// Brings the list rows back in step with the playlist after its order changed, then sets each row
// i with index i, so row and entry numbers agree again.
void DesktopWindow::SyncHiddenList() {
    SyncListRows();
    for (int i = 0; i < GetEntryCount(); ++i) SetListRow(i, i);
}

void DesktopWindow::KeepSelection() {
    // A paste or a move has chosen already.
    if (!selectAfterSync.empty()) return;
    // The focused entry goes first, then the other selected ones; entries are kept, not row
    // numbers, so the choice survives the new order.
    const int focused = FocusedRow();
    if (focused >= 0) selectAfterSync.push_back(GetEntry(focused));
    for (int row : SelectedRows())
        if (row != focused) selectAfterSync.push_back(GetEntry(row));
}

void DesktopWindow::SortPlaylist(int key) {
    KeepSelection();
    LyricsWindow::SortPlaylist(key);
}

// An empty name leaves the history's naming of the next edit alone.
void DesktopWindow::ApplyOrder(const std::vector<PlaylistEntry*>& order, const std::wstring& name) {
    if (PlaylistHistory* history = playlist.History(); history && !name.empty()) history->NameNextEdit(name);
    KeepSelection();
    playlist.SetOrder(order);
    SyncHiddenList();
}

void DesktopWindow::CmdUndo() { TakeStep(true); }

void DesktopWindow::CmdRedo() { TakeStep(false); }

void DesktopWindow::TakeStep(bool back) {
    PlaylistHistory* history = playlist.History();
    // The name is read before the step, because the step itself moves the history.
    const QString name = !history ? QString() : QString::fromStdWString(back ? history->UndoName() : history->RedoName());
    KeepSelection();
    if (!(back ? playlist.Undo() : playlist.Redo())) {
        // A leftover selection would make the next KeepSelection return early, so it is dropped
        // when no sync will use it.
        selectAfterSync.clear();
        ShowStatus(back ? QStringLiteral("Nothing to undo") : QStringLiteral("Nothing to redo"));
        return;
    }
    SyncHiddenList();
    ShowStatus((back ? QStringLiteral("Undone: %1") : QStringLiteral("Redone: %1")).arg(name));
}

void DesktopWindow::CmdCopy() {
    std::vector<std::wstring> paths;
    // Rows without an entry are skipped; with nothing selected the clipboard is left untouched.
    for (int row : SelectedRows())
        if (const PlaylistEntry* entry = GetEntry(row)) paths.push_back(entry->path);
    if (paths.empty()) return;
    QApplication::clipboard()->setMimeData(MimeForPaths(paths));
    ShowStatus(paths.size() == 1 ? QStringLiteral("1 entry copied") : QStringLiteral("%1 entries copied").arg(paths.size()));
}

void DesktopWindow::CmdPaste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const std::vector<std::wstring> paths = data ? PathsFromMime(*data) : std::vector<std::wstring>();
    const int focused = FocusedRow();
    // Pasted entries go just after the focused row, or at the end with no focus: focus on row 2
    // inserts from row 3.
    const int put = InsertPaths(paths, focused >= 0 ? focused + 1 : GetEntryCount());
    if (put == 0) ShowStatus(QStringLiteral("The clipboard holds no file or address to paste"));
}

int DesktopWindow::InsertPaths(const std::vector<std::wstring>& paths, int before) {
    // An out-of-range position is pulled into the list: -1 becomes 0, and anything past the end
    // becomes the end.
    before = std::clamp(before, 0, GetEntryCount());
    const std::vector<PlaylistEntry*> was = playlist.Order();
    playlist.BeginBatch();
    int put = 0;
    for (const std::wstring& path : paths)
        if (InsertEntry(path, before + put)) ++put;
    if (put > 0) {
        if (PlaylistHistory* history = playlist.History()) history->NameNextEdit(L"Paste");
        const std::unordered_set<const PlaylistEntry*> old(was.begin(), was.end());
        selectAfterSync.clear();
        // Entries in the inserted range that were in the list before are not selected.
        for (int i = before; i < before + put; ++i)
            if (!old.count(GetEntry(i))) selectAfterSync.push_back(GetEntry(i));
    }
    playlist.EndBatch();
    return put;
}

// With 5 entries, rows {0,1} and before 3, the staying order is 2,3,4 and at is 1, giving
// 2,0,1,3,4.
void DesktopWindow::MoveEntries(const std::vector<int>& rows, int before) {
    const int count = GetEntryCount();
    std::vector<bool> moving(count, false);
    for (int row : rows)
        if (row >= 0 && row < count) moving[row] = true;
    std::vector<PlaylistEntry*> order, moved;
    int at = -1;  // where the moved entries go in the order of those that stay
    for (int i = 0; i < count; ++i) {
        if (i == before) at = static_cast<int>(order.size());
        (moving[i] ? moved : order).push_back(GetEntry(i));
    }
    if (moved.empty()) return;
    // A position at or past the end (before >= count) puts the moved entries last.
    if (at < 0) at = static_cast<int>(order.size());
    order.insert(order.begin() + at, moved.begin(), moved.end());
    selectAfterSync.assign(moved.begin(), moved.end());
    ApplyOrder(order, L"Move");
}

void DesktopWindow::MoveSelected(int step) {
    const std::vector<int> rows = SelectedRows();
    const int count = GetEntryCount();
    // Nothing moves when the selection already touches the edge it would move toward.
    if (rows.empty() || (step < 0 ? rows.front() == 0 : rows.back() == count - 1)) return;
    std::vector<PlaylistEntry*> order = playlist.Order();
    // Upwards from the first, downwards from the last: a moved entry never passes another.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const int row = rows[step < 0 ? i : rows.size() - 1 - i];
        // With step -1 and rows {2,3}, row 2 swaps with 1 and then row 3 with 2, so the block ends
        // on rows 1 and 2 in its old order.
        std::swap(order[row], order[row + step]);
    }
    selectAfterSync.clear();
    // Each selected entry now sits one step away from its old row.
    for (int row : rows) selectAfterSync.push_back(order[row + step]);
    // The step keeps the command's name.
    ApplyOrder(order, std::wstring());
}

void DesktopWindow::DeleteSelected() {
    const std::vector<int> rows = SelectedRows();
    // Deleting from the last row back keeps the smaller row numbers still to be deleted valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) DeleteEntry(*it);
}

void DesktopWindow::DeleteAll() {
    for (int i = GetEntryCount() - 1; i >= 0; --i) DeleteEntry(i);
}

void DesktopWindow::SortByColumn(int column) {
    // The number column has no sort; with fewer than two entries there is nothing to order.
    if (!tableModel || column == PlaylistTableModel::kNumber) return;
    const int count = GetEntryCount();
    if (count < 2) return;
    struct Keyed {
        PlaylistEntry* entry;
        QString text;
        int number;
    };
    std::vector<Keyed> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QModelIndex cell = tableModel->index(i, column);
        Keyed row{GetEntry(i), cell.data(Qt::DisplayRole).toString(), cell.data(PlaylistTableModel::kSortRole).toInt()};
        // Lyrics not looked at yet are looked at now: the order must not depend on the worker.
        if (column == PlaylistTableModel::kLyrics && row.number < 0 && !IsUrl(row.entry->path))
            row.number = static_cast<int>(FindLyricsKind(row.entry->path, row.entry->tags, LyricsFolderSetting()));
        rows.push_back(row);
    }
    QCollator collator;
    // Numeric, case-insensitive comparison puts "track 2" before "Track 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Length and lyrics compare the sort role's whole numbers, not the shown text.
    const bool byNumber = column == PlaylistTableModel::kLength || column == PlaylistTableModel::kLyrics;
    auto less = [&](const Keyed& a, const Keyed& b) {
        return byNumber ? a.number < b.number : collator.compare(a.text, b.text) < 0;
    };
    // A second click on the same column turns the order round.
    const bool ascending = !std::is_sorted(rows.begin(), rows.end(), less);
    // Stable sorting leaves entries with equal keys in their current order.
    if (ascending) std::stable_sort(rows.begin(), rows.end(), less);
    else std::stable_sort(rows.begin(), rows.end(), [&](const Keyed& a, const Keyed& b) { return less(b, a); });
    std::vector<PlaylistEntry*> order;
    order.reserve(count);
    for (const Keyed& row : rows) order.push_back(row.entry);
    const QString title = tableModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    ApplyOrder(order, QStringLiteral("Sort by %1").arg(title).toStdWString());
    ShowStatus(QStringLiteral("Sorted by %1, %2").arg(title, ascending ? QStringLiteral("ascending") : QStringLiteral("descending")));
}

}  // namespace vl
