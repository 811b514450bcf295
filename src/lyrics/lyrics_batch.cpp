/*
 * Looks up lyrics for a list of playlist entries on background threads and reports one result per
 * entry. Start builds one LyricsLookup per worker, all sharing one ProviderGate, and starts a lead
 * thread. Lead processes entries alone with the first lookup until one really reaches the lookup,
 * then gives its kept address to the other lookups and starts helper threads. Workers claim
 * entries through TakeNext, and Process decides for each entry whether to keep existing lyrics,
 * skip a recent miss, or look up and store. Reports, the miss list and the measure callback each
 * have their own mutex.
 */
#include "lyrics/lyrics_batch.h"

#include <algorithm>

#include "engine/input/tags.h"
#include "lyrics/lyric_charset.h"
#include "lyrics/lyrics_model.h"
#include "lyrics/lyrics_sources.h"
#include "lyrics/track_seconds.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vl {

const char* BatchOutcomeName(BatchOutcome outcome) {
    switch (outcome) {
        case BatchOutcome::kSynced: return "synced";
        case BatchOutcome::kPlain: return "plain";
        case BatchOutcome::kNone: return "none";
        case BatchOutcome::kError: return "error";
        case BatchOutcome::kKept: return "kept";
    }
    // Reached only for a value outside the enum.
    return "none";
}

