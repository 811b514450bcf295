/*
 * Runs a background thread that takes loudness jobs from a queue and skips those whose files are
 * tagged or already cached. It measures the rest by running the player with --scan-gain in an
 * idle-priority child process, reading its output through a pipe. Each output line with a track
 * gain and peak is stored in the cache under the file whose name ends the line. The mutex guards
 * the queue, current_ and quit_. cancel_ is read without the mutex while the child runs, so
 * SetWork and the destructor can stop a measure underway.
 */
#include "engine/loudness/loudness_scanner.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "engine/input/replay_gain_tags.h"
#include "platform/printable_text.h"
#include "platform/text.h"

namespace vl {

namespace {

// The value after `name` in line ("REPLAYGAIN_TRACK_GAIN=-7.25 dB ..."); false when absent.
bool ValueOf(const std::string& line, const char* name, double& value) {
    const size_t at = line.find(name);
    if (at == std::string::npos) return false;
    // strtod skips leading spaces, and an end equal to start means no number was there. For
    // example, "REPLAYGAIN_TRACK_GAIN=-7.25 dB" gives -7.25.
    const char* start = line.c_str() + at + std::char_traits<char>::length(name);
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start;
}

}  // namespace

LoudnessScanner::LoudnessScanner(LoudnessCache& cache, const std::wstring& program)
    : cache_(cache), program_(NativePath(program)), thread_([this] { Loop(); }) {}

LoudnessScanner::~LoudnessScanner() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        waiting_.clear();
        // Raising cancel_ makes RunProgram kill a running child, so join does not wait out a whole
        // measure.
        cancel_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LoudnessScanner::SetWork(std::vector<LoudnessJob> jobs) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.clear();
    // With nothing underway there is nothing to cancel. Otherwise the running job survives only if
    // an identical file list is among the new jobs, and that list is not queued again. For
    // example, running {a, b} with new jobs [{c}, {a, b}] leaves [{c}] waiting and cancels
    // nothing.
    bool keepCurrent = current_.empty();
    for (LoudnessJob& job : jobs) {
        if (!current_.empty() && job.files == current_) {
            keepCurrent = true;
            continue;
        }
        waiting_.push_back(std::move(job));
    }
    if (!keepCurrent) cancel_ = true;
    wake_.notify_all();
}

bool LoudnessScanner::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return waiting_.empty() && current_.empty(); });
}

void LoudnessScanner::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // WaitIdle's waiters are woken on every pass, and their own predicate decides whether the
        // scanner is idle.
        idle_.notify_all();
        wake_.wait(lock, [this] { return quit_ || !waiting_.empty(); });
        if (quit_) return;
        LoudnessJob job = std::move(waiting_.front());
        waiting_.pop_front();
        current_ = job.files;
        // A cancel raised for the previous job must not stop this one.
        cancel_ = false;
        // The lock is released for the measure so SetWork and WaitIdle are not blocked while it
        // runs.
        lock.unlock();
        Run(job);
        lock.lock();
        current_.clear();
    }
}

bool LoudnessScanner::NeedsMeasure(const LoudnessJob& job) {
    bool needed = false;
    for (const std::wstring& file : job.files) {
        const ReplayGainTags tags = ReadReplayGainTags(file);
        MeasuredLoudness m;
        const bool tagged = job.album ? tags.hasAlbum : (tags.hasTrack || tags.hasAlbum);
        // A tagged album needs nothing; one file without tags measures the whole album.
        if (tagged) continue;
        // For an album job, a cache entry without album values still counts as unmeasured.
        if (!cache_.Find(file, m) || (job.album && !m.hasAlbum)) needed = true;
    }
    return needed;
}

bool LoudnessScanner::RunProgram(const LoudnessJob& job, std::string& out) {
    std::vector<std::string> args{program_, "--scan-gain"};
    for (const std::wstring& file : job.files) args.push_back(NativePath(file));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    // O_CLOEXEC closes both pipe ends in the child at exec; only the copy made by dup2 on standard
    // output stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (pid == 0) {
        // Only calls a forked thread may make: the measure runs on idle time, quietly.
        sched_param param{};
        sched_setscheduler(0, SCHED_IDLE, &param);
        dup2(pipeFds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Once the parent's write end is closed, read returns 0 after the child exits.
    close(pipeFds[1]);
    char buffer[4096];
    bool cancelled = false;
    for (;;) {
        if (cancel_) {
            cancelled = true;
            kill(pid, SIGTERM);
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        // The 200 ms timeout keeps cancel_ checked even while the child prints nothing.
        if (poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    // The child is reaped in every case, including after SIGTERM.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit status 1: some file did not decode; the others were measured.
    return !cancelled && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

void LoudnessScanner::Run(const LoudnessJob& job) {
    if (job.files.empty() || !NeedsMeasure(job)) return;
    std::string out;
    if (!RunProgram(job, out)) return;
    MeasuredLoudness album;
    // Album values are read once from the whole output, at each name's first occurrence, and
    // copied into every track's result.
    album.hasAlbum = job.album && ValueOf(out, "REPLAYGAIN_ALBUM_GAIN=", album.albumGain) &&
                     ValueOf(out, "REPLAYGAIN_ALBUM_PEAK=", album.albumPeak);
    size_t from = 0;
    for (size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = out.substr(from, end - from);
        MeasuredLoudness value = album;
        if (!ValueOf(line, "REPLAYGAIN_TRACK_GAIN=", value.trackGain) ||
            !ValueOf(line, "REPLAYGAIN_TRACK_PEAK=", value.trackPeak))
            continue;
        // The line ends with the file's name as printed; a file that did not decode has none.
        for (const std::wstring& file : job.files) {
            const std::string name = " " + PrintableText(file);
            // The file's printable name, preceded by a space, must end the line for its values to
            // be stored.
            if (line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) {
                cache_.Store(file, value);
                break;
            }
        }
    }
    // The count rises whenever the program completed, even if no line matched a file.
    ++finished_;
}

}  // namespace vl
