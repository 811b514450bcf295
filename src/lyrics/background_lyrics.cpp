/*
 * Runs FetchLyricsFor on a worker thread, one job at a time: Start cancels any earlier job and
 * hands a shared Job to the worker, which fills the outcome under the Job's lock and then calls
 * done. The owner polls Busy and collects the result once through TakeOutcome.
 */
#include "lyrics/background_lyrics.h"

namespace vl {

// The worker sets finished and TakeOutcome sets taken, both under lock, so each outcome is handed
// out at most once.
struct BackgroundLyrics::Job {
    explicit Job(std::vector<LyricsProviderEntry> providers) : lookup(std::move(providers)) {}
    LyricsLookup lookup;
    PlaylistEntry entry;
    std::wstring lyricsFolder;
    AutoLyricsOutcome outcome;
    mutable std::mutex lock;
    bool finished = false;
    bool taken = false;
};

BackgroundLyrics::~BackgroundLyrics() { Cancel(); }

void BackgroundLyrics::Start(const PlaylistEntry& entry, std::vector<LyricsProviderEntry> providers,
                             std::wstring lyricsFolder, std::function<void()> done) {
    Cancel();
    if (providers.empty()) return;
    auto job = std::make_shared<Job>(std::move(providers));
    job->entry = entry;
    job->lyricsFolder = std::move(lyricsFolder);
    job->lookup.SetTimeouts(timeouts_);
    job_ = job;
    // The lambda keeps its own reference, so the Job lives until the worker ends even after job_
    // is reset.
    bool started = worker_.Start([job, done] {
        LyricsMisses misses;
        AutoLyricsOutcome outcome = FetchLyricsFor(job->lookup, job->entry, job->lyricsFolder, misses);
        {
            std::lock_guard<std::mutex> hold(job->lock);
            job->outcome = std::move(outcome);
            job->finished = true;
        }
        // done runs on the worker thread, after the outcome is published, and is skipped once the
        // lookup was cancelled.
        if (!job->lookup.IsCancelled() && done) done();
    });
    // Without a worker there is no job, so Busy and TakeOutcome report nothing.
    if (!started) job_.reset();
}

void BackgroundLyrics::Cancel() {
    // Cancelling the lookup first lets the Join below return soon.
    if (job_) job_->lookup.Cancel();
    worker_.Join();
    job_.reset();
}

bool BackgroundLyrics::Busy() const {
    if (!job_) return false;
    std::lock_guard<std::mutex> hold(job_->lock);
    // Stays true after the worker finishes, until the outcome is taken.
    return !job_->taken;
}

bool BackgroundLyrics::TakeOutcome(AutoLyricsOutcome& outcome, std::wstring& path) {
    if (!job_) return false;
    {
        std::lock_guard<std::mutex> hold(job_->lock);
        if (!job_->finished || job_->taken) return false;
        job_->taken = true;
        outcome = job_->outcome;
        path = job_->entry.path;
    }
    worker_.Join();
    return true;
}

}  // namespace vl
