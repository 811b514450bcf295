/*
 * Shows the playlist as a modal dialog over the owner's window and keeps its rows in step with the
 * owner's entries. ShowPlaylistDialog builds the window on its stack, sets dialog and list, runs
 * exec, then clears them; the public entry points return early while dialog is null. Buttons,
 * menus, keys and Done/Cancel all reach OnCommand, which runs the matching row of the command
 * table. Each edit changes the on-screen row and the owner's entry at the same index in the same
 * step, so the two keep one order. A drag is the dragging and dragIndex state, driven by
 * PlaylistList's mouse handlers.
 */
#include "settings/qt/playlist_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "platform/qt/command_table.h"
#include "platform/qt/image_list.h"
#include "platform/qt/palette_icon.h"
#include "platform/screen_profile.h"
#include "settings/qt/dialog_conventions.h"
#include "ui/commands.h"
#include "ui/string_table.h"

namespace vl {

namespace {

// Each row stores its image here, 1 for the current entry, so MarkCurrent can find the marked row
// again.
constexpr int kImageRole = Qt::UserRole;

// The dialog's own buttons; the menus send the player's command ids.
enum PlaylistButton : int {
    kDone = 1,
    kCancel = 2,
    // The bar's own ids differ from the menus' command ids, but Commands maps both to the same
    // handlers.
    kUpButton = 1004,
    kAddButton = 1005,
    kDownButton = 1006,
    kDeleteButton = 1007,
};

// The context menu of one selected row, and of none or several; the Sort button's menu.
constexpr MenuEntry kOneRowMenu[] = {{IDM_PLAY_SELECTED},      {IDM_DOWNLOAD_LYRICS},
                                     {IDM_ADD_FILE},           {IDM_MOVE_SELECTED_UP},
                                     {IDM_MOVE_SELECTED_DOWN}, {IDM_DELETE_SELECTED},
                                     {IDM_SORT_BY_NAME, "Sort by File name"}};
// With no row or several rows selected, the menu offers neither Play nor lyrics.
constexpr MenuEntry kRowsMenu[] = {{IDM_ADD_FILE}, {IDM_MOVE_SELECTED_UP}, {IDM_MOVE_SELECTED_DOWN},
                                   {IDM_DELETE_SELECTED}, {IDM_SORT_BY_NAME, "Sort by File name"}};
constexpr MenuEntry kSortMenu[] = {{IDM_SORT_BY_NAME}, {IDM_SORT_BY_PATH}};

// The command bar: image in strip 127, command, the button's object name, text string (0 = image
// only), and the desktop theme's icon for it in the desktop layout.
struct BarButton {
    int image;
    int id;
    const char* name;
    int text;
    const char* themeIcon;
};
constexpr BarButton kBarButtons[] = {
    {0, kAddButton, "add", 0, "list-add"},           {1, kUpButton, "up", 1004, "go-up"},
    {2, kDownButton, "down", 1006, "go-down"},       {3, kDeleteButton, "delete", 0, "list-remove"},
    {4, IDM_SAVE_LIST, "save", 0, "document-save"}, {5, IDM_MULTI_SELECT, "multiSelect", 0, nullptr}};


// The list: Enter plays, Esc closes, Delete deletes, Ctrl+A selects all, double click plays,
// and a press on a row followed by a move drags the selection instead of extending it.
class PlaylistList : public QListWidget {
public:
    // Keeps a reference to the dialog object and forwards keys and drags to it.
    PlaylistList(PlaylistDialog& owner, QWidget* parent) : QListWidget(parent), owner_(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
        case Qt::Key_Return:
        // Handled keys return before the base class, so it does not act on them too.
        case Qt::Key_Enter: owner_.PlaySelection(); return;
        case Qt::Key_Escape: owner_.Close(); return;
        case Qt::Key_Delete: owner_.DeleteSelection(); return;
        case Qt::Key_A:
            // Plain A falls through to the base class; only Ctrl+A selects every row.
            if (e->modifiers() & Qt::ControlModifier) {
                selectAll();
                return;
            }
            break;
        default: break;
        }
        QListWidget::keyPressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // A double click on empty space does nothing, and the base class never sees it.
        if (itemAt(e->position().toPoint())) owner_.PlaySelection();
    }
    void mousePressEvent(QMouseEvent* e) override {
        // The base class runs first, so the row's selection is updated before the press is
        // recorded for a drag.
        QListWidget::mousePressEvent(e);
        if (e->button() != Qt::LeftButton) return;
        QListWidgetItem* item = itemAt(e->position().toPoint());
        // A press on empty space leaves pressRow_ at -1, so no drag can start from it.
        pressRow_ = item ? row(item) : -1;
        pressPoint_ = e->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        QPoint point = e->position().toPoint();
        // During a drag the base class gets no moves, so the selection is carried along instead of
        // being extended.
        if (owner_.dragging) {
            owner_.DragTo(point);
            return;
        }
        if (pressRow_ < 0 || !(e->buttons() & Qt::LeftButton)) {
            QListWidget::mouseMoveEvent(e);
            return;
        }
        // Until the pointer has moved startDragDistance from the press, moves are neither passed
        // on nor start a drag.
        if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) owner_.BeginDrag(pressRow_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Every release forgets the pressed row, so the next move cannot start a drag without a
        // new press.
        pressRow_ = -1;
        if (owner_.dragging) {
            owner_.EndDrag();
            return;
        }
        QListWidget::mouseReleaseEvent(e);
    }

private:
    PlaylistDialog& owner_;
    int pressRow_ = -1;
    QPoint pressPoint_;
};

// Snaps its edges to the work area after each move, where the window system lets a program
// place its windows (X11).
class SnappingDialog : public DeviceDialog {
public:
    // The playlist window itself; Done and Cancel are sent to the playlist as commands.
    SnappingDialog(PlaylistDialog& playlist, QWidget* owner)
        : DeviceDialog(117, QStringLiteral("Playlist"), kDoneAndCancel, owner), playlist_(playlist) {
        SetDesktopSize(*this, QSize(560, 480));
    }

