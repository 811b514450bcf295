// The playlist list of the lyrics window: one row per playlist entry, kept in step by every
// playlist operation, the list commands, play control of the focused row, and dragging a row
// to another place.
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <unordered_map>

#include "engine/player_engine.h"
#include "lyrics/lyrics_commands.h"
#include "lyrics/qt/device_keys.h"
#include "lyrics/qt/lyrics_window.h"
#include "ui/commands.h"

namespace vl {

void LyricsWindow::CreateListView() {
    listView = new QListWidget(this);
    listView->setObjectName(QStringLiteral("listView"));
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own item dragging is off. Rows are reordered through FilterListEvent and OnMouseMove,
    // which move playlist entries and not just list items.
    listView->setDragEnabled(false);
    listView->setUniformItemSizes(true);
    listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listView->setTextElideMode(Qt::ElideRight);
    listView->setContextMenuPolicy(Qt::CustomContextMenu);
    const ContentArea a = GetContentArea();
    listView->setGeometry(a.left, a.top, a.width, a.height);
    connect(listView, &QListWidget::itemDoubleClicked, this, [this] { OnListDoubleClick(); });
    connect(listView, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { OnListContextMenu(point); });
}

// ---------------------------------------------------------------- rows

void LyricsWindow::SetListRow(int row, int index) {
    std::wstring title;
    // The row takes the entry's display title. A missing row is inserted, and an existing one is
    // only written when its text differs.
    GetEntryTitle(index, title);
    QListWidgetItem* item = listView->item(row);
    const QString text = QString::fromStdWString(title);
    if (!item) listView->insertItem(row, text);
    else if (item->text() != text) item->setText(text);
}

void LyricsWindow::SyncListRows() {
    if (!listView) return;
    const int count = GetEntryCount();
    while (listView->count() > count) delete listView->takeItem(listView->count() - 1);
    for (int i = listView->count(); i < count; ++i) SetListRow(i, i);
    // pendingSelect is set by OpenEntry when the opened entry had no row yet. It is applied once
    // that row exists.
    if (pendingSelect >= 0 && pendingSelect < count) {
        SelectRow(pendingSelect);
        pendingSelect = -1;
    }
}

int LyricsWindow::FocusedRow() const { return listView ? listView->currentRow() : -1; }

std::vector<int> LyricsWindow::SelectedRows() const {
    std::vector<int> rows;
    if (!listView) return rows;
    for (QListWidgetItem* item : listView->selectedItems()) rows.push_back(listView->row(item));
    // The rows come out in ascending order. The move commands rely on this: moving up goes from
    // the first row, moving down from the last.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void LyricsWindow::SelectRow(int row) {
    QListWidgetItem* item = listView->item(row);
    if (!item) return;
    // An index with no row is ignored by the check above.
    listView->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    listView->scrollToItem(item);
}

void LyricsWindow::SwapRows(int a, int b) {
    QListWidgetItem* first = listView->item(a);
    QListWidgetItem* second = listView->item(b);
    if (!first || !second) return;
    const QString text = first->text();
    first->setText(second->text());
    second->setText(text);
    // Selection flags are read before the focus moves. setCurrentRow uses NoUpdate so the focus
    // change alone does not alter the selection, and then the flags are set crosswise.
    const bool selectedA = first->isSelected(), selectedB = second->isSelected();
    const int focus = listView->currentRow();
    if (focus == a || focus == b)
        listView->setCurrentRow(focus == a ? b : a, QItemSelectionModel::NoUpdate);
    first->setSelected(selectedB);
    second->setSelected(selectedA);
}

// ---------------------------------------------------------------- replaced playlist operations

bool LyricsWindow::AddEntry(const std::wstring& path, const std::wstring& title) {
    if (!MainWindow::AddEntry(path, title)) return false;
    SyncListRows();
    return true;
}

bool LyricsWindow::InsertEntry(const std::wstring& path, int index) {
    SyncPlaylistOptions();
    // The entry goes into the playlist directly, after its options are brought up to date. Its row
    // is inserted at the same index so the rows below it keep matching their entries.
    if (!playlist.InsertEntry(path, index)) return false;
    listView->insertItem(index, QString());
    SetListRow(index, index);
    SyncListRows();
    return true;
}

int LyricsWindow::AddFolder(const std::wstring& folder) {
    const int found = MainWindow::AddFolder(folder);
    SyncListRows();
    // A folder that yields no entries gets a notice explaining why.
    if (found == 0) NoteEmptyFolder(folder);
    return found;
}

void LyricsWindow::LoadPlaylist(const std::wstring& path) {
    MainWindow::LoadPlaylist(path);
    SyncListRows();
}

bool LyricsWindow::MoveUp(int index) {
    if (!MainWindow::MoveUp(index)) return false;
    // The playlist has swapped the entries at index-1 and index, and the two rows follow. Track
    // numbers are redrawn because the order changed.
    SwapRows(index - 1, index);
    InvalidateTrackNumber();
    return true;
}

bool LyricsWindow::MoveDown(int index) {
    if (!MainWindow::MoveDown(index)) return false;
    // Same as MoveUp, with the swapped pair being index and index+1.
    SwapRows(index, index + 1);
    InvalidateTrackNumber();
    return true;
}

bool LyricsWindow::DeleteEntry(int index) {
    // An out-of-range index is refused before any row is touched.
    if (index < 0 || index >= GetEntryCount()) return false;
    // The row goes first, so that opening the entry that moves into its place selects it.
    delete listView->takeItem(index);
    const bool ok = MainWindow::DeleteEntry(index);
    SyncListRows();
    update();
    return ok;
}

void LyricsWindow::ClearPlaylist() {
    MainWindow::ClearPlaylist();
    // The whole list is emptied at once rather than row by row.
    listView->clear();
}

void LyricsWindow::SortPlaylist(int key) {
    struct RowState {
        bool selected, focused;
    };
    // Each entry's selected and focused state is keyed by the entry's address, so it follows the
    // entry to its new place. An entry missing from the map reads as unselected and unfocused,
    // because operator[] value-initialises the state.
    std::unordered_map<const PlaylistEntry*, RowState> states;
    const int focus = listView->currentRow();
    for (int i = 0; i < GetEntryCount(); ++i) {
        QListWidgetItem* item = listView->item(i);
        states[GetEntry(i)] = {item && item->isSelected(), i == focus};
    }
    MainWindow::SortPlaylist(key);
    int focused = -1;
    listView->clearSelection();
    for (int i = 0; i < GetEntryCount(); ++i) {
        // After sorting, every row is retitled in place from its new entry.
        SetListRow(i, i);
        const RowState state = states[GetEntry(i)];
        if (state.focused) focused = i;
        if (state.selected) listView->item(i)->setSelected(true);
    }
    if (focused >= 0) {
        // NoUpdate moves the focus without disturbing the selection that was just restored.
        listView->setCurrentRow(focused, QItemSelectionModel::NoUpdate);
        listView->scrollToItem(listView->item(focused));
    }
}

bool LyricsWindow::OpenEntry(int index) {
    // The lyrics side can refuse the open, and then nothing changes. Otherwise timer 12 and the
    // hold notice from the previous entry are cleared first.
    if (!lyricsSide.MayOpen(index)) return false;
    KillTimer(12);
    holdNoticeShown = 0;
    const bool ok = MainWindow::OpenEntry(index);
    lyricsSide.Opened(index, ok);
    NoteOpenResult(index, ok);
    if (ok) {
        // When the entry has no row yet, it is selected later by SyncListRows through
        // pendingSelect.
        if (listView->item(index)) FollowCurrentRow(index);
        else pendingSelect = index;
    }
    return ok;
}

void LyricsWindow::FollowCurrentRow(int row) {
    QListWidgetItem* item = listView->item(row);
    if (!item) return;
    // Auto-scroll is off while the current item changes, so choosing it does not scroll the list.
    // Scrolling is left to ScrollToCurrentRowWhenIdle.
    listView->setAutoScroll(false);
    listView->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    listView->setAutoScroll(true);
    ScrollToCurrentRowWhenIdle();
}

void LyricsWindow::ScrollToCurrentRowWhenIdle() {
    // The pointer on the list (scrolling it, choosing) or a menu open: the list stays where the
    // user has it until they leave it alone for a few seconds (listQuietMs). Then it shows its
    // current row: the song's, or one the user chose meanwhile.
    const uint32_t since = Now() - listInputTick;
    if (menuOpen || popupMenu) {
        // While a menu is open, the full quiet period starts again each time this runs.
        followRowTimer.start(static_cast<int>(listQuietMs));
    } else if (listInputTick != 0 && since < listQuietMs) {
        // For example, input 1200 ms ago with a quiet period of 4000 ms restarts the timer for the
        // remaining 2800 ms. A listInputTick of 0 means there has been no input.
        followRowTimer.start(static_cast<int>(listQuietMs - since));
    } else {
        followRowTimer.stop();
        if (QListWidgetItem* current = listView->currentItem()) listView->scrollToItem(current);
    }
}

void LyricsWindow::LoadLyricsOf(const PlaylistEntry& entry) {
    MainWindow::LoadLyricsOf(entry);
    lyricsSide.LyricsLoaded(entry);
}

void LyricsWindow::OnEngineState(int state, int detail) {
    // The entry that ended in an error, before the rules move on from it.
    const int ended = GetCurrentIndex();
    MainWindow::OnEngineState(state, detail);
    if (state == kStopped && detail != 0) NoteEngineError(ended);
    UpdateWindowTitle();
    if (state == kPlaying) {
        const int current = GetCurrentIndex();
        // When playback starts, the current row is retitled, since its display title may differ
        // from the one the row was filled with.
        if (listView->item(current)) SetListRow(current, current);
    }
    // Power handling follows the engine's actual state, not the state passed to this method.
    power->SetPlaying(engine->GetState() == kPlaying);
    lyricsSide.EngineStateChanged(state);
}

void LyricsWindow::OnEngineTrack() {
    MainWindow::OnEngineTrack();
    // As after opening an entry: the marks and the hold notice were the last track's.
    KillTimer(12);
    holdNoticeShown = 0;
    lyricsSide.ClearMarks();
    FollowCurrentRow(GetCurrentIndex());
    lyricsSide.NotePosition(engine->GetPosition());
    UpdateWindowTitle();
}

// Stream info can carry the song now on air, which UpdateWindowTitle prefers over the entry's
// tags.
void LyricsWindow::OnStreamInfo(uintptr_t wParam) {
    MainWindow::OnStreamInfo(wParam);
    UpdateWindowTitle();  // the station's song of the moment
}

// ---------------------------------------------------------------- list commands

void LyricsWindow::CmdMoveSelectedUp() {
    const std::vector<int> rows = SelectedRows();
    // If the top row is selected, nothing moves, so the selected block keeps its shape. In
    // ascending order each row moves into the place just freed: rows {2,3} become {1,2}.
    if (rows.empty() || rows.front() == 0) return;
    for (int row : rows) MoveUp(row);
}

void LyricsWindow::CmdMoveSelectedDown() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || rows.back() == listView->count() - 1) return;
    // Rows are moved from the last selected row upward, for the same reason as in
    // CmdMoveSelectedUp.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) MoveDown(*it);
}

