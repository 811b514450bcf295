/*
 * Runs the player panel's life and input. The constructor scales the layout, then Create and
 * OnCreate build the settings, skin and timers before the window is shown, and Qt events are
 * mapped onto the Win32-style On* handlers. Timers are QBasicTimers held in a table indexed by ids
 * 1 to 16, and OnTimer dispatches each id to its duty. Engine notifications pass state to
 * PlayerActions and redraw only the parts of the panel they touch. OnClose runs once: it saves
 * through the actions, stops timers 1-8 and ends the event loop, and the destructor then tears
 * down the core's pieces.
 */
#include "ui/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <cstdlib>

#include "engine/player_engine.h"
#include "platform/qt/app_icon.h"
#include "platform/qt/wait_cursor.h"
#include "platform/screen_profile.h"
#include "platform/wave_out.h"
#include "settings/player_settings.h"
#include "settings/qt/playlist_dialog.h"
#include "ui/commands.h"
#include "ui/qt/skin_info.h"
#include "ui/string_table.h"

namespace vl {

MainWindow::MainWindow() {
    // OnPaint covers the whole client area, so Qt is told not to erase the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);

    // Layout in base pixels at 96 dpi, scaled once.
    auto SX = [](int n) { return ScaleX(n); };
    auto SY = [](int n) { return ScaleY(n); };
    // The client grows with the layout on a denser screen (238 x 80 at 96 dpi).
    clientWidth = SX(238);
    // Each piece is scaled on its own and then summed. At 96 dpi, statusTop is 20+10=30, seekTop
    // is 44, titleWidth is 228-10-10-9=199, and the volume slider runs from 182 to 233, inside the
    // 238-pixel client.
    clientHeight = SY(80);
    displayWidth = SX(228);
    displayHeight = SX(48);
    buttonTop = SY(57);
    statusTop = SY(20) + 2 * SY(5);
    statusHeight = SY(14);
    titleTop = SY(20) + SY(5);
    titleWidth = SX(228) - 2 * SX(5) - SX(10) - SX(9);
    titleHeight = SY(14);
    seekTop = SY(20) + 2 * SY(5) + SY(14);
    seekWidth = SX(228) - SX(2);
    streamTop = SY(20) + SY(14) + SY(5);
    streamWidth = titleWidth;
    streamHeight = SX(10);
    volumeLeft = 7 * SX(25) + SX(5) + SX(2);
    volumeTop = SY(57);
    volumeWidth = SX(51);
    volumeHeight = SY(20);
    volumeThumbWidth = SX(10);
}

MainWindow::~MainWindow() {
    // The dialog goes first and the window is detached as the engine's notify target before the
    // playlist, settings, skin and engine are released.
    delete playlistDialog;
    playlistDialog = nullptr;
    if (engine) engine->SetNotifyWindow(nullptr);
    ShowTrayIcon(false);
    playlist.ClearPlaylist();
    playlist.SetHooks(PlaylistHooks());
    settings.reset();
    UnloadSkin();
    DeleteSkin();
    core.lyricsDue = nullptr;
    core.Lookup().Cancel();
    core.joins.reset();
    engine.reset();
    playlist.SetEngine(nullptr);
    // Events still queued for this window are discarded last, so none is delivered to the
    // half-destroyed object.
    QCoreApplication::removePostedEvents(this);
}

// ---------------------------------------------------------------- window life

bool MainWindow::Create(const std::wstring& commandLine, int keepPosition) {
    // The wait cursor lasts for the whole start, including loading the skin and the playlist.
    WaitCursor wait;
    setWindowTitle(QString::fromWCharArray(GetString(IDS_PRODUCT_NAME)));
    // OnCreate must come first because it makes the settings that the move below reads.
    OnCreate();
    setFixedSize(clientWidth, clientHeight);
    windowWidth = clientWidth;
    windowHeight = clientHeight;
    // A nonzero keepPosition leaves the window where the system placed it.
    if (keepPosition == 0) move(settings->windowLeft, settings->windowTop);
    show();
    ApplyTopMost();
    StartPlaylist(commandLine);
    return true;
}

void MainWindow::StartPlaylist(const std::wstring& commandLine) { actions.StartPlaylist(commandLine); }

void MainWindow::OnCreate() {
    // Settings and skin objects must exist before LoadSettings and LoadSkin fill them. A failed
    // skin load is unloaded so that no part of it stays.
    settings.reset(CreateSettings());
    skin.reset(CreateSkin());
    LoadSettings();
    SyncPlaylistOptions();
    if (!LoadSkin()) UnloadSkin();
    actions.ListenToEngine();
    // Timer 1 refreshes the time every 333 ms, timer 2 fires every 10 s, and timer 4 polls the
    // wave volume every 2 s. Timers 3 and 5-8 are started elsewhere when needed.
    SetTimer(1, 333);
    SetTimer(2, 10000);
    SetTimer(4, 2000);
    setWindowIcon(AppIcon());
}

void MainWindow::OnDestroy() {
    // The application ends with its main window. Outside any event loop there is nothing to
    // end, and asking would leave the thread marked as quitting: every later modal loop (a
    // dialog of a window made again) would then end as soon as it starts.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(actions.AllSaved() ? 0 : 1);
}

void MainWindow::SaveState() {
    // After OnClose has run, the state is not saved a second time.
    if (closed) return;
    actions.SaveState();
}

void MainWindow::OnClose() {
    // The closed flag turns any later call, such as a closeEvent after a programmatic close, into
    // a no-op.
    if (closed) return;
    closed = true;
    actions.BeginClose();
    ShowTrayIcon(false);
    hide();
    actions.FinishClose();
    UnloadSkin();
    // All eight ids this window uses are stopped, so no tick reaches the handlers after the close.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8}) KillTimer(id);
    OnDestroy();
}

QPoint MainWindow::GetWindowPosition() const {
    // The frame's top-left corner; it stays while the window is minimised or in the tray. A
    // maximised window keeps the place it comes back to.
    if (isMaximized()) return normalGeometry().topLeft() - (geometry().topLeft() - pos());
    return pos();
}

void MainWindow::OnActivate(int, int, intptr_t) {}

void MainWindow::OnHotKey(int, int, int) {}

// Zero means that nothing consumed the key. The empty OnActivate, OnHotKey and PreTranslate are
// virtual hooks.
int MainWindow::PreTranslate(QEvent*) { return 0; }

bool MainWindow::TranslateAccelerator(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad Enter is mapped to Return, so one table row serves both keys.
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    // Only Ctrl, Alt and Shift are compared, so the keypad flag that comes with numeric-pad keys
    // does not block a match.
    Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    for (const Accelerator& a : GetAccelerators()) {
        if (a.key != key) continue;
        // Like virtual-key accelerators: the modifiers must be exactly the ones listed.
        Qt::KeyboardModifiers wanted;
        if (a.ctrl) wanted |= Qt::ControlModifier;
        if (a.shift) wanted |= Qt::ShiftModifier;
        if (a.alt) wanted |= Qt::AltModifier;
        // For example, Ctrl+Shift+O does not match a row that lists only Ctrl.
        if (held != wanted) continue;
        OnCommand(a.command);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- Qt events

bool MainWindow::event(QEvent* e) {
    switch (static_cast<int>(e->type())) {
    case kCommandEvent:
        // Only the low 16 bits form the command id, as in WM_COMMAND: a wParam of 0x10003 gives
        // command 3.
        OnCommand(static_cast<int>(static_cast<WindowMessageEvent*>(e)->wParam & 0xFFFF));
        return true;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = ButtonToolTip(help->pos().x(), help->pos().y());
        // An empty tip hides any tip already shown when the pointer moves off the buttons.
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    case QEvent::KeyPress: {
        // Accelerators act only on keys addressed to this window itself: a key that a child
        // control did not take arrives here too, and is left alone. (Dialogs are windows of
        // their own; their keys never come here.)
        QWidget* focus = focusWidget();
        if (focus && focus != this) break;
        if (PreTranslate(e)) return true;
        auto* k = static_cast<QKeyEvent*>(e);
        if (TranslateAccelerator(k->key(), k->modifiers())) return true;
        break;
    }
    default:
        break;
    }
    return QWidget::event(e);
}

void MainWindow::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    OnPaint(painter, e->rect());
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnLButtonDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void MainWindow::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) OnMouseMove(1, e->position().toPoint().x(), e->position().toPoint().y());
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) OnLButtonUp(p.x(), p.y());
    else if (e->button() == Qt::RightButton) ShowMenu(&p);
}