    // Done plays the selection, Cancel (Esc, the window's close button) just ends the dialog.
    void accept() override { playlist_.OnCommand(kDone); }
    void reject() override { playlist_.OnCommand(kCancel); }

protected:
    void moveEvent(QMoveEvent* e) override {
        QDialog::moveEvent(e);
        // Only under X11 ("xcb") and while the window is on a screen.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !screen()) return;
        QRect work = screen()->availableGeometry();
        QRect frame = frameGeometry();
        // The snap distance follows the screen's dots per inch: at 96 it is (96+6)*8/96 = 8
        // pixels, at 192 it is 16.
        int snap = (GetScreenProfile().dpiX + 6) * 8 / 96;
        QPoint to = frame.topLeft();
        // The left edge wins over the right, the top over the bottom; right() and bottom() are
        // inclusive, hence the +1 that puts the frame's right edge on the work area's.
        if (std::abs(frame.left() - work.left()) <= snap) to.setX(work.left());
        else if (std::abs(frame.right() - work.right()) <= snap) to.setX(work.right() - frame.width() + 1);
        if (std::abs(frame.top() - work.top()) <= snap) to.setY(work.top());
        else if (std::abs(frame.bottom() - work.bottom()) <= snap) to.setY(work.bottom() - frame.height() + 1);
        // The move causes another moveEvent, which finds the edges already aligned and moves
        // nothing.
        if (to != frame.topLeft()) move(to);
    }

private:
    PlaylistDialog& playlist_;
};

}  // namespace

PlaylistDialog::PlaylistDialog(PlaylistOwner& window) : owner(window) {}

// Ends a running dialog, so its exec returns.
PlaylistDialog::~PlaylistDialog() { Close(); }

