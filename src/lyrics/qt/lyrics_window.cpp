// The lyrics window's frame: creation, layout and show modes, skin additions, the menu bar and
// toolbar, the command table, the accelerators and the input filter (activity, hot keys, hold).
#include "lyrics/qt/lyrics_window.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

#include "engine/player_engine.h"
#include "lyrics/lyrics_commands.h"
#include "lyrics/qt/desktop_power.h"
#include "lyrics/qt/device_keys.h"
#include "lyrics/qt/lyrics_pane.h"
#include "platform/clock.h"
#include "platform/qt/after_first_paint.h"
#include "platform/qt/command_table.h"
#include "platform/qt/focus_mark.h"
#include "platform/qt/image_list.h"
#include "platform/qt/wait_cursor.h"
#include "platform/screen_profile.h"
#include "settings/qt/settings_dialogs_qt.h"
#include "ui/commands.h"
#include "ui/qt/player_app.h"
#include "ui/qt/skin_info.h"
#include "ui/string_table.h"

namespace vl {

namespace {

// The strip passed to ResourceCellPixmap and the size of one of its cells at 96 dpi. ScaleMenuBar
// scales each cell to ScaleX(kToolbarImageSize).
constexpr int kToolbarImages = 133;
constexpr int kToolbarImageSize = 16;

// Entries without a text of their own take one from the command tables through the CommandText
// function passed to FillMenu.
constexpr MenuEntry kSortItems[] = {{IDM_SORT_BY_NAME}, {IDM_SORT_BY_PATH}};
constexpr MenuEntry kOtherItems[] = {{IDM_STOP}, {IDM_PREVIOUS}, {IDM_NEXT}, {IDM_REWIND}, {IDM_FORWARD}};
constexpr MenuEntry kRepeatItems[] = {{IDM_REPEAT_NONE}, {IDM_REPEAT_ALL}, {IDM_REPEAT_ONE}};
constexpr MenuEntry kLyricsModeItems[] = {
    {IDM_SHOW_PLAYLIST}, {IDM_SHOW_PLAYLIST_LYRICS}, {IDM_SHOW_LYRICS},     {IDM_SHOW_LYRICS_COMPARISON},
    {IDM_SHOW_ALL},      {0},                        {IDM_ONE_SENTENCE},    {IDM_MULTI_SENTENCE},
    {IDM_SCROLL_SENTENCE},
};
constexpr MenuEntry kLyricsAdjustItems[] = {{IDM_LYRICS_FORWARD}, {IDM_LYRICS_BACKWARD}, {IDM_LYRICS_EARLIER},
                                            {IDM_LYRICS_LATER},  {0},                   {IDM_SAVE_OFFSET},
                                            {IDM_APPLY_OFFSET}};
constexpr MenuEntry kLayoutItems[] = {{IDM_LAYOUT_DESKTOP}, {IDM_LAYOUT_HANDHELD}};
constexpr MenuEntry kVolumeItems[] = {{IDM_VOLUME_UP, "Up"}, {IDM_VOLUME_DOWN, "Down"}};

constexpr MenuEntry kFileMenu[] = {
    {IDM_OPEN_FILE, "Open File..."}, {IDM_OPEN_URL, "Open URL..."}, {0}, {IDM_ABOUT}, {IDM_EXIT}};
constexpr MenuEntry kListMenu[] = {{IDM_MODIFY_PLAYLIST, "Modify Playlist..."},
                                   {IDM_SAVE_PLAYLIST, "Save Playlist..."},
                                   {0},
                                   {IDM_ADD_FILE, "Add..."},
                                   {IDM_MOVE_SELECTED_UP},
                                   {IDM_MOVE_SELECTED_DOWN},
                                   {IDM_DELETE_SELECTED},
                                   SubMenu("Sort", kSortItems),
                                   {0},
                                   {IDM_DELETE_ALL}};
constexpr MenuEntry kPlayMenu[] = {{IDM_PLAY_PAUSE}, {IDM_MARK}, SubMenu("Other", kOtherItems), {0},
                                   SubMenu("Repeat", kRepeatItems), {IDM_SHUFFLE}};
constexpr MenuEntry kToolMenu[] = {{IDM_EFFECTS, "Effects..."},
                                   SubMenu("Lyrics Mode", kLyricsModeItems),
                                   SubMenu("Lyrics Adjust", kLyricsAdjustItems),
                                   {IDM_EDIT_LYRICS},
                                   {IDM_DOWNLOAD_LYRICS},
                                   {IDM_DOWNLOAD_ALL_LYRICS},
                                   {IDM_SHARE_LYRICS},
                                   {IDM_WRITE_LYRICS_TAGS},
                                   SubMenu("Volume", kVolumeItems),
                                   {0},
                                   {IDM_DISPLAY_OFF},
                                   {IDM_DESKTOP_LYRICS},
                                   {IDM_SLEEP_TIMER},
                                   SubMenu("Layout", kLayoutItems),
                                   {IDM_OPTIONS}};

// The popups of the window's second menu resource: the list's context menus (one row
// selected, several rows) and the lyrics-mode menu of the toolbar.
constexpr MenuEntry kListOneRowPopup[] = {
    {IDM_PLAY_SELECTED},    {IDM_DOWNLOAD_LYRICS},    {0},
    {IDM_ADD_FILE, "Add File..."}, {IDM_MOVE_SELECTED_UP}, {IDM_MOVE_SELECTED_DOWN},
    {IDM_DELETE_SELECTED},  {IDM_SORT_BY_NAME, "Sort by File name"}};
// The context menu for several selected rows. It has no single-row Play, and it offers the
// download for all rows instead of one.
constexpr MenuEntry kListRowsPopup[] = {{IDM_DOWNLOAD_ALL_LYRICS},
                                        {0},
                                        {IDM_ADD_FILE, "Add File..."},
                                        {IDM_MOVE_SELECTED_UP},
                                        {IDM_MOVE_SELECTED_DOWN},
                                        {IDM_DELETE_SELECTED},
                                        {IDM_SORT_BY_NAME, "Sort by File name"}};
constexpr MenuEntry kLyricsModePopup[] = {
    {IDM_SHOW_PLAYLIST}, {IDM_SHOW_LYRICS},  {IDM_SHOW_LYRICS_COMPARISON}, {IDM_SHOW_PLAYLIST_LYRICS},
    {IDM_SHOW_ALL},      {0},                {IDM_ONE_SENTENCE},           {IDM_MULTI_SENTENCE},
    {IDM_SCROLL_SENTENCE},
};
// The lyric panes' context menu.
constexpr MenuEntry kLyricsPanePopup[] = {{IDM_DOWNLOAD_LYRICS},  {IDM_EDIT_LYRICS},
                                          {IDM_SHARE_LYRICS},     SubMenu("Lyrics Mode", kLyricsModeItems),
                                          {0},                    {IDM_LYRICS_FORWARD},
                                          {IDM_LYRICS_BACKWARD},  {IDM_LYRICS_EARLIER},
                                          {IDM_LYRICS_LATER},     {IDM_SAVE_OFFSET},
                                          {IDM_APPLY_OFFSET}};
// BuildPopup switches on these indices and puts them into the popup's object name. Any index other
// than 2, 3 or 5 builds the lyrics-mode popup.
constexpr int kListOneRowPopupIndex = 2;
constexpr int kListRowsPopupIndex = 3;
constexpr int kLyricsModePopupIndex = 4;
constexpr int kLyricsPanePopupIndex = 5;

// Turns a condition into the 1/0 state the command table's check functions return for checkable
// rows.
int Checked(bool on) { return on ? 1 : 0; }

// The choices of one setting (repeat, show mode, sentence mode): radio marks.
constexpr int kRepeatCommands[3] = {IDM_REPEAT_NONE, IDM_REPEAT_ALL, IDM_REPEAT_ONE};
// OnInitMenuPopup passes these sets to GroupChoices, so only one of each set shows as chosen.
constexpr int kLayoutCommands[2] = {IDM_LAYOUT_DESKTOP, IDM_LAYOUT_HANDHELD};

// Menus are windows of their own: they take the device's text size explicitly, sub-menus too.
void SetMenuFont(QMenu* menu) {
    QFont font = QApplication::font();
    font.setPixelSize(ScaleY(12));
    menu->setFont(font);
    // findChildren searches recursively, so sub-menus nested more than one level deep also get the
    // font.
    for (QMenu* sub : menu->findChildren<QMenu*>()) sub->setFont(font);
}

// Keys typed into these widgets are left to the widget by FilterKey. An editable combo box counts
// as a text field; a plain drop-down does not.
bool IsTextField(const QWidget* w) {
    if (!w) return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    auto* combo = qobject_cast<const QComboBox*>(w);
    return combo && combo->isEditable();
}

// Every event listed here counts as user activity for the display's auto-off and is screened by
// the hold.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Everything from IsUserInput except the two key events: mouse, wheel, touch and context-menu
// input.
bool IsPointerInput(QEvent::Type type) {
    return IsUserInput(type) && type != QEvent::KeyPress && type != QEvent::KeyRelease;
}

}  // namespace

LyricsWindow::LyricsWindow() {
    // The device profile gives the starting size and dpi. ComputeLayout uses them until created is
    // set, and from then on it follows the window's own size.
    const ScreenProfile& p = GetScreenProfile();
    screenW = p.width;
    screenH = p.height;
    dpiX = p.dpiX;
    dpiY = p.dpiY;
    // The power object must exist before NoteActivity, which calls into it.
    UsePower(std::make_unique<Power>());
    NoteActivity();
    // Lines change on their tags: at the clock's due moment the position is checked.
    core.lyricsDue = [this] { UpdateTime(); };
    ComputeLayout();
    followRowTimer.setSingleShot(true);
    connect(&followRowTimer, &QTimer::timeout, this, [this] { ScrollToCurrentRowWhenIdle(); });
    // The filter is installed on the whole application so that input to any child widget passes
    // through eventFilter. The destructor removes it again.
    qApp->installEventFilter(this);
}

LyricsWindow::~LyricsWindow() {
    // The lookup is cancelled and lyricsDue is cleared before the clock stops, so no callback can
    // reach this window while it is being torn down.
    core.Lookup().Cancel();
    core.lyricsDue = nullptr;
    qApp->removeEventFilter(this);
    core.Clock().Stop();
    followRowTimer.stop();
    // The base's destructor still stops the track and repaints; nothing of this window may
    // paint by then.
    hide();
    panes.DeletePanes();
    // The pane pointers are nulled with the panes they pointed to, so later code that tests them
    // sees no pane.
    lyricsPane = comparisonPane = nullptr;
}

PlayerSettings* LyricsWindow::CreateSettings() {
    const ScreenProfile& p = GetScreenProfile();
    auto* s = new LyricsSettings(p.width, p.height);
    // The lambda reads power at call time, so after UsePower swaps in a new power object the
    // setting reaches the new one.
    s->setBacklightRequirement = [this](bool on) { power->SetBacklightRequirement(on); };
    return s;
}

SkinInfo* LyricsWindow::CreateSkin() {
    const ScreenProfile& p = GetScreenProfile();
    // The skin is sized for the device profile and drawn at the screen's device pixel ratio.
    return new PocketSkinInfo(p.width, p.height, p.dpiX, p.dpiY, devicePixelRatioF());
}

// Empty overrides: this window shows no tray icon and no player menu of the base class.
void LyricsWindow::ShowTrayIcon(bool) {}

void LyricsWindow::ShowMenu(const QPoint*) {}

// ---------------------------------------------------------------- creation and layout

bool LyricsWindow::Create(const std::wstring& commandLine, int) {
    WaitCursor wait;
    setWindowTitle(QString::fromWCharArray(GetString(IDS_PRODUCT_NAME)));
    // The desktop's screen saver and logind stand in for the device's power manager; a run on
    // its own (a screenshot, printed lyrics) stays off the bus.
    // Connecting to the buses waits for their daemons: after the first frame.
    if (!desktopPower && GetApp() && !GetApp()->standalone)
        AfterFirstPaint(this, [this] {
            // The check runs again inside the deferred call, so a second scheduling before the
            // first frame does not replace a power object already in use.
            if (desktopPower) return;
            desktopPower = std::make_unique<DBusDesktopPower>();
            UsePower(std::make_unique<Power>(desktopPower.get()));
        });
    // The children are built while created is still false, so their layout uses the profile's size
    // rather than a window that has not been sized yet.
    OnCreate();
    setAcceptDrops(true);
    created = true;
    ShowFirst();
    // With created now true, this full relayout uses the size the window actually got from
    // ShowFirst or the desktop.
    OnSize(0, width(), height());
    StartPlaylist(commandLine);
    return true;
}

void LyricsWindow::ShowFirst() {
    if (GetScreenProfile().followsWindow) {
        // On a desktop, the window manager decides the size, with a floor given by DeviceWindowAt.
        // Otherwise the window fills the profile's screen, less the bar height that ComputeLayout
        // adds back.
        const WindowSize smallest = DeviceWindowAt(96);
        setMinimumSize(smallest.width, smallest.height);
        PlaceOnDesktop();
    } else {
        setMinimumSize(ScaleX(240), ScaleY(240));
        resize(screenW, screenH - ScaleY(26));
        show();
    }
}

void LyricsWindow::OnCreate() {
    CreateMenuBar();
    CreateListView();
    CreateLyricsPanes();
    // The black cover hides the whole window while the display counts as off. It starts visible if
    // the power object already reports the display off.
    blackCover = new QWidget(this);
    blackCover->setObjectName(QStringLiteral("blackCover"));
    blackCover->setAutoFillBackground(true);
    QPalette black = blackCover->palette();
    black.setColor(QPalette::Window, Qt::black);
    blackCover->setPalette(black);
    blackCover->setVisible(!power->IsDisplayOn());
    // FocusMark asks for the rectangle to mark around the focused widget. That is the list's
    // geometry while the list is visible, the whole client area when the window itself has focus,
    // and an empty rectangle for anything else.
    focusMark = new FocusMark(*this, [this](QWidget* focused) {
        if (focused == listView) return listView->isVisible() ? listView->geometry() : QRect();
        return focused == this ? QRect(0, 0, clientWidth, clientHeight) : QRect();
    });
    focusMark->Follow(*listView);
    // The base's creation runs after the menu bar, list and panes exist, since it may lay out or
    // refer to them.
    MainWindow::OnCreate();
    RegisterButtons();
    // Timer 10 drives the display auto-off every 2.5 s, and timer 11 polls the display state every
    // 0.5 s. Both are handled in OnTimer.
    SetTimer(10, 2500);
    SetTimer(11, 500);
    listView->setFocus();
    // The list starts hidden; ApplyShowMode shows it in the modes that include it.
    listView->hide();
    // Reopens the desktop overlay if it was enabled when the settings were last saved.
    if (GetLyricsSettings()->desktopLyrics.enabled) ShowDesktopLyrics(true);
}

void LyricsWindow::ComputeLayout() {
    const int bar = ScaleY(26);
    if (created) {
        screenW = width();
        // After creation the window's size is what counts, and the bar's height is added back so
        // screenH means the same thing as the profile's height. For example, a 480×614 window with
        // a 26-px bar gives screenW 480 and screenH 640.
        screenH = height() + bar;
    }
    const PanelLayout p = ComputePanelLayout(screenW, screenH, dpiX, dpiY);
    windowWidth = clientWidth = p.clientWidth;
    windowHeight = clientHeight = p.clientHeight;
    displayWidth = p.displayWidth;
    displayHeight = p.displayHeight;
    buttonTop = p.buttonTop;
    statusTop = p.statusTop;
    statusHeight = p.statusHeight;
    titleTop = p.titleTop;
    titleWidth = p.titleWidth;
    titleHeight = p.titleHeight;
    seekTop = p.seekTop;
    seekWidth = p.seekWidth;
    streamTop = p.streamTop;
    streamWidth = p.streamWidth;
    streamHeight = p.streamHeight;
    volumeThumbWidth = p.volumeThumbWidth;
    // A mark of -1 is unset. Only set marks get their rectangles recomputed for the new layout.
    if (markA != -1) markARect = MarkRect(markA);
    if (markB != -1) markBRect = MarkRect(markB);
    // The bar sits directly under the client area, which is why the window is barHeight taller
    // than clientHeight.
    if (menuBar) menuBar->setGeometry(0, clientHeight, clientWidth, p.barHeight);
    if (blackCover) {
        blackCover->setGeometry(0, 0, clientWidth, clientHeight + p.barHeight);
        // Raised after every relayout so the cover stays above the bar and every child while the
        // display is off.
        blackCover->raise();
    }
}

ContentArea LyricsWindow::GetContentArea() const { return ComputeContentArea(screenW, screenH, dpiX, dpiY); }

bool LyricsWindow::LoadSkin() {
    ComputeLayout();
    MainWindow::LoadSkin();
    buttonCount = 7;
    const PanelLayout p = ComputePanelLayout(screenW, screenH, dpiX, dpiY);
    // The volume slider gets a place only when the skin has both its slider and track images.
    // Otherwise its rectangle is zero, so nothing is drawn or hit there.
    if (skin && skin->GetImageList(kSkinVolumeSlider) && skin->GetImageList(kSkinVolumeTrack)) {
        volumeLeft = p.volumeLeft;
        volumeTop = p.volumeTop;
        volumeWidth = p.volumeWidth;
        volumeHeight = p.volumeHeight;
    } else {
        volumeLeft = volumeTop = volumeWidth = volumeHeight = 0;
    }
    // The lyrics and the title draw in the desktop's own font, which has the glyphs of any
    // script, at the device's text size.
    textFont = QApplication::font();
    textFont.setPixelSize(ScaleY(12));
    // The skin always comes from CreateSkin, which makes a PocketSkinInfo, so the downcast holds.
    auto* pocket = static_cast<PocketSkinInfo*>(skin.get());
    if (listView && pocket) {
        const int mode = GetLyricsSettings()->showMode;
        // Modes 0, 1 and 4 are the ones that include the list (see the command table). A skin
        // without the list flag hides the list in those modes.
        if ((mode == 0 || mode == 1 || mode == 4) && !pocket->GetPlaylistFlag()) listView->hide();
        QPalette palette = listView->palette();
        const QColor back = ColorFromRef(pocket->GetPocketColor(kPlaylistBackColor));
        const QColor text = ColorFromRef(pocket->GetPocketColor(kPlaylistTextColor));
        palette.setColor(QPalette::Base, back);
        palette.setColor(QPalette::Window, back);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::WindowText, text);
        listView->setPalette(palette);
        listView->setFont(textFont);
    }
    return true;
}

