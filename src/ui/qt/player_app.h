#pragma once
// The application object: the single-instance rule, the window it owns (either face), the
// event loop.
#include <functional>
#include <memory>
#include <string>

namespace vl {

class InstanceServer;
class Mpris;
class PlayerWindow;
class QuitSignals;

class PlayerApp {
public:
    PlayerApp();
    virtual ~PlayerApp();
    PlayerApp(const PlayerApp&) = delete;
    PlayerApp& operator=(const PlayerApp&) = delete;

    // Needs a QApplication. commandLine: files, folders, playlists and URLs separated by spaces,
    // quoted where they hold one. Returns the exit code: 0 after the window closed or after a
    // hand-over to the running player, 1 when the close could not save the playlist or the
    // settings, -1 when the window could not be made.
    virtual int Run(const std::wstring& commandLine);
    virtual PlayerWindow* CreateMainWindow();

    // Called once the window is shown, before the event loop runs (the program's options).
    std::function<void(PlayerWindow&)> onStarted;

    // A start that runs on its own (a screenshot, a script following the lyrics): it neither
    // hands over to a running player nor takes the single-instance socket.
    bool standalone = false;
    std::wstring commandLine;            // as given to Run
    std::unique_ptr<PlayerWindow> mainWindow;

private:
    std::unique_ptr<InstanceServer> instance_;
    std::unique_ptr<Mpris> mpris_;  // the desktop's media-player interface
    std::unique_ptr<QuitSignals> quitSignals_;
};

// The application object of this process while it runs (null before and after).
PlayerApp* GetApp();

}  // namespace vl
