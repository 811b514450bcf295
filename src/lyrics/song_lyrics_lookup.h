#pragma once
// The automatic lookup of the playing song's lyrics as the window runs it, in either layout:
// started for a song that has none while the user has it on, with the user's providers and
// lyrics folder; ended when another song opens; its outcome taken for the song still playing.
//
// Threads: the owner's thread; `done` runs on the worker, and the owner then calls Take on its
// own thread.
#include <functional>
#include <string>

#include "lyrics/background_lyrics.h"

namespace vl {

class SongLyricsLookup {
public:
    // Looks up the entry's lyrics when the automatic lookup is on; one for the same song that
    // runs already goes on.
    void Start(const PlaylistEntry& entry, std::function<void()> done);
    // Another song opens (empty: none): a lookup for any other song ends.
    void KeepOnlyFor(const std::wstring& path);
    void Cancel() { worker.Cancel(); }
    // Asking, outcome not yet taken.
    bool Busy() const { return worker.Busy(); }
    // Takes the ended lookup's outcome, once: false while it runs or when taken. foundFor is the
    // song whose lyrics it found (saved where the song's sources read them); empty when none.
    bool Take(std::wstring& foundFor);

private:
    BackgroundLyrics worker;
    std::wstring path;  // the song asked about
};

}  // namespace vl