void LyricsWindow::OnSize(int type, int, int) {
    // Type 1, and any size change before creation, only reach the base. Otherwise the skin is
    // reloaded at the new layout and the show mode is applied again, so every child follows the
    // new size.
    if (type == 1 || !created) {
        MainWindow::OnSize(type, width(), height());
        return;
    }
    FollowWindowSize();
    UnloadSkin();
    LoadSkin();
    ApplyShowMode();
    update();
}

void LyricsWindow::resizeEvent(QResizeEvent* e) {
    MainWindow::resizeEvent(e);
    // Also when the size changed without a resize of its own (a window manager maximising the
    // window as it is mapped): the layout always follows the size the window has now.
    const bool laidOut = width() == screenW && height() == screenH - ScaleY(26);
    if (created && (e->size() != e->oldSize() || !laidOut)) OnSize(0, width(), height());
}

void LyricsWindow::ApplyShowMode() {
    if (!listView) return;
    LyricsSettings* s = GetLyricsSettings();
    // ComputeShowMode returns a rectangle and visibility for each child in the chosen mode, scaled
    // to the current content area.
    const ShowModeLayout m = ComputeShowMode(s->showMode, GetContentArea());
    auto* pocket = static_cast<PocketSkinInfo*>(skin.get());
    // A skin without the list keeps it hidden in every mode.
    const bool listAllowed = !pocket || pocket->GetPlaylistFlag();
    auto place = [](QWidget* w, const ChildRect& r, bool allowed) {
        if (r.visible && allowed) {
            w->setGeometry(r.x, r.y, r.width, r.height);
            w->show();
        } else {
            w->hide();
        }
    };
    place(listView, m.listView, listAllowed);
    place(lyricsPane, m.lyricsPane, true);
    panes.FollowClickSetting();
    place(comparisonPane, m.comparisonPane, true);
    // A negative paneHeight means the mode sets no pane height, and the panes keep their previous
    // scroll geometry.
    if (m.paneHeight >= 0) {
        panes.paneHeight = m.paneHeight;
        panes.scrollBase = m.scrollBase;
        follower.Relocate();
    }
    listView->setFocus();
}

