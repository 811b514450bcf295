#pragma once
// The automatic lookup on a worker thread, for one entry at a time: Start for the entry that
// began playing (cancelling the one before), the outcome taken on the owner's thread once
// the worker has told it is done. Never blocks the owner longer than a cancel takes (the HTTP
// client looks at the cancel every 50 ms).
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lyrics/auto_lyrics.h"
#include "platform/thread.h"

namespace vl {

class BackgroundLyrics {
public:
    BackgroundLyrics() = default;
    ~BackgroundLyrics();
    BackgroundLyrics(const BackgroundLyrics&) = delete;
    BackgroundLyrics& operator=(const BackgroundLyrics&) = delete;

    // done runs on the worker when the lookup ended (not after a Cancel).
    void Start(const PlaylistEntry& entry, std::vector<LyricsProviderEntry> providers, std::wstring lyricsFolder,
               std::function<void()> done = {});
    void Cancel();
    // Asking, not yet taken.
    bool Busy() const;
    // The finished lookup's outcome and entry path, once: false while it runs or when taken.
    bool TakeOutcome(AutoLyricsOutcome& outcome, std::wstring& path);
    void SetTimeouts(const HttpTimeouts& timeouts) { timeouts_ = timeouts; }

private:
    struct Job;
    std::shared_ptr<Job> job_;
    Thread worker_;
    HttpTimeouts timeouts_;
};

}  // namespace vl
