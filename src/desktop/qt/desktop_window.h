#pragma once
// The desktop layout of the player window: the desktop's menu bar at the top (File, Edit,
// View, Playback, Lyrics, Tools, Help), the transport bar under it, and the playlist beside the
// lyric panes in a splitter the user moves; a status line at the bottom. The lyrics draw in
// the desktop's font at the size the user sets (Ctrl+plus, Ctrl+minus): a bigger window shows
// more lines, never bigger letters. The colours are the desktop's palette.
//
// It is the lyrics window's engine, playlist, lyrics, settings and commands with another face:
// no skin, no device screen, no hardware buttons. Its keys are the desktop's standard ones
// (DesktopKeys()); the handheld accelerators that do not collide with them keep their meaning.
#include <QFont>
#include <QString>

#include <memory>
#include <vector>

#include "desktop/qt/column_widths.h"
#include "desktop/qt/message_log.h"
#include "lyrics/qt/lyrics_window.h"

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QSplitter;
class QTableView;

namespace vl {

class LyricsKinds;
class CoverView;
class DesktopTray;
class PlaylistFilter;
class PlaylistTableModel;
class TransportBar;

// One key of the desktop layout: a Qt key with its modifiers, and the command it sends.
struct DesktopLayoutKey {
    int command;
    int key;
    Qt::KeyboardModifiers modifiers;
};

// The desktop layout's key table, beside the command rows: every key once.
const std::vector<DesktopLayoutKey>& DesktopKeys();

// The menus of the desktop layout, in their order.
struct DesktopMenu {
    const char* title;
    const MenuEntry* items;
    int count;
};
const std::vector<DesktopMenu>& DesktopMenus();

class DesktopWindow : public LyricsWindow {
    Q_OBJECT

public:
    DesktopWindow();
    ~DesktopWindow() override;

    // ---- replaced operations ----
    const std::vector<Accelerator>& GetAccelerators() override;
    bool TranslateAccelerator(int key, Qt::KeyboardModifiers modifiers) override;
    // Space, the arrows and the media keys, as the desktop's own rows give them.
    bool TranslateDesktopKey(int key, Qt::KeyboardModifiers modifiers) override;
    int OnCommand(int id) override;
    int CommandState(int id) const override;
    // The desktop layout's commands: a row for every command its menus, keys, transport bar,
    // tray and lyric panes send (and the media-player interface); no other table is asked.
    static const CommandTable<DesktopWindow>& Commands();
    static const char* CommandText(int id);
    void ShowFirst() override;
    void OnPaint(QPainter& dc, const QRect& paintRect) override;
    void OnSize(int type, int width, int height) override;
    void OnLButtonDown(int, int) override {}
    void OnMouseMove(int, int, int) override {}
    void OnLButtonUp(int, int) override {}
    bool OnMouseWheel(int, int, int) override { return false; }
    QString ButtonToolTip(int, int) override { return QString(); }
    void CreateMenuBar() override;
    // The panes are made without a place: the splitter places them.
    void CreateLyricsPanes() override { MakeLyricsPanes(); }
    void ComputeLayout() override;
    void ScaleMenuBar() override {}
    bool LoadSkin() override;
    SkinInfo* CreateSkin() override { return nullptr; }
    void ApplyShowMode() override;
    void RegisterButtons() override {}
    void UnregisterButtons() override {}
    void UpdateTime() override;
    void OnEngineState(int state, int detail) override;
    void OnEngineTrack() override;
    bool Play(int index) override;
    void LoadSettings() override;
    void SaveSettings() override;
    LyricsPaneColors GetPaneColors() const override;
    // The lyrics in the desktop's font at the size the user set.
    const QFont& PanesFont() const override { return lyricsFont; }
    // Notes go to the status line and the session's messages.
    void ShowNotice(const QString& text, int ms) override;
    // The desktop's Preferences: OK, Cancel and Apply; Apply takes effect at once.
    void CmdOptions() override;
    // Files through the desktop's file dialog; what comes replaces the list (add: joins it),
    // and nothing playable leaves the list as it was.
    bool BrowseFiles(bool add) override;
    // A start with paths, a second start, a file opened through the media-player interface:
    // the paths replace the list when they bring anything playable.
    void OnCopyData(unsigned long dwData, const std::string& bytes) override;
    // The sleep timer's end "quit" (SleepPowerOff 2) ends the program; 1 suspends.
    void PowerOff() override;