// ---------------------------------------------------------------- menu bar and toolbar

void LyricsWindow::CreateMenuBar() {
    menuBar = new QWidget(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(menuBar);
    row->setSpacing(0);
    menus = new QMenuBar(menuBar);
    menus->setNativeMenuBar(false);
    menus->setObjectName(QStringLiteral("menus"));
    // popupId is handed to OnInitMenuPopup; it is 0 for the File and List menus.
    struct Top {
        const char* title;
        const MenuEntry* items;
        int count;
        int popupId;
    };
    const Top tops[] = {{"File", kFileMenu, int(std::size(kFileMenu)), 0},
                        {"List", kListMenu, int(std::size(kListMenu)), 0},
                        {"Play", kPlayMenu, int(std::size(kPlayMenu)), kPlayPopupId},
                        {"Tool", kToolMenu, int(std::size(kToolMenu)), kToolPopupId}};
    for (const Top& top : tops) {
        QMenu* menu = menus->addMenu(QString::fromLatin1(top.title));
        menu->setObjectName(QString::fromLatin1(top.title));
        FillMenu(menu, top.items, top.count, CommandText);
        ShowKeys(menu);
        const int popupId = top.popupId;
        // Opening any top menu releases the device buttons and refreshes check marks through
        // OnInitMenuPopup.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, popupId] { OnInitMenuPopup(menu, popupId); });
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // The buttons come back as soon as the menu closes (the key that would otherwise
            // carry them back might never come).
            menuOpen = 0;
            RegisterButtons();
        });
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            // Actions with no command number, such as sub-menu titles, do nothing. Commands from
            // the bar go through PostCommand, while TrackPopup calls OnCommand directly once exec
            // returns.
            if (int id = action->data().toInt()) PostCommand(this, id);
        });
    }
    row->addWidget(menus, 1, Qt::AlignVCenter);

    // The toolbar: five cells of the generated strip (their images are made at the layout's
    // scale by ScaleMenuBar).
    static const int kToolCommands[5] = {IDM_ADD_FILE, IDM_MOVE_SELECTED_UP, IDM_MOVE_SELECTED_DOWN,
                                         IDM_DELETE_SELECTED, IDM_LYRICS_MODE_MENU};
    static const char* const kToolNames[5] = {"Add File...", "Move Up", "Move Down", "Delete", "Lyrics Mode"};
    // The key a button's tip names: its own command's, or for the mode menu the key that steps
    // through the modes.
    static const int kToolKeyCommands[5] = {IDM_ADD_FILE, IDM_MOVE_SELECTED_UP, IDM_MOVE_SELECTED_DOWN,
                                            IDM_DELETE_SELECTED, IDM_LYRICS_MODE};
    for (int i = 0; i < 5; ++i) {
        auto* button = new QToolButton(menuBar);
        // The button's object name is its command number.
        button->setObjectName(QString::number(kToolCommands[i]));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        QString tip = QString::fromLatin1(kToolNames[i]);
        // The tip adds the key from KeyText when one exists. The mode-menu button names the key of
        // IDM_LYRICS_MODE instead, since the menu itself has no key.
        if (const QString key = KeyText(kToolKeyCommands[i]); !key.isEmpty())
            tip += kToolKeyCommands[i] == kToolCommands[i] ? QStringLiteral(" (%1)").arg(key)
                                                           : QStringLiteral(" (%1 steps through it)").arg(key);
        button->setToolTip(tip);
        const int id = kToolCommands[i];
        connect(button, &QToolButton::clicked, this, [this, id] { PostCommand(this, id); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        toolButtons.push_back(button);
    }
    // ScaleMenuBar sizes the bar's contents first. ComputeLayout then gives the bar its geometry,
    // now that menuBar exists.
    ScaleMenuBar();
    ComputeLayout();
}

void LyricsWindow::ScaleMenuBar() {
    if (!menuBar) return;
    menuBar->layout()->setContentsMargins(0, 0, ScaleX(2), 0);
    // The bar's texts follow the device screen's resolution, not the desktop's.
    QFont barFont = QApplication::font();
    barFont.setPixelSize(ScaleY(12));
    menus->setFont(barFont);
    // Item padding scales with the device resolution, like the font, so the bar keeps its
    // proportions at any dpi.
    menus->setStyleSheet(QStringLiteral("QMenuBar { background: transparent; spacing: 0px; padding: 0px; } QMenuBar::item { padding: %1px %2px; }")
                             .arg(ScaleY(2))
                             .arg(ScaleX(3)));
    for (QAction* top : menus->actions())
        if (QMenu* menu = top->menu()) SetMenuFont(menu);
    const int icon = ScaleX(kToolbarImageSize);
    for (size_t i = 0; i < toolButtons.size(); ++i) {
        QToolButton* button = toolButtons[i];
        button->setFixedSize(ScaleX(20), ScaleY(22));
        const QPixmap image =
            ResourceCellPixmap(kToolbarImages, kToolbarImageSize, static_cast<int>(i), icon, devicePixelRatioF());
        if (image.isNull()) continue;
        button->setIcon(QIcon(image));
        button->setIconSize(QSize(icon, icon));
    }
}

// The caller owns the returned menu; TrackPopup deletes it once exec returns.
QMenu* LyricsWindow::BuildPopup(int popup) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("107.%1").arg(popup));
    switch (popup) {
    case kListOneRowPopupIndex: FillMenu(menu, kListOneRowPopup, CommandText); break;
    case kListRowsPopupIndex: FillMenu(menu, kListRowsPopup, CommandText); break;
    case kLyricsPanePopupIndex: FillMenu(menu, kLyricsPanePopup, CommandText); break;
    default: FillMenu(menu, kLyricsModePopup, CommandText); break;
    }
    SetMenuFont(menu);
    ShowKeys(menu);
    return menu;
}