void LyricsWindow::CmdDeleteSelected() {
    const std::vector<int> rows = SelectedRows();
    // Deleting from the highest index down keeps the lower indices valid. The row that then holds
    // the focus is selected again.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) DeleteEntry(*it);
    const int focus = listView->currentRow();
    if (focus >= 0) listView->item(focus)->setSelected(true);
}

void LyricsWindow::CmdDeleteAll() {
    // Updates are paused during the mass deletion, which runs from last to first.
    listView->setUpdatesEnabled(false);
    for (int i = GetEntryCount() - 1; i >= 0; --i) DeleteEntry(i);
    listView->setUpdatesEnabled(true);
}

// Play Selected and Play/Pause pause the current entry, while Play/Stop stops it.
void LyricsWindow::CmdPlaySelected() { PlayFocused(true); }
void LyricsWindow::CmdPlayStop() { PlayFocused(false); }
void LyricsWindow::CmdPlayPause() { PlayFocused(true); }

// Sorting by path uses key 1, and every other sort command uses key 0.
void LyricsWindow::CmdSort(int command) { SortPlaylist(command == IDM_SORT_BY_PATH ? 1 : 0); }

void LyricsWindow::PlayFocused(bool pauseIfCurrent) {
    // Nothing happens without a selection. The focused row is used, or else the first selected
    // row.
    if (SelectedRows().empty()) return;
    int row = FocusedRow();
    if (row < 0) row = SelectedRows().front();
    switch (engine->GetState()) {
    // A stopped engine plays the row. A playing or paused engine plays the row if it is another
    // entry; if it is the current entry, it pauses or stops. Any other engine state is sent to
    // Pause.
    case kStopped: Play(row); break;
    case kPlaying:
    case kPaused:
        if (row != GetCurrentIndex()) Play(row);
        else if (pauseIfCurrent) Pause();
        else CmdStop();
        break;
    default: Pause(); break;
    }
}

