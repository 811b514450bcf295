/*
 * Puts the terminal into non-canonical, no-echo mode with non-blocking reads, and saves its
 * settings in a file-scope copy. RestoreTerminal puts that copy back from End, the destructor,
 * atexit and the fatal signal handlers. Start must succeed first: ReadKeys, ShowStatus and
 * PrintAbove do nothing while inactive. Keys are read up to eight bytes at a time and mapped by
 * ActionForKeys, so an arrow sequence in one read gives its action, while bytes of two keys read
 * together give None.
 */
#include "app/terminal_controls.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vl {

namespace {

// Saved once; restored from signal handlers too, so it lives outside any object.
struct termios g_saved;
// Set only after the terminal mode has changed, so RestoreTerminal does nothing before Start, or a
// second time after End, atexit or a signal.
volatile sig_atomic_t g_taken = 0;

void RestoreTerminal() {
    if (!g_taken) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    // Carriage return, clear the line, show the cursor that Start hid; it uses write() rather than
    // stdio because it may run inside a signal handler.
    static const char kShowCursor[] = "\r\033[K\033[?25h";
    ssize_t ignored = write(STDERR_FILENO, kShowCursor, sizeof(kShowCursor) - 1);
    (void)ignored;
    g_taken = 0;
}

void OnFatalSignal(int sig) {
    RestoreTerminal();
    // The default action is put back and the signal raised again, so the process still ends by
    // that signal once the terminal is restored.
    std::signal(sig, SIG_DFL);
    raise(sig);
}

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

}  // namespace

KeyAction ActionForKeys(const std::string& keys) {
    if (keys == "\033[D") return KeyAction::SeekBack;
    if (keys == "\033[C") return KeyAction::SeekForward;
    if (keys == "\033[A") return KeyAction::VolumeUp;
    if (keys == "\033[B") return KeyAction::VolumeDown;
    if (keys.size() != 1) return KeyAction::None;
    switch (keys[0]) {
    case ' ': return KeyAction::Pause;
    case 'n': return KeyAction::Next;
    case 'p': return KeyAction::Previous;
    case 'r': return KeyAction::Repeat;
    case 's': return KeyAction::Shuffle;
    case 'q': return KeyAction::Quit;
    default: return KeyAction::None;
    }
}

TerminalControls::~TerminalControls() { End(); }

bool TerminalControls::Start() {
    if (active_ || !isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return false;
    struct termios raw = g_saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // VMIN and VTIME of 0 make read return at once with whatever is waiting, possibly nothing.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
    g_taken = 1;
    for (int sig : kSignals) std::signal(sig, OnFatalSignal);
    std::atexit(RestoreTerminal);
    std::fputs("\033[?25l", stderr);
    active_ = true;
    return true;
}

void TerminalControls::End() {
    if (!active_) return;
    active_ = false;
    // Pending status output goes out before the mode is restored and the cursor shown.
    std::fflush(stderr);
    RestoreTerminal();
}

KeyAction TerminalControls::ReadKey() {
    bool gone = false;
    const std::string keys = ReadKeys(&gone);
    return gone ? KeyAction::Quit : ActionForKeys(keys);
}

std::string TerminalControls::ReadKeys(bool* gone) {
    if (!active_) return std::string();
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    // A zero timeout never blocks: the result is empty when no byte is waiting.
    if (poll(&fd, 1, 0) <= 0) return std::string();
    // A hangup or error on stdin marks the terminal gone; ReadKey turns that into Quit.
    if (fd.revents & (POLLHUP | POLLERR)) {
        if (gone) *gone = true;
        return std::string();
    }
    char buf[8];
    ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

void TerminalControls::ShowStatus(const std::string& status) {
    // Unchanged text is not redrawn, so callers may call this on every pass.
    if (!active_ || status == status_) return;
    status_ = status;
    std::fprintf(stderr, "\r\033[K%s", status.c_str());
    std::fflush(stderr);
}

void TerminalControls::PrintAbove(const std::string& line) {
    if (!active_) return;
    // Clears the status line, prints the line on stdout, then redraws the remembered status after
    // it, so the status stays the last line.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "%s", status_.c_str());
    std::fflush(stderr);
}

}  // namespace vl
