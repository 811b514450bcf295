#include "app/download_lyrics.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "engine/player_engine.h"
#include "lyrics/lyrics_batch.h"
#include "lyrics/lyrics_sources.h"
#include "platform/printable_text.h"
#include "ui/playlist.h"

namespace vl {

namespace {

void PrintLine(const char* what, const std::wstring& path) {
    std::printf("%s %s\n", what, PrintableText(path).c_str());
    std::fflush(stdout);
}

// One line per entry, in the list's order, each as soon as those before it have theirs.
class OrderedPrinter {
public:
    // True when the entry counts as having lyrics at the end.
    void Add(const BatchEntryResult& result) {
        std::lock_guard<std::mutex> hold(lock_);
        waiting_[result.index] = result;
        for (auto it = waiting_.find(next_); it != waiting_.end(); it = waiting_.find(next_)) {
            Print(it->second);
            waiting_.erase(it);
            ++next_;
        }
    }
    bool AllHaveLyrics() const { return allHave_; }

private:
    void Print(const BatchEntryResult& r) {
        switch (r.outcome) {
            case BatchOutcome::kKept:
                PrintLine("kept", r.stored);
                return;
            case BatchOutcome::kSynced:
            case BatchOutcome::kPlain:
                PrintLine("lyrics", r.stored);
                return;
            case BatchOutcome::kNone:
            case BatchOutcome::kError:
                break;
        }
        const std::string why = r.outcome == BatchOutcome::kError ? r.error
                                : r.recentMiss                   ? "no provider knew it in the last week"
                                                                 : "no provider knows it";
        std::fprintf(stderr, "versolune-play: no lyrics for %s: %s\n", PrintableText(r.path).c_str(),
                     PrintableText(why).c_str());
        PrintLine("no-lyrics", r.path);
        allHave_ = false;
    }

    std::mutex lock_;
    std::map<size_t, BatchEntryResult> waiting_;
    size_t next_ = 0;
    bool allHave_ = true;
};

}  // namespace

int DownloadLyrics(PlayerEngine& engine, Playlist& playlist, const std::vector<LyricsProviderEntry>& providers,
                   bool replace) {
    LyricsBatchOptions options;
    // The account only: a classic search address is fetched once for this run, never stored.
    LoadLyricsAccount(options.account);
    options.providers = providers;
    options.lyricsFolder = LyricsFolderSetting();
    options.place = LoadLyricsSavePlace();
    options.replace = replace;
    // The playlist has read tags but no lengths; the engine measures them, one at a time.
    options.measure = [&engine](const std::wstring& path) {
        if (!engine.Open(path)) return -1.0;
        TrackInfo info;
        engine.GetTrackInfo(info);
        engine.Close();
        return info.duration > 0 ? info.duration / 1000.0 : -1.0;
    };
    std::vector<PlaylistEntry> entries;
    for (int i = 0; i < playlist.GetEntryCount(); ++i) entries.push_back(*playlist.GetEntry(i));

    OrderedPrinter printer;
    LyricsBatch batch(std::move(entries), std::move(options));
    if (!batch.Start([&printer](const BatchEntryResult& r) { printer.Add(r); })) {
        std::fprintf(stderr, "versolune-play: cannot start the lyrics download\n");
        return 1;
    }
    batch.Wait();
    return printer.AllHaveLyrics() ? 0 : 1;
}

}  // namespace vl