void LyricsWindow::ShowKeys(QMenu* menu) {
    for (QAction* action : menu->findChildren<QAction*>()) {
        const int id = action->data().toInt();
        // The tab check keeps this idempotent: a menu passed through ShowKeys twice does not get
        // its key appended twice.
        if (!id || action->text().contains(QLatin1Char('\t'))) continue;
        // After a tab the menu draws it in its column of keys.
        const QString key = KeyText(id);
        if (!key.isEmpty()) action->setText(action->text() + QLatin1Char('\t') + key);
    }
}

void LyricsWindow::OnInitMenuPopup(QMenu* menu, int popupId) {
    // While any menu is open the device buttons are released and menuOpen is set. aboutToHide or
    // TrackPopup register them again.
    UnregisterButtons();
    menuOpen = 1;
    (void)popupId;  // every popup takes its check marks from the command table
    SetCheckMarks(menu, [this](int id) { return CommandState(id); }, false);
    GroupChoices(menu, kRepeatCommands);
    GroupChoices(menu, kShowModeCommands);
    GroupChoices(menu, kSentenceModeCommands);
    GroupChoices(menu, kLayoutCommands);
}

void LyricsWindow::ShowLyricsModeMenu() {
    // Only one popup runs at a time. popupMenu stays set throughout exec, so a second request
    // while it is open returns here.
    if (popupMenu) return;
    popupMenu = BuildPopup(kLyricsModePopupIndex);
    OnInitMenuPopup(popupMenu, 0);
    const QSize size = popupMenu->sizeHint();
    // Bottom-right corner of the window, above the bar.
    const QPoint corner(screenW - ScaleX(9), clientHeight);
    // The menu's size is subtracted so that its bottom-right corner lands at the corner. For
    // example, with screenW 480, ScaleX(9) of 9, clientHeight 560 and a 150×200 menu, the top-left
    // is at (321, 360) in window coordinates.
    TrackPopup(mapToGlobal(corner - QPoint(size.width(), size.height())));
}

