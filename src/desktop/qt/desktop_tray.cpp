/*
 * Builds a tray menu of player commands and a show-or-hide item, and adds a tray icon that uses it
 * when the desktop has a tray. Each command item hands its id to the onCommand callback. The
 * show-or-hide item and a plain click on the icon both go through ToggleWindow. ShowSong keeps the
 * Play/Pause label and the icon's tip in step with playback.
 */
#include "desktop/qt/desktop_tray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/qt/app_icon.h"
#include "ui/commands.h"

namespace vl {

DesktopTray::DesktopTray(QWidget* window, std::function<void(int)> onCommand) : QObject(window), window_(window) {
    menu_ = new QMenu(window);
    menu_->setObjectName(QStringLiteral("trayMenu"));
    // Each command item stores its id in the action's data and passes that id to onCommand when
    // chosen.
    auto add = [this, onCommand](const QString& text, int command) {
        QAction* action = menu_->addAction(text);
        action->setData(command);
        connect(action, &QAction::triggered, this, [onCommand, command] { onCommand(command); });
        return action;
    };
    playPause_ = add(QStringLiteral("Play"), IDM_PLAY_PAUSE);
    add(QStringLiteral("Next"), IDM_NEXT);
    add(QStringLiteral("Previous"), IDM_PREVIOUS);
    menu_->addSeparator();
    showHide_ = menu_->addAction(QStringLiteral("Hide the Window"));
    connect(showHide_, &QAction::triggered, this, [this] { ToggleWindow(); });
    menu_->addSeparator();
    add(QStringLiteral("Quit"), IDM_EXIT);
    // The label is set just before the menu opens, so it matches the window at that moment; a
    // minimised window counts as hidden.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        showHide_->setText(window_->isVisible() && !window_->isMinimized() ? QStringLiteral("Hide the Window")
                                                                            : QStringLiteral("Show the Window"));
    });
    // Without a tray the menu still exists, so Menu() stays usable; icon_ stays null, and Shown()
    // returns false.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    icon_ = new QSystemTrayIcon(AppIcon(), this);
    icon_->setObjectName(QStringLiteral("desktopTrayIcon"));
    icon_->setContextMenu(menu_);
    icon_->setToolTip(window->windowTitle());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other activation reasons, such as a double or middle click, do nothing here.
        if (reason == QSystemTrayIcon::Trigger) ToggleWindow();
    });
    icon_->show();
}

DesktopTray::~DesktopTray() = default;

bool DesktopTray::Shown() const { return icon_ && icon_->isVisible(); }

void DesktopTray::ShowSong(const QString& song, bool playing) {
    playPause_->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // The desktop's tray hears of every new tip over the bus: only a changed one is sent.
    const QString tip = song.isEmpty() ? window_->windowTitle() : song;
    if (icon_ && icon_->toolTip() != tip) icon_->setToolTip(tip);
}

void DesktopTray::ToggleWindow() {
    if (window_->isVisible() && !window_->isMinimized()) {
        window_->hide();
        return;
    }
    // showNormal undoes a minimise as well as a hide; raise and activateWindow then bring the
    // window to the front and give it focus.
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

}  // namespace vl