void PlaylistDialog::ShowPlaylistDialog() {
    // Only one playlist window at a time; a second call while it runs does nothing.
    if (dialog) return;
    // The window lives on this stack frame only for the exec below; dialog points to it until
    // then.
    SnappingDialog window(*this, owner.GetHandle());
    dialog = &window;
    QVBoxLayout* layout = window.Body();

    // The row and bar images at the layout's size, from the drawings nearest to its scale.
    const int iconSize = ScaleX(16);
    const double ratio = window.devicePixelRatioF();
    // icons[0] marks an ordinary row, icons[1] the current entry, as SetRowImage uses them.
    icons[0] = QIcon(ResourceCellPixmap(130, 16, 0, iconSize, ratio));
    icons[1] = QIcon(ResourceCellPixmap(132, 16, 0, iconSize, ratio));

    list = new PlaylistList(*this, &window);
    list->setObjectName(QStringLiteral("entries"));
    // Extended selection is the normal mode; SetMultiSelect switches to MultiSelection and back.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Per-item scrolling makes the scroll bar count rows, so each ±1 step in DragTo scrolls one
    // row.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setIconSize(QSize(iconSize, iconSize));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(list, 1);

    auto* bar = new QToolBar(&window);
    bar->setObjectName(QStringLiteral("commandBar"));
    bar->setIconSize(QSize(iconSize, iconSize));
    for (const BarButton& b : kBarButtons) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QLatin1String(b.name));
        const QPixmap drawing = ResourceCellPixmap(127, 16, b.image, iconSize, ratio);
        // In the desktop layout PaletteIcon gets the theme icon name with the drawing and the
        // palette; otherwise the drawing is used as it is.
        button->setIcon(DesktopDialogs() ? PaletteIcon(b.themeIcon, drawing, window.palette()) : QIcon(drawing));
        if (b.text) {
            button->setText(QString::fromWCharArray(GetString(b.text)));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        // Only the multi-select button is checkable, and it is kept so that SetMultiSelect can
        // show the mode.
        button->setCheckable(b.id == IDM_MULTI_SELECT);
        if (b.id == IDM_MULTI_SELECT) multiSelectButton = button;
        // The id is copied so each button's lambda keeps its own command.
        int id = b.id;
        QObject::connect(button, &QToolButton::clicked, &window, [this, id] { OnCommand(id); });
        bar->addWidget(button);
    }
    auto* sort = new QToolButton(bar);
    sort->setObjectName(QStringLiteral("Sort"));
    sort->setText(QStringLiteral("Sort"));
    sort->setPopupMode(QToolButton::InstantPopup);
    auto* sortMenu = new QMenu(sort);
    FillMenu(sortMenu, kSortMenu, CommandText);
    // Each action carries its command id as data, which OnCommand looks up.
    QObject::connect(sortMenu, &QMenu::triggered, &window, [this](QAction* action) { OnCommand(action->data().toInt()); });
    sort->setMenu(sortMenu);
    bar->addWidget(sort);
    layout->addWidget(bar);

    QObject::connect(list, &QListWidget::customContextMenuRequested, &window,
                     [this](const QPoint& point) { ShowContextMenu(point); });
    Refresh();
    list->setFocus();
    // exec blocks until done() or Done/Cancel; the steps after it run once the window closes.
    window.exec();
    // Runs while list and multiSelectButton are still set, so both are reset with the mode; then
    // the pointers are cleared before the window on the stack goes away.
    SetMultiSelect(false);
    dragging = 0;
    multiSelectButton = nullptr;
    list = nullptr;
    dialog = nullptr;
}

void PlaylistDialog::Refresh() {
    if (!dialog) return;
    // Every refresh rebuilds all rows from the owner, so the selection is lost and only the
    // current entry is selected again.
    list->clear();
    int count = owner.GetEntryCount();
    int current = owner.GetCurrentIndex();
    for (int i = 0; i < count; ++i) {
        std::wstring title;
        owner.GetEntryTitle(i, title);
        auto* row = new QListWidgetItem(QString::fromStdWString(title), list);
        // Row i has just been added, so SetRowImage finds it.
        SetRowImage(i, i == current ? 1 : 0);
        (void)row;
    }
    // A current index of -1 or past the end selects nothing.
    if (current >= 0 && current < count) {
        list->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
        list->scrollToItem(list->item(current));
    }
}

// Sets icon and role together, so the role always tells which icon a row shows.
void PlaylistDialog::SetRowImage(int row, int image) {
    QListWidgetItem* item = list->item(row);
    if (!item) return;
    item->setIcon(icons[image]);
    item->setData(kImageRole, image);
}