void LyricsWindow::ShowLyricsPaneMenu(const QPoint& globalPoint) {
    // Pane menus are refused while hold is on.
    if (popupMenu || holdOn) return;
    popupMenu = BuildPopup(kLyricsPanePopupIndex);
    OnInitMenuPopup(popupMenu, 0);
    TrackPopup(globalPoint);
}

void LyricsWindow::TrackPopup(const QPoint& globalPoint) {
    // exec blocks until an item is chosen or the menu is dismissed; a dismissal yields null and so
    // id 0.
    QAction* chosen = popupMenu->exec(globalPoint);
    const int id = chosen ? chosen->data().toInt() : 0;
    delete popupMenu;
    popupMenu = nullptr;
    menuOpen = 0;
    RegisterButtons();
    // The chosen command runs only after the menu is deleted and the buttons are registered again.
    if (id) OnCommand(id);
}

// ---------------------------------------------------------------- commands

// The lyrics window's own commands; the player's (MainWindow::Commands) come after them.
const CommandTable<LyricsWindow>& LyricsWindow::Commands() {
    using W = LyricsWindow;
    using K = KeyStroke;
    // Built once and shared by every window. Each row gives a command id, its text, its action, an
    // optional check function and an optional key. Rows with a check function show a mark in
    // menus.
    static const CommandTable<LyricsWindow> table = {
        {IDM_SHOW_PLAYLIST, "Show Playlist", [](W& w) { w.SetShowMode(0); },
         [](const W& w) { return Checked(w.GetLyricsSettings()->showMode == 0); }},
        {IDM_SHOW_PLAYLIST_LYRICS, "Show Playlist and Lyrics", [](W& w) { w.SetShowMode(1); },
         [](const W& w) { return Checked(w.GetLyricsSettings()->showMode == 1); }},
        {IDM_SHOW_LYRICS, "Show Lyrics", [](W& w) { w.SetShowMode(2); },
         [](const W& w) { return Checked(w.GetLyricsSettings()->showMode == 2); }},
        {IDM_SHOW_LYRICS_COMPARISON, "Show Lyrics and Comparison", [](W& w) { w.SetShowMode(3); },
         [](const W& w) { return Checked(w.GetLyricsSettings()->showMode == 3); }},
        {IDM_SHOW_ALL, "All", [](W& w) { w.SetShowMode(4); },
         [](const W& w) { return Checked(w.GetLyricsSettings()->showMode == 4); }},
        {IDM_ONE_SENTENCE, "One Sentence", [](W& w) { w.GetLyricsSettings()->sentenceMode = 0; },
         [](const W& w) { return Checked(w.GetLyricsSettings()->sentenceMode == 0); }},
        {IDM_SCROLL_SENTENCE, "Scroll Sentence", [](W& w) { w.GetLyricsSettings()->sentenceMode = 1; },
         [](const W& w) { return Checked(w.GetLyricsSettings()->sentenceMode == 1); }},
        {IDM_MULTI_SENTENCE, "Multi-Sentence", [](W& w) { w.GetLyricsSettings()->sentenceMode = 2; },
         [](const W& w) { return Checked(w.GetLyricsSettings()->sentenceMode == 2); }},
        {IDM_LYRICS_MODE, "Lyrics Mode",
         [](W& w) {
             // Steps to the next show mode and then announces it, since the key that triggers it
             // gives no other visible feedback.
             w.SetShowMode(NextShowMode(w.GetLyricsSettings()->showMode));
             w.ShowModeNotice();
         },
         nullptr, {},
         K{Qt::Key_F, true}},
        {IDM_LYRICS_MODE_MENU, "Lyrics Mode menu", [](W& w) { w.ShowLyricsModeMenu(); }},
        {IDM_LYRICS_FORWARD, "Forward 0.5s", [](W& w) { w.ShiftSongLyrics(-0.5); }},
        {IDM_LYRICS_BACKWARD, "Backward 0.5s", [](W& w) { w.ShiftSongLyrics(0.5); }},
        {IDM_LYRICS_EARLIER, "Forward 0.1s", [](W& w) { w.ShiftSongLyrics(-0.1); }, nullptr, {},
         K{Qt::Key_Left, false, true}},
        {IDM_LYRICS_LATER, "Backward 0.1s", [](W& w) { w.ShiftSongLyrics(0.1); }, nullptr, {},
         K{Qt::Key_Right, false, true}},
        {IDM_SAVE_OFFSET, "Save Offset", [](W& w) { w.CmdKeepOffset(false); }},
        {IDM_APPLY_OFFSET, "Apply Offset to Times", [](W& w) { w.CmdKeepOffset(true); }},
        {IDM_EDIT_LYRICS, "Edit Lyrics...", [](W& w) { w.lyricsSide.EditLyrics(); }},
        {IDM_SHARE_LYRICS, "Share Lyrics...", [](W& w) { w.CmdShareLyrics(); }},
        {IDM_WRITE_LYRICS_TAGS, "Write Lyrics into the Song", [](W& w) { w.CmdWriteLyricsIntoSong(); }},
        {IDM_DOWNLOAD_ALL_LYRICS, "Download Lyrics for All...", [](W& w) { w.CmdDownloadAllLyrics(); }},
        {IDM_MARK, "Mark", [](W& w) { w.CmdMark(); }},
        {IDM_DESKTOP_LYRICS, "Desktop Lyrics",
         [](W& w) { w.ShowDesktopLyrics(!w.lyricsSide.DesktopLyricsShown()); },
         [](const W& w) { return Checked(w.lyricsSide.DesktopLyricsShown()); }, {}, K{Qt::Key_D, true}},
        {IDM_DISPLAY_OFF, "Display OFF",
         [](W& w) {
             w.ToggleDisplay();
             // Runs the display poll at once, so displayOn and the screen follow the toggle
             // without waiting up to 500 ms for the next tick.
             w.OnTimer(11);
         }},
        {IDM_HOLD, "Hold on/off", [](W& w) { w.CmdHold(); }},
        {IDM_HOLD_DISPLAY, "Hold & Display on/off", [](W& w) { w.CmdHoldDisplay(); }},
        {IDM_PLAY_STOP, "Play/Stop", [](W& w) { w.CmdPlayStop(); }},
        {IDM_PLAY_SELECTED, "Play", [](W& w) { w.CmdPlaySelected(); }},
        {IDM_MOVE_SELECTED_UP, "Up", [](W& w) { w.CmdMoveSelectedUp(); }},
        {IDM_MOVE_SELECTED_DOWN, "Down", [](W& w) { w.CmdMoveSelectedDown(); }},
        {IDM_DELETE_SELECTED, "Delete", [](W& w) { w.CmdDeleteSelected(); }},
        {IDM_DELETE_ALL, "Delete All", [](W& w) { w.CmdDeleteAll(); }},
        {IDM_SORT_BY_NAME, "By File name", [](W& w) { w.CmdSort(IDM_SORT_BY_NAME); }},
        {IDM_SORT_BY_PATH, "By File path", [](W& w) { w.CmdSort(IDM_SORT_BY_PATH); }},
        {IDM_LAYOUT_DESKTOP, "Desktop", [](W& w) { w.ChooseLayout(kDesktopLayout); },
         [](const W& w) { return Checked(w.GetLyricsSettings()->layout == kDesktopLayout); }},
        {IDM_LAYOUT_HANDHELD, "Handheld", [](W& w) { w.ChooseLayout(kHandheldLayout); },
         [](const W& w) { return Checked(w.GetLyricsSettings()->layout == kHandheldLayout); }},
        {IDM_SHELL_OK, "OK", [](W& w) { QMetaObject::invokeMethod(&w, "close", Qt::QueuedConnection); }},
    };
    return table;
}