void MainWindow::wheelEvent(QWheelEvent* e) {
    const int steps = e->angleDelta().y() / 120;
    const QPoint p = e->position().toPoint();
    // One step is one 120-unit notch. A smaller delta, such as 60, gives 0 steps and the event
    // passes to QWidget.
    if (steps != 0 && OnMouseWheel(steps, p.x(), p.y())) e->accept();
    else QWidget::wheelEvent(e);
}

void MainWindow::moveEvent(QMoveEvent*) {
    // Moves are ignored while the window is hidden or minimised, so snapping works only on a shown
    // frame.
    if (isVisible() && !isMinimized()) OnMove(x(), y());
}

void MainWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        if (isMinimized()) OnSize(1, width(), height());
        else OnSize(0, width(), height());
    }
    QWidget::changeEvent(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    OnClose();
    e->accept();
}

void MainWindow::timerEvent(QTimerEvent* e) {
    // Each Qt timer id is matched against the table. An id not found belongs to the base class.
    for (int id = 1; id <= kMaxTimerId; ++id) {
        if (timers[id].timerId() == e->timerId()) {
            OnTimer(id);
            return;
        }
    }
    QWidget::timerEvent(e);
}

void MainWindow::SetTimer(int id, int ms) {
    // Ids outside 1..16 are ignored. Starting an id that is already running restarts it with the
    // new interval.
    if (id < 1 || id > kMaxTimerId) return;
    timers[id].start(ms, this);
}

