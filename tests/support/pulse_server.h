#pragma once
// A PulseAudio server of the test's own, and recordings of what it plays. The server runs in a
// temporary folder with its own HOME and runtime folder: one null sink "out" (44.1 kHz, 16-bit
// stereo, so a stream of that format reaches it untouched; a test may load more through Pactl) and the native protocol on a private
// socket. While the object lives this process (libpulse) talks to it through PULSE_SERVER.
#include <string>
#include <vector>

namespace vl::test {

class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // False when the pulseaudio program is not installed (tests skip then).
    static bool Installed();
    // True once the server answers; Error() says why not.
    bool Running() const { return running_; }
    const std::string& Error() const { return error_; }
    // Runs pactl against the server; what it printed on stdout.
    std::string Pactl(const std::string& arguments) const;
    // Holds the server still (as a server that stopped answering) or lets it go on.
    void Freeze(bool frozen) const;
    // The entry that points a child's libpulse at the server.
    std::string Environment() const { return "PULSE_SERVER=" + address_; }

private:
    int pid_ = -1;
    bool running_ = false;
    std::string dir_, address_, error_;
    std::string oldAddress_;
    bool hadAddress_ = false;
};

// parec recording a sink's monitor (raw stereo, 16-bit at 44.1 kHz unless told) into a file while
// it lives.
class MonitorRecording {
public:
    explicit MonitorRecording(const PulseServer& server, const std::string& sink = "out",
                              const std::string& format = "s16le", int rate = 44100);
    ~MonitorRecording() { Stop(); }
    // True once parec delivers (the monitor sends silence while nothing plays).
    bool Started();
    // What was recorded so far.
    std::string Bytes() const;
    void Stop();

private:
    int pid_ = -1;
    std::string path_;
};

// The recorded frames (16-bit stereo unless told) without the silent ones: what was played, in order.
std::string WithoutSilence(const std::string& bytes, size_t frameBytes = 4);

}  // namespace vl::test
