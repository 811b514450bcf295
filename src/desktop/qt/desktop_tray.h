#pragma once
// The desktop layout's icon in the desktop's tray (StatusNotifierItem where the desktop has
// one): play or pause, next, previous, show or hide the window, quit. A click on the icon
// shows or hides the window too.
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace vl {

class DesktopTray : public QObject {
    Q_OBJECT

public:
    // onCommand carries out a command id of the window.
    DesktopTray(QWidget* window, std::function<void(int command)> onCommand);
    ~DesktopTray() override;
    // The icon is in the desktop's tray (false where the desktop has none).
    bool Shown() const;
    // The icon's tip names the song; the first item says Play or Pause.
    void ShowSong(const QString& song, bool playing);
    // Shows the window when hidden or minimised, else hides it.
    void ToggleWindow();
    QMenu* Menu() const { return menu_; }

private:
    QWidget* window_;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* playPause_ = nullptr;
    QAction* showHide_ = nullptr;
};

}  // namespace vl
