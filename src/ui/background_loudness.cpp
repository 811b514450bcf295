/*
 * Chooses which playlist files are measured for loudness and hands them to the scanner, whose
 * results land in the cache the engine asks for untagged files. Follow recomputes the work each
 * time the list moves, and use_ gates both the measuring and the engine's lookups.
 */
#include "ui/background_loudness.h"

#include <algorithm>

#include "platform/files.h"

namespace vl {

namespace {

bool SameAlbum(const Playlist& playlist, int a, int b) {
    const PlaylistEntry* x = playlist.GetEntry(a);
    const PlaylistEntry* y = playlist.GetEntry(b);
    return x && y && !x->tags.album.empty() && x->tags.album == y->tags.album;
}

}  // namespace

std::vector<LoudnessJob> LoudnessWork(const Playlist& playlist, int index, int ahead) {
    std::vector<LoudnessJob> jobs;
    const int count = playlist.GetEntryCount();
    if (index < 0 || index >= count) return jobs;
    // Out of shuffle the range runs from index through index + ahead, clipped to the list: index 8
    // of 10 with ahead 3 covers 8 and 9.
    const int last = playlist.GetOptions().shuffle ? index : std::min(count - 1, index + ahead);
    for (int i = index; i <= last;) {
        LoudnessJob job;
        int end = i;
        // An album played in order becomes one job from its first to its last entry, including
        // entries before index, and the walk then jumps past it.
        if (playlist.PlaysAlbumInOrder(i)) {
            int first = i;
            while (first > 0 && SameAlbum(playlist, first - 1, i)) --first;
            while (end + 1 < count && SameAlbum(playlist, end + 1, i)) ++end;
            job.album = true;
            for (int k = first; k <= end; ++k)
                if (!Playlist::IsUrl(playlist.GetEntry(k)->path)) job.files.push_back(playlist.GetEntry(k)->path);
        } else if (!Playlist::IsUrl(playlist.GetEntry(i)->path)) {
            job.files.push_back(playlist.GetEntry(i)->path);
        }
        // A job made only of streams is dropped.
        if (!job.files.empty()) jobs.push_back(std::move(job));
        i = end + 1;
    }
    // The entry playing has begun at the gain it had: the ones to come are measured first.
    if (jobs.size() > 1 && !jobs.front().album) std::rotate(jobs.begin(), jobs.begin() + 1, jobs.end());
    return jobs;
}

// cache_ is declared before scanner_, so it is already built when the scanner is given it.
BackgroundLoudness::BackgroundLoudness()
    : scanner_(std::make_unique<LoudnessScanner>(cache_, JoinPath(GetExecutableDir(), L"versolune-play"))) {}

void BackgroundLoudness::Attach(PlayerEngine& engine) {
    engine.SetUntaggedGains([this](const std::wstring& path, ReplayGainTags& tags) {
        // Tags come from the cache only while use_ is set, and Follow changes it on each call.
        if (use_) cache_.FillTags(path, tags);
    });
}

void BackgroundLoudness::Follow(const Playlist& playlist, int index, const ReplayGainSettings& settings) {
    use_ = settings.mode != kReplayGainOff && settings.measureUntagged;
    scanner_->SetWork(use_ ? LoudnessWork(playlist, index, kAhead) : std::vector<LoudnessJob>{});
}

}  // namespace vl
