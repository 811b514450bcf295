/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop: the handler only writes a byte
 * to a non-blocking pipe, and a socket notifier on the pipe's read end drains it and runs onQuit.
 */
#include "ui/qt/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

namespace vl {

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int) {
    // Saved and restored because write may change errno under the code the signal interrupted.
    const int saved = errno;
    char c = 1;
    if (write(g_pipe[1], &c, 1) < 0) {
        // The pipe is full: a close is already on its way.
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
    // The pipe is made once and reused by later instances; if pipe2 fails, no notifier or handler
    // is installed.
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (read(g_pipe[0], buffer, sizeof(buffer)) > 0) {
        }
        if (onQuit_) onQuit_();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    for (int number : kSignals) signal(number, SIG_DFL);
}

}  // namespace vl