namespace {

std::wstring FileNameStem(const std::wstring& path) {
    std::wstring name = BaseName(path);
    const size_t dot = name.find_last_of(L'.');
    // Requiring dot > 0 keeps a name that starts with a dot, such as ".hidden", whole.
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

BatchOutcome OutcomeOfLyricBytes(const std::string& bytes) {
    LyricsModel model;
    model.LoadText(LyricFileText(bytes));
    // Text that does not load counts as plain, as unsynced text does.
    return model.IsLoaded() && !model.IsUnsynced() ? BatchOutcome::kSynced : BatchOutcome::kPlain;
}

LyricsBatch::LyricsBatch(std::vector<PlaylistEntry> entries, LyricsBatchOptions options)
    : entries_(std::move(entries)), options_(std::move(options)), misses_(options_.missesPath) {}

LyricsBatch::~LyricsBatch() {
    // Cancelling first stops the workers from claiming entries and stops the lookups, so the join
    // does not wait for the rest of the list.
    Cancel();
    Wait();
}

bool LyricsBatch::Start(Report report, std::function<void()> finished) {
    // While the lead thread has not been joined, a second Start returns false.
    if (lead_.joinable()) return false;
    report_ = std::move(report);
    finished_ = std::move(finished);
    auto gate = std::make_shared<ProviderGate>();
    // For example, 0 workers gives one, and any count above ProviderGate::kMostAtOnce is capped
    // there.
    const int workers = std::clamp(options_.workers, 1, ProviderGate::kMostAtOnce);
    for (int i = 0; i < workers; ++i) {
        auto lookup = std::make_unique<LyricsLookup>(options_.providers, options_.account);
        lookup->SetTimeouts(options_.timeouts);
        lookup->ShareGate(gate);
        lookups_.push_back(std::move(lookup));
    }
    try {
        // If the thread cannot start, nothing runs and finished is never called.
        lead_ = std::thread([this] { Lead(); });
    } catch (...) {
        return false;
    }
    return true;
}

void LyricsBatch::Cancel() {
    cancelled_ = true;
    for (auto& lookup : lookups_) lookup->Cancel();
}

void LyricsBatch::Wait() {
    if (lead_.joinable()) lead_.join();
}

bool LyricsBatch::TakeNext(size_t& index) {
    if (cancelled_) return false;
    // Indexes go out in list order; once the counter passes the end, the answer is false.
    index = next_++;
    return index < entries_.size();
}

void LyricsBatch::Lead() {
    // Alone until the first entry that was asked for, then with the others.
    size_t index = 0;
    while (TakeNext(index))
        if (Process(index, *lookups_[0])) break;
    // Helpers start only when entries remain.
    if (!cancelled_ && next_ < entries_.size()) {
        const std::wstring kept = lookups_[0]->KeptAddress();
        for (size_t w = 1; w < lookups_.size(); ++w) {
            lookups_[w]->SetKeptAddress(kept);
            try {
                helpers_.emplace_back([this, w] { Work(w); });
            } catch (...) {
                break;  // fewer at once
            }
        }
        // The lead thread works too, with the first lookup.
        Work(0);
    }
    for (std::thread& helper : helpers_) helper.join();
    // finished_ runs on the lead thread after every helper has joined, so no report follows it.
    if (finished_) finished_();
}

void LyricsBatch::Work(size_t worker) {
    size_t index = 0;
    while (TakeNext(index)) Process(index, *lookups_[worker]);
}

void LyricsBatch::Deliver(const BatchEntryResult& result) {
    // report_ is called from several workers; the lock makes the calls one at a time.
    std::lock_guard<std::mutex> hold(reportLock_);
    if (report_) report_(result);
}

bool LyricsBatch::Process(size_t index, LyricsLookup& lookup) {
    const PlaylistEntry& entry = entries_[index];
    BatchEntryResult out;
    out.index = index;
    out.path = entry.path;
    // A URL is reported as an error and does not count as a lookup, so Lead keeps going alone.
    if (Playlist::IsUrl(entry.path)) {
        out.outcome = BatchOutcome::kError;
        out.error = "not a local file";
        Deliver(out);
        return false;
    }
    // Without replace, an entry whose lyrics already load from some source is kept as it is.
    if (!options_.replace) {
        LyricsModel model;
        const LyricsSource source = LoadLyricsFor(model, entry, options_.lyricsFolder);
        if (source.kind != LyricsSourceKind::kNone) {
            out.outcome = BatchOutcome::kKept;
            out.stored = source.path;
            Deliver(out);
            return false;
        }
    }

    LyricsTrack track = TrackForEntry(entry);
    // Without a title tag: a title the playlist file gave the entry (the list keeps the file
    // name there too once shown, which TrackForEntry has read already).
    if (entry.tags.title.empty() && !entry.title.empty() && entry.title != FileNameStem(entry.path))
        track.title = entry.title;
    // A length of 0 or less means the length is unknown, so it is measured.
    if (track.seconds <= 0) {
        if (options_.measure) {
            // The caller's measure is called by one worker at a time.
            std::lock_guard<std::mutex> hold(measureLock_);
            track.seconds = options_.measure(entry.path);
        } else {
            track.seconds = ReadTrackSeconds(entry.path);  // each worker reads its own file: no lock
        }
    }
    out.track = track;
    {
        std::lock_guard<std::mutex> hold(missesLock_);
        // Without replace, a track missed recently is not asked again.
        if (!options_.replace && misses_.IsRecentMiss(track, SecondsSince1970())) {
            out.outcome = BatchOutcome::kNone;
            out.recentMiss = true;
            Deliver(out);
            return false;
        }
    }

    // A song known by its file name alone goes to the lyrics folder by that name too.
    TagInfo tags = entry.tags;
    tags.artist = track.artist;
    tags.title = track.title;
    const std::vector<std::wstring> targets = LyricsDownloadTargets(entry.path, tags, options_.lyricsFolder);
    // Saving to a file needs a writable target; targets[0] names the folder in the error.
    if (!SavesToTags(options_.place) && !CanStoreLyricFile(targets)) {
        out.outcome = BatchOutcome::kError;
        out.error = "cannot write in the folder of " + NativePath(targets[0]);
        Deliver(out);
        return false;
    }

    LyricsHit hit;
    std::string bytes;
    LookupResult found = lookup.Find(track, hit, bytes);
    // After a cancel nothing is stored or delivered, even for a found hit.
    if (cancelled_) return true;  // nothing more is saved
    switch (found) {
        case LookupResult::kFound:
            if (StoreFoundLyrics(bytes, entry.path, targets, options_.place, &out.stored, &out.error) ==
                LyricsOutcome::kOk) {
                // An instrumental record is saved as one timed line, but has no synced lyrics.
                out.outcome = hit.record ? (hit.synced.empty() ? BatchOutcome::kPlain : BatchOutcome::kSynced)
                                         : OutcomeOfLyricBytes(bytes);
            } else {
                out.outcome = BatchOutcome::kError;
            }
            break;
        case LookupResult::kMiss: {
            out.outcome = BatchOutcome::kNone;
            std::lock_guard<std::mutex> hold(missesLock_);
            // Remembered so that later runs skip the track while the miss is recent.
            misses_.Remember(track, SecondsSince1970());
            break;
        }
        case LookupResult::kFailed:
            out.outcome = BatchOutcome::kError;
            out.error = lookup.LastError();
            break;
        case LookupResult::kCancelled:
            // A cancelled lookup delivers nothing.
            return true;
    }
    Deliver(out);
    // True tells Lead that this entry reached the lookup.
    return true;
}

}  // namespace vl
