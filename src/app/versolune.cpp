// versolune: the player window.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/usage_error.h"
#include "desktop/qt/desktop_app.h"
#include "lyrics/desktop_lyrics_settings.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/lyric_line_printer.h"
#include "lyrics/qt/desktop_lyrics_wayland.h"
#include "lyrics/qt/lyrics_app.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/qt/device_style.h"
#include "platform/screen_profile.h"
#include "platform/start_trace.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "lyrics/qt/lyrics_option_pages.h"
#include "lyrics/qt/lyrics_search_dialog.h"
#include "ui/qt/dialog_screenshot.h"
#include "ui/command_line.h"
#include "settings/registry_keys.h"
#include "ui/qt/player_window.h"

namespace {

// The --help text; main also prints after it the dialog names that --screenshot-dialog accepts.
const char kUsage[] =
    "Usage: versolune [options] [FILE|FOLDER|PLAYLIST|URL]...\n"
    "The player window. Files, folders (their audio files), playlists (.m3u, .pls) and http://\n"
    "URLs replace the playlist and start playing; while a player runs, a new start hands them\n"
    "to it and ends.\n"
    "  --audio BACKEND      pulse[:SINK], alsa[:DEVICE], null, null-fast, wav:PATH, wav-fast:PATH, auto\n"
    "  --screen WxH@DPI     the handheld layout on a fixed device screen (e.g. 480x640@192); the\n"
    "                       dpi scales the window. Without it the window opens in the layout\n"
    "                       chosen in View > Layout (the desktop's at first)\n"
    "  --screenshot PATH    save the window as a PNG image after --after MS, then close\n"
    "  --after MS           milliseconds of running before the screenshot (default 1000)\n"
    "  --screenshot-dialog NAME  with --screenshot: open the dialog NAME over the window as the\n"
    "                       user would, save it, close it without applying anything and exit\n"
    "  --print-lyrics       print 'lyric POS_MS TEXT' (and 'second TEXT') on standard output\n"
    "                       each time the current lyric line changes\n"
    "  --desktop-lyrics     float the current lyric line over the desktop (Ctrl+D toggles it)\n"
    "  --version            the version\n"
    "  --help               this text\n"
    "A start with --screenshot or --print-lyrics runs on its own: it never hands over to a\n"
    "running player.\n";

int UsageError(const std::string& message) { return vl::UsageError("versolune", message); }

// Paths become absolute: a running player may have another working folder. Launchers hand
// over file:// URIs.
std::wstring ArgumentPath(std::string arg) {
    if (arg.compare(0, 7, "file://") == 0) {
        QUrl url(QString::fromStdString(arg));
        if (url.isLocalFile()) arg = url.toLocalFile().toStdString();
    }
    std::wstring path = vl::WidePath(arg);
    // URLs, empty arguments and absolute paths pass unchanged; a relative songs/a.mp3 given in
    // /home/x becomes /home/x/songs/a.mp3.
    if (arg.find("://") != std::string::npos || path.empty() || path[0] == L'/') return path;
    return vl::JoinPath(vl::WidePath(QDir::currentPath().toStdString()), path);
}

// Tells the start benchmark when the window first paints.
class FirstPaintTrace : public QObject {
public:
    explicit FirstPaintTrace(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            vl::TraceStartMoment("window-shown");
            // Removes itself after the first paint, so the moment is traced once; the false return
            // lets the paint still reach the window.
            watched->removeEventFilter(this);
        }
        return false;
    }
};

