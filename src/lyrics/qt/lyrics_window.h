#pragma once
// The lyrics window: the player panel of the base window across the top, below it the playlist
// list and the two lyric panes (lyrics, and the second-language text of the same lines) in five
// show modes, and along the bottom edge a menu bar with four menus and five toolbar buttons.
// The lyrics follow the play position in three sentence modes; an A-B range ("Mark") loops a
// stretch of the track; hardware buttons (keys of the device-key table) run mapped functions,
// and the hold lock captures the standard buttons and swallows pointer input.
//
// Geometry: screenW x screenH is the device screen of the profile, or for a resized window the
// client width x (client height + 2 bar heights); the window is screenW x (screenH - bar) with
// the bar strip of ScaleY(26) at the bottom of it.
//
// Timers (ids of the base's SetTimer): 1 position check (333 ms, base), 2 keep awake (base),
// 10 and 11 the display rules (2500 / 500 ms), 12 the hold notice (1500 ms, one shot). Between
// checks a single-shot timer fires when the next line or word is due by the clock, so lines
// change on their tags. The panes' smooth scrolling runs on the timers of their view
// (lyrics_panes_view.h).
//
// Display off: a black cover over the whole window (the bar included); a press on it only
// switches the display on again, also under hold.
//
// Threads: user-interface thread only.
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

#include "lyrics/lyrics_layout.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/qt/lyrics_side.h"
#include "platform/power.h"
#include "platform/thread.h"
#include "ui/qt/main_window.h"

class QListWidget;
class QMenu;
class QMenuBar;
class QToolButton;

namespace vl {

// WM_HOTKEY as a posted event: wParam the hot-key id, lParam modifiers | key << 16.
constexpr int kHotKeyEvent = QEvent::User + 0x312;

class LyricsPane;
class DesktopLyricsOverlay;
class FocusMark;

class LyricsWindow : public MainWindow, public LyricsSideHost {
    Q_OBJECT

public:
    LyricsWindow();
    ~LyricsWindow() override;

