#include "engine/loudness/loudness_scanner.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>

#include "engine/input/replay_gain_tags.h"
#include "engine/loudness/loudness_measure.h"

namespace vl {

LoudnessScanner::LoudnessScanner(LoudnessCache& cache) : cache_(cache), thread_([this] { Loop(); }) {}

LoudnessScanner::~LoudnessScanner() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        waiting_.clear();
        cancel_ = true;
    }
    wake_.notify_all();
    // It ends at the normal pace: an idle thread may wait long on a busy machine.
    sched_param param{};
    pthread_setschedparam(thread_.native_handle(), SCHED_OTHER, &param);
    thread_.join();
}

void LoudnessScanner::SetWork(std::vector<LoudnessJob> jobs) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.clear();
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
    // The thread's own reading of tags and the cache yields to playback as well.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        idle_.notify_all();
        wake_.wait(lock, [this] { return quit_ || !waiting_.empty(); });
        if (quit_) return;
        LoudnessJob job = std::move(waiting_.front());
        waiting_.pop_front();
        current_ = job.files;
        cancel_ = false;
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
        if (!cache_.Find(file, m) || (job.album && !m.hasAlbum)) needed = true;
    }
    return needed;
}

void LoudnessScanner::Run(const LoudnessJob& job) {
    if (job.files.empty() || !NeedsMeasure(job)) return;
    std::vector<LoudnessMeter> meters;
    std::vector<std::wstring> measured;
    for (const std::wstring& file : job.files) {
        LoudnessMeter meter = MeasureLoudness(file, &cancel_, true);
        if (cancel_) return;
        MeasuredGain track;
        // A file that does not decode (or is silent) keeps the untagged gain.
        if (!meter || !TrackGain(meter.get(), track)) continue;
        MeasuredLoudness value;
        value.trackGain = track.gainDb;
        value.trackPeak = track.peak;
        if (!job.album) {
            cache_.Store(file, value);
            continue;
        }
        meters.push_back(std::move(meter));
        measured.push_back(file);
    }
    if (job.album) {
        std::vector<ebur128_state*> states;
        for (const LoudnessMeter& m : meters) states.push_back(m.get());
        MeasuredGain album;
        const bool hasAlbum = AlbumGain(states, album);
        for (size_t i = 0; i < measured.size(); ++i) {
            MeasuredGain track;
            TrackGain(states[i], track);
            MeasuredLoudness value;
            value.trackGain = track.gainDb;
            value.trackPeak = track.peak;
            value.hasAlbum = hasAlbum;
            value.albumGain = album.gainDb;
            value.albumPeak = album.peak;
            cache_.Store(measured[i], value);
        }
    }
    ++finished_;
}

}  // namespace vl
