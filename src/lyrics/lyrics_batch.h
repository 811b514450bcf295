#pragma once
// Lyrics for a whole list at once, for the window's "Download Lyrics for All..." and for
// versolune-play --download-lyrics: every entry without lyrics is looked up through the
// providers in order, as the automatic lookup does (the song's length to tell its versions
// apart, a miss remembered for a week and not asked again), and what was found is saved as
// the save-place setting says.
//
// A few entries are looked up at once (ProviderGate::kMostAtOnce workers sharing one gate, so
// that no provider gets more at once, fewer after a 429). The first entry that needs asking is
// looked up alone, so that an address a provider learns on its first request (the classic
// search address) is learnt once for the run. Cancel from any thread: requests in progress
// end within 50 ms, a file being saved is saved whole (files are renamed into place), and
// nothing more is asked or saved.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lyrics/lyrics_lookup.h"
#include "lyrics/lyrics_misses.h"
#include "lyrics/lyrics_save_place.h"
#include "ui/playlist.h"

namespace vl {

enum class BatchOutcome {
    kSynced,  // lyrics with times were saved
    kPlain,   // lyrics without times were saved
    kNone,    // no provider knows the song
    kError,   // not asked or not saved: why in error
    kKept,    // it had lyrics already
};

// "synced", "plain", "none", "error", "kept".
const char* BatchOutcomeName(BatchOutcome outcome);
// What saved lyric file bytes hold: kSynced for time tags, else kPlain.
BatchOutcome OutcomeOfLyricBytes(const std::string& bytes);

struct BatchEntryResult {
    size_t index = 0;  // in the list given
    std::wstring path;
    BatchOutcome outcome = BatchOutcome::kNone;
    bool recentMiss = false;  // kNone without asking: no provider knew it in the last week
    std::wstring stored;      // the file saved (the lyric file, or the song for its tags), or kept
    std::string error;        // why, for kError; a tag refusal beside a saved lyric file
    LyricsTrack track;        // what was asked, for a search by hand
};

struct LyricsBatchOptions {
    std::vector<LyricsProviderEntry> providers;
    LyricsAccount account;
    std::wstring lyricsFolder;  // empty: the default
    LyricsSavePlace place = LyricsSavePlace::kFile;
    bool replace = false;       // entries with lyrics, and songs missed lately, are asked too
    int workers = ProviderGate::kMostAtOnce;
    HttpTimeouts timeouts;
    std::wstring missesPath;    // empty: the data folder's
    // The length in seconds of a song the list has not measured (<= 0 unknown); called by one
    // worker at a time. Null: read from the file (ReadTrackSeconds).
    std::function<double(const std::wstring& path)> measure;
};

class LyricsBatch {
public:
    using Report = std::function<void(const BatchEntryResult&)>;

    LyricsBatch(std::vector<PlaylistEntry> entries, LyricsBatchOptions options);
    // Cancels and waits for the workers.
    ~LyricsBatch();
    LyricsBatch(const LyricsBatch&) = delete;
    LyricsBatch& operator=(const LyricsBatch&) = delete;

    // report runs on a worker as each entry ends (not in the list's order; one call at a time),
    // finished once on a worker after the last report, also after a cancel (an entry whose
    // lookup the cancel cut off is not reported, nor saved). False when no thread could start.
    bool Start(Report report, std::function<void()> finished = {});
    void Cancel();
    bool IsCancelled() const { return cancelled_; }
    // Until the workers are done.
    void Wait();
    size_t Count() const { return entries_.size(); }
    const PlaylistEntry& Entry(size_t index) const { return entries_[index]; }

private:
    void Lead();
    void Work(size_t worker);
    // The next entry's index, or false when none is left or the run was cancelled.
    bool TakeNext(size_t& index);
    // True when the entry was looked up (not kept, not skipped).
    bool Process(size_t index, LyricsLookup& lookup);
    void Deliver(const BatchEntryResult& result);

    std::vector<PlaylistEntry> entries_;
    LyricsBatchOptions options_;
    std::vector<std::unique_ptr<LyricsLookup>> lookups_;  // one for each worker
    std::vector<std::thread> helpers_;                    // the workers after the first
    std::thread lead_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> cancelled_{false};
    std::mutex reportLock_, missesLock_, measureLock_;
    LyricsMisses misses_;
    Report report_;
    std::function<void()> finished_;
};

}  // namespace vl