const char* LyricsWindow::CommandText(int id) {
    const CommandRow<LyricsWindow>* row = FindCommand(Commands(), id);
    // Ids missing from this table fall back to the player's table in MainWindow.
    return row ? row->text : MainWindow::CommandText(id);
}

int LyricsWindow::CommandState(int id) const {
    const CommandRow<LyricsWindow>* row = FindCommand(Commands(), id);
    if (!row) return MainWindow::CommandState(id);
    // Rows without a check function report kNotCheckable, so menus leave them without a mark.
    return row->checked ? row->checked(*this) : kNotCheckable;
}

const std::vector<Accelerator>& LyricsWindow::GetAccelerators() {
    // The accelerator list is filled on first use from both tables and then reused. Only the
    // lyrics window's rows pass an alt flag.
    if (accelerators.empty()) {
        for (const CommandRow<LyricsWindow>& row : Commands())
            if (row.lyricsKey.key)
                accelerators.push_back({row.lyricsKey.key, row.lyricsKey.ctrl, row.id, false, row.lyricsKey.alt});
        for (const CommandRow<MainWindow>& row : MainWindow::Commands())
            if (row.lyricsKey.key) accelerators.push_back({row.lyricsKey.key, row.lyricsKey.ctrl, row.id});
    }
    return accelerators;
}

int LyricsWindow::OnCommand(int id) {
    // Every command, from a key, a menu or a button, counts as activity for the display's
    // auto-off.
    NoteActivity();
    if (const CommandRow<LyricsWindow>* row = FindCommand(Commands(), id)) {
        row->run(*this);
        return 0;
    }
    return MainWindow::OnCommand(id);
}

void LyricsWindow::ChooseLayout(int layout) {
    LyricsSettings* s = GetLyricsSettings();
    // Choosing the layout already in use does nothing, and no notice is shown.
    if (s->layout == layout) return;
    s->layout = layout;
    // The new layout is stored in the settings even when saving fails. The window itself only
    // changes at the next start, as the notices say.
    if (!SaveLayout(layout)) {
        ShowNotice(QStringLiteral("The layout could not be kept in the settings"), 5000);
        return;
    }
    ShowNotice(layout == kDesktopLayout ? QStringLiteral("The desktop layout opens at the next start")
                                        : QStringLiteral("The handheld layout opens at the next start"),
               5000);
}

void LyricsWindow::SetShowMode(int mode) {
    GetLyricsSettings()->showMode = mode;
    ApplyShowMode();
}

void LyricsWindow::CmdOpenFile() {
    // List repaints are held off while the base adds files, so a large addition does not repaint
    // once per row.
    listView->setUpdatesEnabled(false);
    MainWindow::CmdOpenFile();
    listView->setUpdatesEnabled(true);
}

