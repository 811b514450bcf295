/*
 * Runs a private pulseaudio daemon in a temporary folder, points this process at it through
 * PULSE_SERVER, and restores or unsets that variable on destruction. The server counts as running
 * once pactl over the private socket reports the null sink as the default. MonitorRecording runs
 * parec on a sink's monitor into a file. WithoutSilence strips all-zero frames from such a
 * recording.
 */
#include "support/pulse_server.h"

#include <sys/stat.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "support/shell_quote.h"
#include "support/test_support.h"

namespace vl::test {

bool PulseServer::Installed() { return RunCommand("command -v pulseaudio >/dev/null 2>&1") == 0; }

PulseServer::PulseServer() {
    dir_ = TempDir();
    address_ = "unix:" + dir_ + "/native";
    // HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME point into these folders, so the daemon's state
    // stays in the temporary folder.
    RunCommand("mkdir -p '" + dir_ + "/home' '" + dir_ + "/run'");
    pid_ = SpawnProgram({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                         "--system=no", "--realtime=no", "--high-priority=no", "--log-target=stderr",
                         "--log-level=error", "-L", "module-null-sink sink_name=out rate=44100 format=s16le channels=2 norewinds=1",
                         "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + dir_ + "/native"},
                        {"HOME=" + dir_ + "/home", "XDG_RUNTIME_DIR=" + dir_ + "/run", "XDG_CONFIG_HOME=" + dir_ + "/home"});
    if (pid_ < 0) {
        error_ = "pulseaudio did not start";
        return;
    }
    // The earlier PULSE_SERVER is kept so the destructor can put it back instead of unsetting it.
    if (const char* old = std::getenv("PULSE_SERVER")) {
        hadAddress_ = true;
        oldAddress_ = old;
    }
    setenv("PULSE_SERVER", address_.c_str(), 1);
    // Waits up to 15 seconds for pactl to name "out" as the default sink.
    running_ = WaitUntil([&] { return Pactl("info").find("Default Sink: out") != std::string::npos; }, 15000);
    if (!running_) error_ = "pulseaudio started but does not answer on " + address_;
}

PulseServer::~PulseServer() {
    StopChild(pid_);
    if (hadAddress_) setenv("PULSE_SERVER", oldAddress_.c_str(), 1);
    else unsetenv("PULSE_SERVER");
}

void PulseServer::Freeze(bool frozen) const {
    // SIGSTOP suspends the daemon but leaves its socket in place, so clients meet a server that no
    // longer answers. pid_ > 0 skips a daemon that never started.
    if (pid_ > 0) kill(pid_, frozen ? SIGSTOP : SIGCONT);
}

std::string PulseServer::Pactl(const std::string& arguments) const {
    // Standard error is discarded, so a failing pactl yields only whatever it printed on stdout,
    // possibly nothing.
    return CaptureCommand("PULSE_SERVER=" + ShellQuote(address_) + " pactl " + arguments + " 2>/dev/null");
}

MonitorRecording::MonitorRecording(const PulseServer& server, const std::string& sink, const std::string& format,
                                   int rate) {
    path_ = TempDir() + "/monitor.raw";
    pid_ = SpawnProgram({"parec", "--raw", "--format=" + format, "--rate=" + std::to_string(rate), "--channels=2",
                         "--latency-msec=10",
                         "--device=" + sink + ".monitor", path_},
                        {server.Environment()});
}

bool MonitorRecording::Started() {
    // The file grows as soon as parec delivers anything, and the monitor sends silence even with
    // nothing playing. So this shows that recording has begun, not that audio has played.
    return pid_ > 0 && WaitUntil([&] {
               struct stat st {};
               return stat(path_.c_str(), &st) == 0 && st.st_size > 0;
           });
}

std::string MonitorRecording::Bytes() const { return ReadFile(path_); }

void MonitorRecording::Stop() { StopChild(pid_); }

std::string WithoutSilence(const std::string& bytes, size_t frameBytes) {
    std::string out;
    out.reserve(bytes.size());
    const std::string silent(frameBytes, '\0');
    // Only whole frames are checked and a trailing partial frame is dropped: e.g. 10 bytes with
    // frameBytes 4 checks bytes 0–3 and 4–7 and drops the last 2.
    for (size_t i = 0; i + frameBytes <= bytes.size(); i += frameBytes) {
        // A frame is kept when any byte is nonzero, so a frame with one silent and one sounding
        // channel stays.
        if (bytes.compare(i, frameBytes, silent) != 0) out.append(bytes, i, frameBytes);
    }
    return out;
}

}  // namespace vl::test