// ---------------------------------------------------------------- list notifications

void LyricsWindow::OnListReturn() {
    // A key on the list turns the display on when auto-on is set. It also restores the buttons
    // released for a menu.
    if (GetLyricsSettings()->dispAutoOn) DisplayOnByUser();
    if (menuOpen) {
        menuOpen = 0;
        RegisterButtons();
    }
    PlayFocused(true);
}

void LyricsWindow::OnListKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (GetLyricsSettings()->dispAutoOn) DisplayOnByUser();
    if (key == Qt::Key_Q && (modifiers & Qt::ControlModifier)) {
        // The close is queued so that it runs after this key event has been handled.
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
        return;
    }
    if (menuOpen) {
        // The buttons were released for a menu that is closed now: they come back, and this
        // press is not lost.
        menuOpen = 0;
        RegisterButtons();
        DeviceKey device;
        // The key is translated to the device's key and posted as a hot key.
        if (DeviceKeyFromQt(key, modifiers, device)) PostHotKey(device.modifiers, device.keyCode);
    }
}

void LyricsWindow::OnListDoubleClick() {
    const std::vector<int> rows = SelectedRows();
    // A double click plays the first selected row.
    if (!rows.empty()) Play(rows.front());
}

void LyricsWindow::OnListBeginDrag(int item) {
    // The press that began the drag already holds the pointer for the list.
    dragging = 1;
    dragIndex = item;
}

