// The lyrics window on a desktop (a start without a fixed device screen): its size picks the
// dpi of the device start that would give it, every resize lays the window out again at that
// dpi, and its place, size and maximised state are kept between runs. Also the desktop's
// habits: files and addresses dropped on the window.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

#include <algorithm>

#include "engine/player_engine.h"
#include "lyrics/qt/lyrics_window.h"
#include "platform/files.h"
#include "platform/qt/mime_paths.h"
#include "platform/screen_profile.h"
#include "settings/player_settings.h"
#include "ui/qt/skin_info.h"

namespace vl {

namespace {

// The screen that shows the top-left part of a window at frame, where it is dragged from.
QScreen* ScreenShowing(const QRect& frame) {
    const QPoint grip(frame.left() + std::min(frame.width(), 100) / 2, frame.top() + 10);
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(grip)) return screen;
    return nullptr;
}

}  // namespace

void LyricsWindow::FollowWindowSize() {
    ScreenProfile p = GetScreenProfile();
    if (!p.followsWindow) return;
    const WindowScreen w = ScreenForWindow(width(), height());
    if (p.width == w.screenW && p.height == w.screenH && p.dpiX == w.dpi && p.dpiY == w.dpi && skin) return;
    const bool dpiChanged = p.dpiX != w.dpi || p.dpiY != w.dpi;
    p.width = w.screenW;
    p.height = w.screenH;
    p.dpiX = p.dpiY = w.dpi;
    SetScreenProfile(p);
    dpiX = dpiY = w.dpi;
    // The skin scales its bitmaps to the dpi and picks its background by the screen size.
    UnloadSkin();
    skin.reset(CreateSkin());
    if (dpiChanged) ScaleMenuBar();
}

void LyricsWindow::PlaceOnDesktop() {
    const PlayerSettings& s = *settings;
    const QRect saved(s.windowLeft, s.windowTop, s.windowWidth, s.windowHeight);
    QScreen* screen = s.windowWidth > 0 && s.windowHeight > 0 ? ScreenShowing(saved) : nullptr;
    if (screen) {
        const QRect area = screen->availableGeometry();
        resize(std::min(saved.width(), area.width()), std::min(saved.height(), area.height()));
        move(saved.topLeft());
    } else {
        // A first start: three quarters of the screen's height in the device's shape.
        QScreen* primary = QGuiApplication::primaryScreen();
        const QRect area = primary ? primary->availableGeometry() : QRect(0, 0, 320, 427);
        const WindowSize size = DeviceWindowAt(DpiForWindow(area.width(), area.height() * 3 / 4));
        resize(size.width, size.height);
        move(area.center() - QPoint(size.width / 2, size.height / 2));
    }
    if (screen && s.windowMaximized) showMaximized();
    else show();
}

void LyricsWindow::SaveSettings() {
    if (GetScreenProfile().followsWindow) {
        const bool maximized = isMaximized();
        const QSize normal = maximized ? normalGeometry().size() : size();
        settings->windowWidth = normal.width();
        settings->windowHeight = normal.height();
        settings->windowMaximized = maximized ? 1 : 0;
    }
    lyricsSide.KeepDesktopLyricsPlace();
    MainWindow::SaveSettings();
}

void LyricsWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (!holdOn && !PathsFromMime(*e->mimeData()).empty()) e->acceptProposedAction();
}

void LyricsWindow::dropEvent(QDropEvent* e) {
    const std::vector<std::wstring> paths = PathsFromMime(*e->mimeData());
    if (holdOn || paths.empty()) return;
    e->acceptProposedAction();
    AddDropped(paths);
}

void LyricsWindow::AddDropped(const std::vector<std::wstring>& paths) {
    const bool idle = engine->GetState() == kStopped;
    const int first = GetEntryCount();
    for (const std::wstring& path : paths) {
        switch (Playlist::KindOf(path)) {
        case Playlist::PathKind::kFolder: AddFolder(path); break;
        case Playlist::PathKind::kPlaylistFile: LoadPlaylist(path); break;
        case Playlist::PathKind::kStream: AddEntry(path); break;
        case Playlist::PathKind::kFile:
            if (!AddEntry(path) && !GetPlaylist().IsInPlaylist(path)) NoteNotAdded(path);
            break;
        }
    }
    RefreshPlaylistDialog();
    if (idle && GetEntryCount() > first) Play(first);
}

}  // namespace vl