void MainWindow::KillTimer(int id) {
    if (id < 1 || id > kMaxTimerId) return;
    timers[id].stop();
}

bool MainWindow::IsTimerActive(int id) const { return id >= 1 && id <= kMaxTimerId && timers[id].isActive(); }

// ---------------------------------------------------------------- timers and notifications

void MainWindow::OnTimer(int id) {
    // This is the scroll step in pixels: ((96+6)*8)/96 gives 8 at 96 dpi, and 150*8/96 gives 12 at
    // 144 dpi.
    int step = ((GetScreenProfile().dpiX + 6) * 8) / 96;
    switch (id) {
    case 1:
        UpdateTime();
        break;
    case 2:
        // Every 10 s: the lyrics window tells the display rules whether music plays; the
        // player window has nothing to do.
        break;
    case 3:
        // Timer 3 is a one-shot 5 s timeout: it clears the volume or failure text and the title is
        // drawn again.
        KillTimer(3);
        volumeDisplay = 0;
        failureText.clear();
        InvalidateTitle();
        break;
    case 4:
        if (GetWaveVolume() != cachedVolume) InvalidateVolumeSlider();
        break;
    case 5:
        ++titleTicks;
        // Scrolling starts on the second tick and only while the title is wider than its field by
        // more than 25 base pixels and no volume is shown.
        if (titleTicks >= 2 && settings->scrollTitle && !volumeDisplay && titleExtent - ScaleX(25) > titleWidth) {
            titleOffset += step;
            InvalidateTitle();
        }
        break;
    case 6: {
        ++streamTicks;
        PlaylistEntry* entry = GetEntry(GetCurrentIndex());
        // The stream line scrolls only for a URL entry whose text overflows in the same way as the
        // title.
        if (streamTicks >= 2 && entry && IsUrl(entry->path) && streamExtent - ScaleX(25) > streamWidth) {
            streamOffset += step;
            InvalidateStreamInfo();
        }
        break;
    }
    case 7:
        InvalidateStreamInfo();
        // The stream line is redrawn every 250 ms until the engine leaves the starting state.
        if (engine->GetState() != kStarting) KillTimer(7);
        break;
    case 8:
        actions.SleepTick();
        break;
    default:
        break;
    }
}

void MainWindow::PowerOff() {}

void MainWindow::RunSleepTimer(bool on) {
    if (on) SetTimer(8, 5000);
    else KillTimer(8);
}