void LyricsWindow::OnListContextMenu(const QPoint& point) {
    const std::vector<int> rows = SelectedRows();
    // No menu is built when nothing is selected or a popup is already open. BuildPopup is given 2
    // for one selected row and 3 for several.
    if (rows.empty() || popupMenu) return;
    popupMenu = BuildPopup(rows.size() == 1 ? 2 : 3);
    OnInitMenuPopup(popupMenu, 0);
    TrackPopup(listView->viewport()->mapToGlobal(point));
}

void LyricsWindow::OnMouseMove(int keys, int x, int y) {
    if (!dragging) {
        MainWindow::OnMouseMove(keys, x, y);
        return;
    }
    const int count = listView->count();
    // Nothing to drag in an empty list.
    if (count == 0) return;
    // Points arrive in window coordinates and are mapped into the list's viewport.
    const QPoint point = listView->viewport()->mapFrom(this, QPoint(x, y));
    const QRect first = listView->visualItemRect(listView->item(0));
    // The first row's height serves as the edge band. It is kept at least 1 so the bands exist
    // even if the row reports zero height.
    const int h = std::max(1, first.height());
    const int bottom = listView->viewport()->height();
    QScrollBar* scroll = listView->verticalScrollBar();
    // Within one row height of the top edge, the list scrolls a step and the selection moves up
    // one row. The bottom edge does the same downward.
    if (point.y() < h) {
        scroll->setValue(scroll->value() - scroll->singleStep());
        CmdMoveSelectedUp();
        dragIndex = std::max(0, dragIndex - 1);
    } else if (point.y() > bottom - h) {
        scroll->setValue(scroll->value() + scroll->singleStep());
        CmdMoveSelectedDown();
        dragIndex = std::min(count - 1, dragIndex + 1);
    } else {
        // Otherwise the selection moves by the distance from dragIndex to the row under the
        // pointer. For dragIndex 5 and pointer on row 2, that is three moves up and dragIndex
        // becomes 2. A point between rows does nothing.
        QListWidgetItem* item = listView->itemAt(point);
        if (!item) return;
        const int g = listView->row(item);
        if (g == dragIndex) return;
        for (int i = g; i < dragIndex; ++i) CmdMoveSelectedUp();
        for (int i = dragIndex; i < g; ++i) CmdMoveSelectedDown();
        dragIndex = g;
    }
}

void LyricsWindow::OnLButtonUp(int x, int y) {
    if (!dragging) {
        MainWindow::OnLButtonUp(x, y);
        return;
    }
    // A release during a drag only ends it; the base class never sees it.
    dragging = 0;
}

// Returning true consumes the event. Mouse moves and releases are consumed only while a drag is in
// progress.
bool LyricsWindow::FilterListEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (watched != listView) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Return and Enter play the focused row. An auto-repeated press falls through to
        // OnListKeyDown, so holding the key does not start plays over and over.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            OnListReturn();
            return true;
        }
        OnListKeyDown(key->key(), key->modifiers());
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        QListWidgetItem* item = listView->itemAt(mouse->position().toPoint());
        // A press outside any row records -1, so no drag can start from it.
        pressRow = item ? listView->row(item) : -1;
        pressPoint = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton)) return false;
        const QPoint point = mouse->position().toPoint();
        if (!dragging) {
            // A drag starts only from a pressed row, and only after the pointer has moved Qt's
            // start-drag distance from the press point.
            if (pressRow < 0 || (point - pressPoint).manhattanLength() < QApplication::startDragDistance())
                return false;
            OnListBeginDrag(pressRow);
        }
        // Positions are mapped into window coordinates because OnMouseMove and OnLButtonUp take
        // them in the window's space.
        const QPoint inWindow = listView->viewport()->mapTo(this, point);
        OnMouseMove(1, inWindow.x(), inWindow.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // The pressed row is forgotten on every release, so the next drag must start with a new
        // press.
        pressRow = -1;
        if (!dragging) return false;
        const QPoint inWindow = listView->viewport()->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
        OnLButtonUp(inWindow.x(), inWindow.y());
        return true;
    }
    default:
        return false;
    }
}

}  // namespace vl