    // ---- replaced operations of the base ----
    bool Create(const std::wstring& commandLine, int keepPosition) override;
    const std::vector<Accelerator>& GetAccelerators() override;
    void OnCreate() override;
    void OnPaint(QPainter& dc, const QRect& paintRect) override;
    void OnClose() override;
    void OnTimer(int id) override;
    void OnSize(int type, int width, int height) override;
    void OnMouseMove(int keys, int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnActivate(int state, int minimized, intptr_t other) override;
    int OnCommand(int id) override;
    int CommandState(int id) const override;
    // The lyrics window's own commands; the player's (MainWindow::Commands) follow them.
    static const CommandTable<LyricsWindow>& Commands();
    static const char* CommandText(int id);
    void OnHotKey(int id, int modifiers, int key) override;
    void CmdOpenFile() override;
    void CmdAddFile() override;
    void CmdModifyPlaylist() override;
    void CmdEffects() override;
    void CmdPlayPause() override;
    void ShowMenu(const QPoint* point) override;
    void CmdOptions() override;
    void ApplyOptions() override;
    void OnEngineState(int state, int detail) override;
    void OnEngineTrack() override;
    void OnStreamInfo(uintptr_t wParam) override;
    void DrawBackground(QPainter& dc) override;
    void DrawTitle(QPainter& dc) override;
    void UpdateTime() override;
    bool LoadSkin() override;
    PlayerSettings* CreateSettings() override;
    void SaveSettings() override;
    SkinInfo* CreateSkin() override;
    int AddFolder(const std::wstring& folder) override;
    bool AddEntry(const std::wstring& path, const std::wstring& title = std::wstring()) override;
    virtual bool InsertEntry(const std::wstring& path, int index);
    bool MoveUp(int index) override;
    bool MoveDown(int index) override;
    bool DeleteEntry(int index) override;
    void ClearPlaylist() override;
    void SortPlaylist(int key) override;
    void LoadPlaylist(const std::wstring& path) override;
    bool Play(int index) override;
    bool OpenEntry(int index) override;
    void LoadLyricsOf(const PlaylistEntry& entry) override;
    bool IsSearchingLyrics() const { return lyricsSide.IsSearchingLyrics(); }
    void ShowTrayIcon(bool show) override;
    void SeekTo(int ms) override;
    void Stop() override;
    void Pause() override { MainWindow::Pause(); }

    // ---- new operations ----
    // The first size and place of the window, shown (the device's screen, or on a desktop the
    // saved place).
    virtual void ShowFirst();
    // View > Layout: the layout the next start opens (kDesktopLayout, kHandheldLayout), kept
    // in the settings at once.
    virtual void ChooseLayout(int layout);
    // The colours the lyric panes draw with: the skin's, in a black frame.
    LyricsPaneColors GetPaneColors() const override;
    virtual void OnInitMenuPopup(QMenu* menu, int popupId);
    virtual void CmdSort(int command);
    virtual void CmdHold();
    virtual void CmdHoldDisplay();
    virtual void CmdPlayStop();
    virtual void CmdMoveSelectedUp();
    virtual void CmdMoveSelectedDown();
    virtual void CmdDeleteSelected();
    virtual void CmdDeleteAll();
    virtual void CmdPlaySelected();
    virtual void OnListReturn();
    virtual void OnListKeyDown(int key, Qt::KeyboardModifiers modifiers);
    virtual void OnListDoubleClick();
    virtual void OnListBeginDrag(int item);
    virtual void OnListContextMenu(const QPoint& point);
    virtual void PlayFocused(bool pauseIfCurrent);
    virtual void CreateMenuBar();
    virtual void CreateListView();
    // The lyric panes, made and placed in the device's content area.
    virtual void CreateLyricsPanes();
    virtual void ComputeLayout();
    // The menu bar's and toolbar's lengths, fonts and icons at the current dpi.
    virtual void ScaleMenuBar();
    // Each item of the menu shows its accelerator's key.
    void ShowKeys(QMenu* menu);
    // The desktop keys of the command table (Space, Left/Right, the media keys); true when taken.
    virtual bool TranslateDesktopKey(int key, Qt::KeyboardModifiers modifiers);
    // Files, folders, playlists and stream addresses dropped on the window join the list as
    // File > Add adds them, and play when nothing plays (lyrics_window_desktop.cpp).
    void AddDropped(const std::vector<std::wstring>& paths);
    virtual void RegisterButtons();
    virtual void UnregisterButtons();
    virtual void ApplyShowMode();
    // Show mode 0..4 (kShowModeCommands), applied at once.
    void SetShowMode(int mode);
    virtual void ShowLyricsModeMenu();
    // The lyric commands and the offsets are the lyrics side's (lyrics_side.h).
    virtual void CmdMark() { lyricsSide.Mark(); }
    virtual void CmdKeepOffset(bool applyToTimes) { lyricsSide.KeepOffset(applyToTimes); }
    void ShiftSongLyrics(double delta) { lyricsSide.ShiftSongLyrics(delta); }
    QString LyricsOffsetText() const { return lyricsSide.LyricsOffsetText(); }
    int AllSongsOffsetMs() const { return lyricsSide.AllSongsOffsetMs(); }
    virtual void CmdShareLyrics() { lyricsSide.ShareLyrics(); }
    virtual void CmdWriteLyricsIntoSong() { lyricsSide.WriteLyricsIntoSong(); }
    virtual void CmdDownloadAllLyrics() { lyricsSide.DownloadAllLyrics(); }
    // Lyrics were saved for the song at musicPath while the window runs (a whole list's
    // download): the current entry without lyrics loads them. A layout whose list shows
    // which entries have lyrics refreshes the song's row here.
    void OnLyricsSaved(const std::wstring& musicPath) override;
    // The lyric panes' context menu at a point (screen coordinates).
    void ShowLyricsPaneMenu(const QPoint& globalPoint);
    // ---- the lyrics side ----
    // The panes, the lyrics following the song, the readings, the desktop lyrics, the A-B
    // range and the offsets (lyrics_side.*); the names below reach its parts.
    LyricsSide lyricsSide{*this, *this};
    LyricsPanesView& panes = lyricsSide.panes;
    LyricsFollower& follower = lyricsSide.follower;
    LyricReadings& readings = lyricsSide.readings;
    int& markA = lyricsSide.markA;
    int& markB = lyricsSide.markB;
    // The offset for all songs as the panes last took it up (set when the options open).
    int& optionsOffsetMs = lyricsSide.optionsOffsetMs;
    void FollowRomanizationSetting() { lyricsSide.FollowRomanizationSetting(); }
    void RenewReadings() { lyricsSide.RenewReadings(); }
    // The row of the entry that plays now is selected; the list scrolls to it unless the user
    // has the pointer on the list or a menu open, then once the list has been left alone.
    virtual void FollowCurrentRow(int row);
    virtual void DrawMarks(QPainter& dc, const QRect& paintRect);
    // "Download Lyrics...": the lyrics search for the focused list entry.
    void CmdDownloadLyrics() override;
    // Switches the display on (a button press with "DispAutoOn", Enter in the list); the
    // display rules own what "on" does.
    virtual void DisplayOnByUser();
    // The emulated screen's power (the display rules and the black "off" state hook in here).
    virtual void DisplayOn();
    virtual void DisplayOff();
    virtual void ToggleDisplay();
    // The clock of the display rules (GetTickCount; a test gives its own).
    virtual uint32_t Now();
    // User input: keys, pointer, wheel, commands.
    void NoteActivity();
    // The desktop lyrics (Tool > "Desktop Lyrics", Ctrl+D): shows or hides the floating line;
    // the choice and its place are kept with the settings.
    void ShowDesktopLyrics(bool show) override { lyricsSide.ShowDesktopLyrics(show); }
    void ReportLyricLines(std::function<void(int positionMs, const VisibleLine& line)> report) override {
        lyricsSide.follower.onLyricLine = std::move(report);
    }
    DesktopLyricsOverlay* GetDesktopLyrics() const { return lyricsSide.GetDesktopLyrics(); }
    // Power of the emulated screen and the desktop services; replacing it (a test with a fake
    // desktop and battery folder) keeps the window following it.
    void UsePower(std::unique_ptr<Power> replacement);
    Power& GetPower() { return *power; }

    // ---- what the lyrics side asks of the face (LyricsSideHost) ----
    const QFont& PanesFont() const override { return textFont; }
    bool PanesSeen() const override;
    // The A-B range's marks at the seek bar.
    void ShowMarks() override;

    // ---- helpers of the Qt build ----
    LyricsSettings* GetLyricsSettings() { return static_cast<LyricsSettings*>(settings.get()); }
    const LyricsSettings* GetLyricsSettings() const { return static_cast<const LyricsSettings*>(settings.get()); }
    // Popup 2 (the list's menu for one row), 3 (for several rows) or 4 (lyrics mode).
    QMenu* BuildPopup(int popup);
    // The content area for the current window size.
    ContentArea GetContentArea() const;
    int ScreenWidth() const { return screenW; }
    int ScreenHeight() const { return screenH; }
    // The keys captured now: (RegisterHotKey modifiers, key code).
    const std::vector<std::pair<int, int>>& RegisteredKeys() const { return registeredKeys; }
    // Shows the hold notice for 1.5 s.
    void ShowHoldNotice();
    // The title line shows text instead of the title for ms milliseconds
    // (lyrics_window_notices.cpp).
    void ShowNotice(const QString& text, int ms) override;
    const QString& Notice() const { return noticeText; }
    // Posts WM_HOTKEY for key (a press that must not be lost).
    void PostHotKey(int modifiers, int key);

    // ---- fields ----
    int menuOpen = 0;
    int active = 0;
    uint32_t lastInputTick = 0;
    uint32_t listInputTick = 0;  // the last pointer event on the list or its scroll bar
    uint32_t listQuietMs = 3000;  // how long the list stays where the user left it (a test shortens it)
    int displayOn = 1;
    QWidget* menuBar = nullptr;
    QListWidget* listView = nullptr;
    FocusMark* focusMark = nullptr;  // around the list or the panel, once Tab moved the focus
    LyricsPane* lyricsPane = nullptr;
    LyricsPane* comparisonPane = nullptr;
    int dragging = 0;
    int dragIndex = 0;
    int holdOn = 0;
    int holdNoticeShown = 0;
    int buttonsRegistered = 0;
    QRect markARect, markBRect;

protected:
    // The lyric panes made, children of the window, for a face that places them itself.
    void MakeLyricsPanes();
    // The show mode's name for 1.5 s (lyrics_window_notices.cpp).
    void ShowModeNotice();
    void SetListRow(int row, int index);
    // Rows = the playlist's entries (after a change the model made in bulk).
    void SyncListRows();
    // The list's focused row, its selected rows in order, one row selected and shown: the
    // entries' indexes (a face with a list of its own replaces them).
    int FocusedRow() const override;
    std::vector<int> SelectedRows() const override;
    virtual void SelectRow(int row);
    void PowerOff() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // A key or pointer event addressed to a widget of this window (not a dialog, not a menu).
    bool IsOwnWidget(QObject* object) const;
    bool FilterKey(QObject* watched, QKeyEvent* key);
    QRect MarkRect(int ms);
    void InvalidateMarks();
    // Runs popupMenu at the point (screen coordinates), frees it and carries out the choice.
    void TrackPopup(const QPoint& globalPoint);
    void SwapRows(int a, int b);
    bool FilterListEvent(QObject* watched, QEvent* event);

    int pendingSelect = -1;  // an opened entry whose row is not there yet
    int pressRow = -1;       // the row a press in the list began on
    QPoint pressPoint;

    int screenW = 240, screenH = 320;
    int dpiX = 96, dpiY = 96;
    std::vector<std::pair<int, int>> registeredKeys;
    bool created = false;
    std::vector<QToolButton*> toolButtons;
    // On a desktop: the profile of the window's new size, and the skin at its dpi
    // (lyrics_window_desktop.cpp).
    void FollowWindowSize();
    // The first size and place: the saved ones where they are still on a screen, else three
    // quarters of the screen's height in the device's shape.
    void PlaceOnDesktop();
    QMenuBar* menus = nullptr;
    QWidget* blackCover = nullptr;  // shown while the display is off
    std::unique_ptr<DesktopPower> desktopPower;
    std::unique_ptr<Power> power;
    QTimer followRowTimer;   // scrolls the list to the current row once it is left alone
    void ScrollToCurrentRowWhenIdle();
    void OnDisplayPower(bool on);
    // lyrics_window_notices.cpp: the notice drawn into the title's place (false when none
    // shows); why an entry did not open or play, on its row too (an empty reason clears the
    // row's mark); a folder that added nothing; the playing song in the window's title.
    bool DrawNotice(QPainter& dc, const QRect& r);
    void MarkRowFailed(int index, const QString& why);
    void NoteOpenResult(int index, bool ok);
    void NoteEngineError(int index);
    void NoteEmptyFolder(const std::wstring& folder);
    // A dropped file that was not added (missing, not audio): why, in the title line.
    void NoteNotAdded(const std::wstring& path);
    void UpdateWindowTitle();
    QString noticeText;
    QTimer* noticeTimer = nullptr;
    // The sleep timer's end: the settings and the playlist kept as at a close.
    void SaveSession();
};

}  // namespace vl