void LyricsWindow::CmdAddFile() {
    listView->setUpdatesEnabled(false);
    MainWindow::CmdAddFile();
    listView->setUpdatesEnabled(true);
}

void LyricsWindow::CmdModifyPlaylist() {
    activateWindow();
    MainWindow::CmdModifyPlaylist();
    // The list widget's rows are brought back in line with a playlist the dialog may have changed.
    SyncListRows();
}

void LyricsWindow::CmdEffects() {
    activateWindow();
    MainWindow::CmdEffects();
}

void LyricsWindow::CmdOptions() {
    // Options cannot open under hold. The device buttons are released while the dialog is open and
    // registered again after it closes.
    if (holdOn) return;
    activateWindow();
    UnregisterButtons();
    lyricsSide.OptionsOpening();
    MainWindow::CmdOptions();
    RegisterButtons();
}

void LyricsWindow::ApplyOptions() {
    MainWindow::ApplyOptions();
    lyricsSide.OptionsApplied();
    ApplyShowMode();
}

void LyricsWindow::CmdDownloadLyrics() { lyricsSide.DownloadLyrics(); }

// ---------------------------------------------------------------- timers, activation, close

void LyricsWindow::OnTimer(int id) {
    // Taken before the base handles the timer, so case 8 can tell that the sleep timer ended
    // during this very tick.
    const bool sleeping = settings->sleepElapsed != -1;
    MainWindow::OnTimer(id);
    switch (id) {
    case 2: power->SetPlaying(engine->GetState() == kPlaying); break;
    case 8:
        // When the sleep timer has just run out without powering off, the playlist and settings
        // are saved anyway.
        if (sleeping && settings->sleepElapsed == -1 && !settings->sleepPowerOff) SaveSession();
        break;
    case 10: {
        const LyricsSettings* s = GetLyricsSettings();
        AutoOffRule rule;
        rule.autoOffSeconds = s->dispAutoOff;
        rule.onlyOnBattery = s->dispEnableBattery != 0;
        rule.windowActive = active != 0;
        rule.playing = engine->GetState() == kPlaying;
        // The latest input time is handed to the power object first. Its possibly updated tick is
        // then read back, so both keep the same last activity.
        power->NoteActivity(lastInputTick);
        power->OnAutoOffTimer(rule, Now());
        lastInputTick = power->GetLastInputTick();
        break;
    }
    case 11:
        // The display came back: repaint what was not painted while it was off.
        if (power->OnDisplayPollTimer()) update();
        displayOn = power->IsDisplayOn() ? 1 : 0;
        break;
    case 12:
        // Timer 12 fires only once: it ends the hold notice and redraws the title with the normal
        // text.
        KillTimer(12);
        holdNoticeShown = 0;
        InvalidateTitle();
        break;
    default:
        break;
    }
}

void LyricsWindow::OnActivate(int state, int, intptr_t) {
    active = state != 0;
    // Gaining focus always takes the device buttons back. Losing it releases them only when
    // releaseKeyMap is 1 and hold is off.
    if (active) RegisterButtons();
    else if (GetLyricsSettings()->releaseKeyMap == 1 && !holdOn) UnregisterButtons();
}

void LyricsWindow::OnClose() {
    // Timers, smooth scrolling and the lyrics clock stop before the base closes, so none of them
    // fires into a closing window. The desktop overlay goes last.
    KillTimer(10);
    KillTimer(11);
    KillTimer(12);
    panes.StopSmoothScroll();
    core.Clock().Stop();
    UnregisterButtons();
    MainWindow::OnClose();
    lyricsSide.CloseDesktopLyrics();
}

void LyricsWindow::ToggleDisplay() { power->ToggleDisplay(); }

void LyricsWindow::DisplayOn() { power->DisplayOn(); }

void LyricsWindow::DisplayOff() { power->DisplayOff(); }

void LyricsWindow::DisplayOnByUser() {
    DisplayOn();
    update();
}

// Milliseconds from GetTickCount in 32 bits. The count wraps around, so tick comparisons rely on
// unsigned subtraction.
uint32_t LyricsWindow::Now() { return GetTickCount(); }

void LyricsWindow::NoteActivity() {
    lastInputTick = Now();
    power->NoteActivity(lastInputTick);
}

void LyricsWindow::UsePower(std::unique_ptr<Power> replacement) {
    power = std::move(replacement);
    // The listener and current state are moved onto each new power object. settings and engine may
    // still be null during the constructor, hence the checks.
    power->SetDisplayListener([this](bool on) { OnDisplayPower(on); });
    displayOn = power->IsDisplayOn() ? 1 : 0;
    if (settings) power->SetBacklightRequirement(GetLyricsSettings()->alwaysTurnOnBacklight != 0);
    if (engine) power->SetPlaying(engine->GetState() == kPlaying);
}

void LyricsWindow::OnDisplayPower(bool on) {
    displayOn = on ? 1 : 0;
    if (blackCover) {
        // The cover is raised when the display goes off, so that it lies above every child that
        // has been raised since.
        blackCover->setVisible(!on);
        if (!on) blackCover->raise();
    }
    if (on) update();
    // Smooth scrolling restarts on every display change, on or off.
    panes.StartSmoothScroll();
}

void LyricsWindow::SaveSession() {
    if (settings->saveDefPlayList) SavePlaylist(GetDefaultPlaylistPath());
    SaveSettings();
    // Saving releases the backlight as at a close; the player runs on.
    power->SetBacklightRequirement(GetLyricsSettings()->alwaysTurnOnBacklight != 0);
}

void LyricsWindow::PowerOff() {
    SaveSession();
    // "Quit" is the desktop layout's choice; this layout has no quit to give, so it only stops
    // rather than suspending a computer the user never asked to suspend.
    if (settings->sleepPowerOff == kSleepQuits) return;
    power->SwitchOff();
}

// ---------------------------------------------------------------- drawing of the frame