// Whether the desktop lyrics show from the start: asked for, or on when the player last closed.
bool DesktopLyricsAtStart(bool asked) {
    if (asked) return true;
    vl::RegKey key;
    // Without a settings key nothing was saved, so the desktop lyrics start hidden.
    if (!key.Open(vl::HKEY_CURRENT_USER, vl::kSettingsKey)) return false;
    vl::DesktopLyricsSettings settings;
    settings.Load(key);
    return settings.enabled != 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version need no display.
    bool platformArgument = false;
    bool desktopLyricsAsked = false;
    // A first pass before QApplication exists, so help and version work without a display; it
    // stops at --, so a file named --help after it is not taken for the option.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::printf("Dialogs for --screenshot-dialog: %s\n", vl::DialogShotNames().c_str());
            return 0;
        }
        if (a == "--version") {
            std::printf("versolune %s\n", VERSOLUNE_VERSION);
            return 0;
        }
        // A -platform argument picks the toolkit backend itself, so the display check and the xcb
        // override below are skipped for it.
        if (a == "-platform" || a.compare(0, 10, "-platform=") == 0) platformArgument = true;
        if (a == "--desktop-lyrics") desktopLyricsAsked = true;
    }
    // Without any display the toolkit would abort; say it in one line instead.
    if (!platformArgument && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        // A set QT_QPA_PLATFORM also counts as a display in the test above.
        std::fputs("versolune: no display (DISPLAY or WAYLAND_DISPLAY is not set); "
                   "versolune-play plays in the terminal\n", stderr);
        return 1;
    }
    // A Wayland compositor without the layer shell (GNOME) keeps no window above the others, an
    // X11 window manager does: the desktop lyrics then need the whole program on XWayland.
    if (!platformArgument && DesktopLyricsAtStart(desktopLyricsAsked) && vl::DesktopLyricsNeedXWayland())
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The environment must be settled before this line, because QApplication picks its platform
    // when it is constructed.
    QApplication app(argc, argv);
    vl::InstallDeviceStyle();
    std::vector<std::wstring> files;
    std::string screenshot;
    const vl::DialogShot* dialogShot = nullptr;
    long afterMs = 1000;
    bool printLyrics = false;
    bool desktopLyrics = false;
    // Turns false at the first --; after it every argument is a file, even one that starts with -.
    bool options = true;
    bool screenGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--print-lyrics") {
            printLyrics = true;
        } else if (options && a == "--desktop-lyrics") {
            desktopLyrics = true;
        } else if (options && (a == "--audio" || a == "--screen" || a == "--screenshot" || a == "--after" ||
                                a == "--screenshot-dialog")) {
            // Each of these takes the next argument as its value, even one that starts with -.
            if (i + 1 >= argc) return UsageError(a + " needs a value");
            std::string value = argv[++i];
            if (a == "--audio") {
                vl::SetAudioBackend(value);
            } else if (a == "--screen") {
                vl::ScreenProfile profile;
                if (!vl::ParseScreenProfile(value, profile)) return UsageError("--screen needs WxH@DPI, e.g. 480x640@192");
                vl::SetScreenProfile(profile);
                screenGiven = true;
            } else if (a == "--screenshot") {
                screenshot = value;
            } else if (a == "--screenshot-dialog") {
                dialogShot = vl::FindDialogShot(value);
                if (!dialogShot) return UsageError("unknown dialog " + value + " (known: " + vl::DialogShotNames() + ")");
            } else {
                char* end = nullptr;
                afterMs = std::strtol(value.c_str(), &end, 10);
                // strtol must use the whole text: for 12ms *end stops at m and the value is
                // refused; the range is 0 to 86400000, one day in milliseconds.
                if (value.empty() || *end || afterMs < 0 || afterMs > 86400000) return UsageError("--after needs milliseconds");
            }
        } else if (options && a.size() > 1 && a[0] == '-') {
            // The size test lets a lone - through to the files.
            return UsageError("unknown option " + a);
        } else {
            files.push_back(ArgumentPath(a));
        }
    }

    if (!screenGiven) {
        // On a desktop the window's size picks the layout's dpi.
        vl::ScreenProfile desktop;
        // Set only when --screen gave no profile.
        desktop.followsWindow = true;
        vl::SetScreenProfile(desktop);
    }

    vl::LyricsSettingsDialogsQt dialogs;
    // Registered before Run and unregistered after it returns, while the dialogs object is still
    // alive.
    vl::SetSettingsDialogs(&dialogs);
    // Checked after parsing, because --screenshot may come after --screenshot-dialog.
    if (dialogShot && screenshot.empty()) return UsageError("--screenshot-dialog needs --screenshot PATH");
    // A device screen is always the handheld layout; a desktop start opens the layout the user
    // chose, the desktop's unless they chose the handheld one.
    std::unique_ptr<vl::PlayerApp> playerApp;
    // DesktopApp only for the saved desktop layout without --screen; any other saved layout, and
    // every --screen start, uses LyricsApp.
    if (!screenGiven && vl::SavedLayout() == vl::kDesktopLayout) playerApp = std::make_unique<vl::DesktopApp>();
    else playerApp = std::make_unique<vl::LyricsApp>();
    vl::PlayerApp& player = *playerApp;
    // Screenshot and lyric-printing starts run standalone, which the usage text says never hand
    // over to a running player.
    player.standalone = !screenshot.empty() || printLyrics;
    // Written by the dialog screenshot callback; main returns it only when Run itself returned 0.
    int shotCode = 0;
    player.onStarted = [dialogShot, screenshot, afterMs, printLyrics, desktopLyrics, &shotCode](vl::PlayerWindow& face) {
        QWidget& window = *face.GetHandle();
        window.installEventFilter(new FirstPaintTrace(&window));
        face.SetLyricsSearch([&face](int index) { vl::OpenLyricsSearch(face, index); });
        if (desktopLyrics) face.ShowDesktopLyrics(true);
        if (printLyrics) {
            face.ReportLyricLines([](int positionMs, const vl::VisibleLine& line) {
                vl::PrintLyricLine(stdout, positionMs, *line.line);
            });
        }
        if (dialogShot) {
            // Deferred through a zero timeout until control is back in the event loop; the return
            // below keeps the plain window-shot timer from also being set.
            QTimer::singleShot(0, &window, [&face, dialogShot, screenshot, &shotCode] {
                shotCode = vl::TakeDialogShot(face, *dialogShot, QString::fromStdString(screenshot));
            });
            return;
        }
        if (screenshot.empty()) return;
        // After afterMs the window is grabbed into a PNG and closed whether or not the save
        // worked.
        QTimer::singleShot(static_cast<int>(afterMs), &window, [&window, screenshot] {
            if (!window.grab().save(QString::fromStdString(screenshot), "PNG"))
                std::fprintf(stderr, "versolune: cannot write %s\n", screenshot.c_str());
            window.close();
        });
    };
    int code = player.Run(vl::JoinCommandLine(files));
    vl::SetSettingsDialogs(nullptr);
    // Run's own failure code wins; only a run that returned 0 returns the dialog shot's code.
    return code != 0 ? code : shotCode;
}