void PlaylistDialog::MarkCurrent(int index) {
    if (!dialog) return;
    // Unmarks every marked row, then marks index; an index with no row leaves no row marked.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(kImageRole).toInt() == 1) SetRowImage(i, 0);
    SetRowImage(index, 1);
}

void PlaylistDialog::Close() {
    SetMultiSelect(false);
    // done(1) ends exec whatever started the close; ShowPlaylistDialog does not read the result.
    if (dialog) dialog->done(1);
}

void PlaylistDialog::SetMultiSelect(bool on) {
    // controlHeld remembers the mode, so the Multi-select command can toggle it.
    controlHeld = on ? 1 : 0;
    if (list)
        list->setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::ExtendedSelection);
    if (multiSelectButton) multiSelectButton->setChecked(on);
}

namespace {
// The rows come in ascending order, which the move and delete loops rely on.
std::vector<int> SelectedRows(QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
}
}  // namespace

// Built once, on the first call.
const CommandTable<PlaylistDialog>& PlaylistDialog::Commands() {
    using D = PlaylistDialog;
    // The buttons and the menus' commands share their handlers.
    static const CommandTable<PlaylistDialog> table = {
        {kDone, "Done", [](D& d) { d.PlaySelection(); }},
        {IDM_PLAY_SELECTED, "Play", [](D& d) { d.PlaySelection(); }},
        {kCancel, "Cancel", [](D& d) { d.Close(); }},
        {kUpButton, "Up", [](D& d) { d.MoveSelectionUp(true); }},
        {IDM_MOVE_SELECTED_UP, "Up", [](D& d) { d.MoveSelectionUp(true); }},
        {kDownButton, "Down", [](D& d) { d.MoveSelectionDown(true); }},
        {IDM_MOVE_SELECTED_DOWN, "Down", [](D& d) { d.MoveSelectionDown(true); }},
        {kDeleteButton, "Delete", [](D& d) { d.DeleteSelection(); }},
        {IDM_DELETE_SELECTED, "Delete", [](D& d) { d.DeleteSelection(); }},
        {kAddButton, "Add", [](D& d) { d.AddFiles(); }},
        {IDM_ADD_FILE, "Add File...", [](D& d) { d.AddFiles(); }},
        {IDM_SAVE_LIST, "Save", [](D& d) { d.owner.SavePlaylistAs(d.dialog); }},
        {IDM_SORT_BY_NAME, "By File name", [](D& d) { d.Sort(0); }},
        {IDM_SORT_BY_PATH, "By File path", [](D& d) { d.Sort(1); }},
        {IDM_MULTI_SELECT, "Multi-select", [](D& d) { d.SetMultiSelect(!d.controlHeld); }},
        {IDM_DOWNLOAD_LYRICS, "Download Lyrics...",
         [](D& d) {
             std::vector<int> rows = SelectedRows(d.list);
             if (!rows.empty()) d.owner.ShowLyricsSearch(rows.front());
         }},
    };
    return table;
}

const char* PlaylistDialog::CommandText(int id) {
    const CommandRow<PlaylistDialog>* row = FindCommand(Commands(), id);
    return row ? row->text : nullptr;
}

void PlaylistDialog::OnCommand(int id) {
    if (!dialog) return;
    // An id with no row in the table is ignored.
    if (const CommandRow<PlaylistDialog>* row = FindCommand(Commands(), id)) row->run(*this);
}

void PlaylistDialog::AddFiles() {
    // The owner adds the files; the rows are then rebuilt to show them.
    owner.BrowseFiles(true);
    Refresh();
}

void PlaylistDialog::Sort(int key) {
    owner.SortPlaylist(key);
    Refresh();
}

void PlaylistDialog::PlaySelection() {
    if (!dialog) return;
    std::vector<int> rows = SelectedRows(list);
    // With no selection the owner gets -1; an empty playlist plays nothing, but the window still
    // closes.
    if (owner.GetEntryCount() > 0) owner.Play(rows.empty() ? -1 : rows.front());
    Close();
}