void LyricsWindow::DrawBackground(QPainter& dc) {
    // Light gray under everything, so that a background smaller than the window leaves no
    // undrawn strip.
    dc.fillRect(0, 0, clientWidth, clientHeight, QColor(192, 192, 192));
    const QImage* background = skin ? skin->GetBackground() : nullptr;
    if (background) {
        // In 96-dpi pixels (a built-in background may be drawn at a larger scale).
        const QSize base = background->deviceIndependentSize().toSize();
        const double scale = background->devicePixelRatio();
        const int width = ScaleWith(base.width(), dpiX);
        const int height = ScaleWith(base.height(), dpiY);
        dc.setRenderHint(QPainter::SmoothPixmapTransform);
        // A background at least as wide as the window, or narrower than 3 px and so too small to
        // split into thirds, is drawn whole at its scaled size.
        if (width >= clientWidth || base.width() < 3) {
            dc.drawImage(QRect(0, 0, width, height), *background);
        } else {
            // A window wider than the picture: its outer thirds keep their shape at the edges
            // and the middle third stretches between them, so the panel spans the window.
            const int side = base.width() / 3;
            const int sideWidth = ScaleWith(side, dpiX);
            const int middle = base.width() - 2 * side;
            auto part = [&](int left, int w) { return QRectF(left * scale, 0, w * scale, background->height()); };
            dc.drawImage(QRect(0, 0, sideWidth, height), *background, part(0, side));
            dc.drawImage(QRect(sideWidth, 0, clientWidth - 2 * sideWidth, height), *background, part(side, middle));
            dc.drawImage(QRect(clientWidth - sideWidth, 0, sideWidth, height), *background,
                         part(side + middle, side));
        }
    }
    if (skin && skin->GetDisplayFlag()) DrawDisplayPanel(dc);
}

void LyricsWindow::DrawTitle(QPainter& dc) {
    // The title starts after three scaled gaps from the left edge and uses the layout's title row.
    const QRect r(ScaleX(10) + ScaleX(9) + ScaleX(5), titleTop, titleWidth, titleHeight);
    if (!holdNoticeShown) {
        // Without the hold notice, a pending notice takes the title's place unless the volume
        // display is showing; otherwise the player's normal title is drawn.
        if (!volumeDisplay && DrawNotice(dc, r)) return;
        MainWindow::DrawTitle(dc);
        return;
    }
    dc.save();
    dc.setClipRect(r, Qt::IntersectClip);
    dc.setFont(textFont);
    dc.setPen(ColorFromRef(skin ? skin->GetColor(kTitleColor) : 0));
    dc.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QString::fromWCharArray(GetString(holdOn ? 40093 : 40095)));
    dc.restore();
}

void LyricsWindow::OnPaint(QPainter& dc, const QRect& paintRect) {
    MainWindow::OnPaint(dc, paintRect);
    // Marks are drawn after the base so they sit on top of the seek bar it paints.
    DrawMarks(dc, paintRect);
}

// ---------------------------------------------------------------- input

bool LyricsWindow::IsOwnWidget(QObject* object) const {
    auto* w = qobject_cast<QWidget*>(object);
    // True only for widgets inside this top-level window. Dialogs and the desktop overlay are
    // separate windows, so the filter leaves their input alone.
    return w && w->window() == this;
}

bool LyricsWindow::event(QEvent* e) {
    switch (static_cast<int>(e->type())) {
    case kHotKeyEvent: {
        auto* m = static_cast<WindowMessageEvent*>(e);
        // lParam is split into its low and high 16 bits. For example, 0x00410002 gives 2 and 0x41.
        OnHotKey(static_cast<int>(m->wParam), static_cast<int>(m->lParam & 0xFFFF),
                 static_cast<int>((m->lParam >> 16) & 0xFFFF));
        return true;
    }
    case QEvent::WindowActivate: OnActivate(1, 0, 0); break;
    case QEvent::WindowDeactivate: OnActivate(0, 0, 0); break;
    default: break;
    }
    return MainWindow::event(e);
}

bool LyricsWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Non-input events, and input aimed at other windows, go straight to the base filter.
    if (!IsUserInput(type) || !IsOwnWidget(watched)) return MainWindow::eventFilter(watched, event);
    NoteActivity();
    if (listView && IsPointerInput(type) &&
        (watched == listView->viewport() || watched == listView->verticalScrollBar()))
        listInputTick = lastInputTick;
    if (blackCover && watched == blackCover) {
        // The dark screen takes a press only to light up again, also under hold.
        if (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) DisplayOnByUser();
        // Every pointer event on the dark cover is swallowed, while key events pass on to the
        // checks below.
        if (IsPointerInput(type)) return true;
    }
    // Hold blocks all pointer input, but keys still reach FilterKey, where registered buttons and
    // accelerators keep working.
    if (holdOn && IsPointerInput(type)) return true;
    if (type == QEvent::KeyPress && FilterKey(watched, static_cast<QKeyEvent*>(event))) return true;
    if (listView && (watched == listView || watched == listView->viewport())) return FilterListEvent(watched, event);
    return false;
}

bool LyricsWindow::FilterKey(QObject* watched, QKeyEvent* key) {
    // A key travels up from the focus widget; it is looked at once, where it starts.
    QWidget* focus = QApplication::focusWidget();
    // The application filter sees a key again at each ancestor it travels up to. Only the copy
    // aimed at the focus widget, or at the window when nothing has focus, is handled.
    if (watched != (focus ? static_cast<QObject*>(focus) : static_cast<QObject*>(this))) return false;
    // Text fields, modal dialogs and open popups keep their keys to themselves.
    if (IsTextField(focus) || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    DeviceKey device;
    if (DeviceKeyFromEvent(*key, device)) {
        for (const auto& [modifiers, keyCode] : registeredKeys) {
            if (modifiers != device.modifiers || keyCode != device.keyCode) continue;
            // A held button acts once.
            if (!key->isAutoRepeat()) PostHotKey(device.modifiers, device.keyCode);
            return true;
        }
    }
    // A focused lyric pane's own keys (its lines), before the window's.
    if (!holdOn && (focus == lyricsPane || focus == comparisonPane) && focus &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && panes.LyricsPaneKey(key->key()))
        return true;
    // Accelerators work even under hold; the plain desktop keys below do not.
    if (TranslateAccelerator(key->key(), key->modifiers())) return true;
    return !holdOn && TranslateDesktopKey(key->key(), key->modifiers());
}

// The desktop keys of the command table (the lyrics window's rows, then the player's).
bool LyricsWindow::TranslateDesktopKey(int key, Qt::KeyboardModifiers modifiers) {
    // Desktop keys act only when pressed without any modifier, Shift included.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier)) return false;
    const bool playing = engine->GetState() == kPlaying;
    int command = DesktopKeyCommand(Commands(), key, playing);
    if (!command) command = DesktopKeyCommand(MainWindow::Commands(), key, playing);
    // A negative result claims the key without running a command, so the key is consumed and
    // nothing happens.
    if (command > 0) OnCommand(command);
    return command != 0;
}

}  // namespace vl