void MainWindow::OnEngineState(int state, int detail) {
    switch (state) {
    case kStopped: {
        actions.TakeEngineState(state, detail);
        InvalidatePlayState();
        // After a stop caused by an error, the failure text takes the title line for 5 s. Any
        // volume display is dropped, and the 5 s count starts again.
        if (detail != 0 && !engine->GetFailure().empty()) {
            KillTimer(3);
            volumeDisplay = 0;
            failureText = engine->GetFailure();
            InvalidateTitle();
            SetTimer(3, 5000);
        }
        break;
    }
    case kPlaying:
        actions.TakeEngineState(state, detail);
        InvalidateFormatInfo();
        InvalidateTitle();
        InvalidateStreamInfo();
        InvalidatePlayState();
        break;
    case kStarting:
        // While a stream is connecting, timer 7 keeps its status line current.
        if (engine->GetStreamState() > kStreamIdle) {
            InvalidateStreamInfo();
            SetTimer(7, 250);
        }
        InvalidatePlayState();
        break;
    default:
        InvalidatePlayState();
        break;
    }
}

void MainWindow::OnEnginePeaks(int left, int right) {
    // Nothing is done when there are no settings or the peak meter is off.
    if (!settings || !settings->drawPeek) return;
    // The engine reports every buffer (and every millisecond while a track plays out): only a
    // level that changed is drawn again.
    if (left == peakLeft && right == peakRight) return;
    peakLeft = left;
    peakRight = right;
    InvalidatePeakMeter();
}

void MainWindow::OnStreamInfo(uintptr_t) { InvalidateStreamInfo(); }

void MainWindow::OnEngineTrack() {
    // When the actions do not take the gapless change, the panel stays as it is. Otherwise it is
    // redrawn as for a newly opened entry, and then core.QueueNext() is called.
    if (!actions.TakeTrack()) return;
    UpdateTime();
    InvalidateFormatInfo();
    InvalidateTitle();
    InvalidatePlayState();
    update();
    core.QueueNext();
}

QRect MainWindow::GetWorkArea() {
    // The work area is taken from the window's screen, then the primary screen, and finally the
    // whole screen size from the profile, placed at the origin.
    QScreen* s = screen();
    if (!s) s = QGuiApplication::primaryScreen();
    if (s) return s->availableGeometry();
    const ScreenProfile& p = GetScreenProfile();
    return QRect(0, 0, p.width, p.height);
}

void MainWindow::OnMove(int, int) {
    QRect window = frameGeometry();
    QRect work = GetWorkArea();
    // The snap distance follows the same formula, 8 pixels at 96 dpi. For example, a left edge 5
    // pixels from the work area's left jumps to it, and the right and bottom edges are checked
    // only when the left or top edge did not snap.
    int d = ((GetScreenProfile().dpiX + 6) * 8) / 96;
    int left = window.x(), top = window.y();
    int right = window.x() + window.width(), bottom = window.y() + window.height();
    int workRight = work.x() + work.width(), workBottom = work.y() + work.height();
    int newLeft = left, newTop = top;
    if (std::abs(left - work.x()) < d) newLeft = work.x();
    else if (std::abs(right - workRight) < d) newLeft = workRight - window.width();
    if (std::abs(top - work.y()) < d) newTop = work.y();
    else if (std::abs(bottom - workBottom) < d) newTop = workBottom - window.height();
    // The window is moved only when a snap applies. The moveEvent this causes finds the edges
    // already aligned, so the calls stop there.
    if (newLeft != left || newTop != top) move(newLeft, newTop);
}

void MainWindow::OnSize(int type, int, int) {
    if (type == 1) {
        // Into the tray only where the desktop has one; otherwise the window could not be
        // found again.
        if (settings && settings->trayIcon && QSystemTrayIcon::isSystemTrayAvailable()) {
            ShowTrayIcon(true);
            hide();
        }
    } else if (type == 0) {
        update();
    }
}

// ---------------------------------------------------------------- settings

PlayerSettings* MainWindow::CreateSettings() {
    const ScreenProfile& p = GetScreenProfile();
    // The settings object is built with the screen's width and height.
    return new PlayerSettings(p.width, p.height);
}

void MainWindow::LoadSettings() {
    actions.LoadSettings();
    cachedVolume = GetWaveVolume();
}

void MainWindow::SaveSettings() {
    // The frame position is stored so that Create can move back to it on the next start.
    QPoint p = GetWindowPosition();
    settings->windowLeft = p.x();
    settings->windowTop = p.y();
    actions.SaveSettings();
}

}  // namespace vl