    // ---- the desktop layout's own ----
    // The lyrics' size in points, kept; clamped to 6..72, 0: the normal size.
    void SetLyricsPointSize(int points);
    int LyricsPointSize() const { return lyricsPoints; }
    // Shows a message in the status line until the next command or ten seconds, and keeps it
    // in the session's messages.
    void ShowStatus(const QString& text);
    const MessageLog& Messages() const { return *messages; }
    // View > Messages: the session's messages, oldest first.
    void CmdShowMessages();
    // Adds paths (folders with all their sub-folders, playlist files, files, addresses) to the
    // end of the list; replace: the earlier entries then go. Nothing playable: the list stays
    // as it was and the status line says so. Returns the number of entries added.
    int TakePaths(const std::vector<std::wstring>& paths, bool replace);
    void CmdOpenFolder();
    void CmdSelectAll();
    void CmdShowKeys();
    // The transport bar shows the engine's state now.
    void RefreshTransport();
    // The window has painted and what waited for it (the tray, the cover) has come.
    bool FirstFrameShown() const { return firstFrameShown; }
    // Ctrl+F: the filter field, its text selected.
    void CmdFind();
    // The table shows the list as it is now (after a change it follows at the next turn of
    // the event loop); the selected entries stay selected.
    void SyncTable();
    void FollowCurrentRow(int row) override;
    void StartPlaylist(const std::wstring& commandLine) override;
    // The large cover view, on or off (kept).
    void CmdShowArt();
    bool ArtShown() const { return artShown; }
    void CmdLyricsBelow();
    bool LyricsBelow() const;
    // Closing the window leaves the player in the tray, when the desktop has one (kept; off).
    void CmdCloseToTray() { closeToTray = !closeToTray; }
    bool ClosesToTray() const { return closeToTray; }
    // Quit, even when closing only hides the window.
    void CmdQuit();
    // The song's lyrics changed (downloaded, saved, removed): the lyrics column looks again.
    void RefreshLyricsState(const std::wstring& musicPath);
    void OnLyricsSaved(const std::wstring& musicPath) override;

    // ---- list edits (desktop_list_edits.cpp): each one a step that Undo takes back ----
    void CmdUndo();
    void CmdRedo();
    // The selected entries to the clipboard as files (and addresses); paste puts them after
    // the focused row, or at the end.
    void CmdCopy();
    void CmdPaste();
    // Sorts the list itself by a column of the table (the order of play is the order shown):
    // ascending, or descending when it is in ascending order already.
    void SortByColumn(int column);
    // Moves the entries at rows, in their order, before the entry at `before` (the count: to
    // the end); they stay selected.
    void MoveEntries(const std::vector<int>& rows, int before);
    // Puts files and addresses before the entry at `before`; they are selected. Returns how
    // many were put.
    int InsertPaths(const std::vector<std::wstring>& paths, int before);
    // A sort by file name or path: the selected entries stay selected.
    void SortPlaylist(int key) override;
    // Each selected entry one place up (step -1) or down (1), unless the first or last is at
    // its end already; they stay selected.
    void MoveSelected(int step);
    // Removes the selected entries; all: every entry.
    void DeleteSelected();
    void DeleteAll();

    TransportBar* transport = nullptr;
    QSplitter* splitter = nullptr;      // the list | the lyric panes
    QSplitter* paneSplitter = nullptr;  // the lyrics | the comparison
    QSplitter* listSplitter = nullptr;  // the list over the large cover
    QLabel* statusLine = nullptr;
    QLabel* deviceFormat = nullptr;  // "24-bit 96 kHz bit-perfect" while a device is open
    QTimer* statusTimer = nullptr;
    std::unique_ptr<MessageLog> messages;
    QLineEdit* filterField = nullptr;
    QTableView* table = nullptr;
    PlaylistTableModel* tableModel = nullptr;
    PlaylistFilter* tableFilter = nullptr;
    CoverView* coverView = nullptr;
    DesktopTray* tray = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The table's rows, as the entries' indexes.
    int FocusedRow() const override;
    std::vector<int> SelectedRows() const override;
    void SelectRow(int row) override;

private:
    // The status line's text, cut at its end to the line's width (the whole in the tool tip).
    void ShowStatusText(const QString& text);
    // The filter field over the table, in the splitter's first place.
    QWidget* CreateTable();
    // The Undo and Redo items name the step they take, and are off when there is none.
    void ShowEditSteps(QMenu* menu);
    // What each column needs (nothing for a hidden one), from the header's and the rows' fonts.
    std::vector<ColumnNeed> ColumnNeeds() const;
    // Columns the user has not sized fill the list's width.
    void FitColumns();
    bool columnsFitted = true;
    bool fittingColumns = false;
    // The header's menu: which columns show.
    void ShowColumnMenu(const QPoint& at);
    // Undo (back) or redo one step of the list's history, saying which in the status line.
    void TakeStep(bool back);
    // The selected entries (the focused one first) stay selected after a change of order.
    void KeepSelection();
    // The list takes this order as one step named `name` (empty: the command's).
    void ApplyOrder(const std::vector<PlaylistEntry*>& order, const std::wstring& name);
    // The hidden handheld list follows an order changed in bulk.
    void SyncHiddenList();
    QWidget* listPanel = nullptr;
    bool tablePending = false;
    // Entries to select at the next SyncTable instead of the selection then (pasted ones).
    std::vector<const PlaylistEntry*> selectAfterSync;
    std::unique_ptr<LyricsKinds> lyricsKinds;
    // The cover shown is of this song (empty: none looked up yet).
    std::wstring coverSong;
    // The lyric pane's accessible description is the line being sung.
    void AnnounceLyricLine();
    // The lyrics column follows the lyrics the playing song has now.
    void FollowLoadedLyrics();
    // Looks up the playing song's cover when the song changed, for the bar and the view (from
    // the first frame on).
    void ShowCover();
    bool artShown = false;
    // The user has moved the splitter over the cover (or it was kept): it stays where it is.
    bool coverPlaced = false;
    // Until then the large cover takes a third of the list panel's height, at most its width.
    void FitCoverView();
    bool closeToTray = false;
    bool quitting = false;
    int lyricsPoints = 0;  // 0 until the settings are read
    QFont lyricsFont;
    bool placed = false;
    QString statusText;
    bool firstFrameShown = false;
};

}  // namespace vl