void PlaylistDialog::MoveSelectionUp(bool makeVisible) {
    if (!dialog) return;
    list->setFocus();
    std::vector<int> rows = SelectedRows(list);
    // If the top row is selected the whole block stays, so the rows keep their spacing. Ascending
    // order lets each row move into the place just freed above it: rows 2 and 3 become 1 and 2.
    if (rows.empty() || rows.front() == 0) return;
    for (int r : rows) {
        QListWidgetItem* item = list->takeItem(r);
        list->insertItem(r - 1, item);
        owner.MoveUp(r);
        // Select adds the moved row back to the selection without clearing the others already
        // moved.
        list->setCurrentRow(r - 1, QItemSelectionModel::Select);
        if (makeVisible) list->scrollToItem(item);
    }
}

void PlaylistDialog::MoveSelectionDown(bool makeVisible) {
    if (!dialog) return;
    list->setFocus();
    std::vector<int> rows = SelectedRows(list);
    // Walking from the bottom moves the lower row first: rows 3 and 4 become 4 and 5 without
    // overtaking each other.
    if (rows.empty() || rows.back() == list->count() - 1) return;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        QListWidgetItem* item = list->takeItem(*r);
        list->insertItem(*r + 1, item);
        owner.MoveDown(*r);
        list->setCurrentRow(*r + 1, QItemSelectionModel::Select);
        if (makeVisible) list->scrollToItem(item);
    }
}

void PlaylistDialog::DeleteSelection() {
    if (!dialog) return;
    list->setFocus();
    std::vector<int> rows = SelectedRows(list);
    // Deleting from the bottom keeps the indices of the rows still to delete valid: rows 1 and 3
    // delete 3, then 1.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        delete list->takeItem(*r);
        owner.DeleteEntry(*r);
    }
    // After the deletions only the new current row is selected.
    if (list->currentRow() >= 0) list->setCurrentRow(list->currentRow(), QItemSelectionModel::ClearAndSelect);
}

void PlaylistDialog::BeginDrag(int row) {
    if (!dialog) return;
    // The pressed button keeps the mouse on the list until it is released.
    dragging = 1;
    // dragIndex is the row the selection was last moved to, starting at the pressed row.
    dragIndex = row;
}

void PlaylistDialog::DragTo(const QPoint& point) {
    if (!dialog || !dragging || list->count() == 0) return;
    // Row height is taken from the first row, at least 1.
    int rowHeight = std::max(1, list->visualItemRect(list->item(0)).height());
    QScrollBar* scroll = list->verticalScrollBar();
    // Within one row of the top, each move event scrolls one row and moves the block up one; the
    // bottom edge does the same downward.
    if (point.y() < rowHeight) {
        scroll->setValue(scroll->value() - 1);
        MoveSelectionUp(false);
        dragIndex = std::max(dragIndex - 1, 0);
    } else if (point.y() > list->viewport()->height() - rowHeight) {
        scroll->setValue(scroll->value() + 1);
        MoveSelectionDown(false);
        dragIndex = std::min(dragIndex + 1, list->count() - 1);
    } else if (QListWidgetItem* item = list->itemAt(point)) {
        int d = list->row(item);
        for (int i = dragIndex; i < d; ++i) MoveSelectionDown(false);
        for (int i = d; i < dragIndex; ++i) MoveSelectionUp(false);
        dragIndex = d;
    }
}

// Ending a drag leaves the rows where they were moved.
void PlaylistDialog::EndDrag() { dragging = 0; }

void PlaylistDialog::ShowContextMenu(const QPoint& listPoint) {
    if (!dialog) return;
    QMenu menu(dialog);
    bool one = SelectedRows(list).size() == 1;
    // The menu's object name tells whether it is the one-row menu.
    menu.setObjectName(one ? QStringLiteral("Sel0") : QStringLiteral("Sel1"));
    if (one) FillMenu(&menu, kOneRowMenu, CommandText);
    else FillMenu(&menu, kRowsMenu, CommandText);
    QAction* chosen = menu.exec(list->viewport()->mapToGlobal(listPoint));
    // menu.exec runs its own event loop, during which the window can close, so dialog is checked
    // again before the command runs.
    if (chosen && dialog) OnCommand(chosen->data().toInt());
}

}  // namespace vl
