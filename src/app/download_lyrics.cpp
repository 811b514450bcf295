#include "app/download_lyrics.h"

#include <cstdio>

#include "engine/input/tags.h"
#include "engine/player_engine.h"
#include "lyrics/lyrics_lookup.h"
#include "lyrics/lyrics_save_place.h"
#include "lyrics/lyrics_sources.h"
#include "platform/files.h"
#include "platform/printable_text.h"
#include "platform/text.h"
#include "ui/playlist.h"

namespace vl {

namespace {

void PrintLine(const char* what, const std::wstring& path) {
    std::printf("%s %s\n", what, PrintableText(path).c_str());
    std::fflush(stdout);
}

// The playlist has read tags but no lengths; the length tells the versions of a song apart.
void MeasureLength(PlayerEngine& engine, LyricsTrack& track, const std::wstring& path) {
    if (track.seconds > 0 || !engine.Open(path)) return;
    TrackInfo info;
    engine.GetTrackInfo(info);
    engine.Close();
    if (info.duration > 0) track.seconds = info.duration / 1000.0;
}

}  // namespace

int DownloadLyrics(PlayerEngine& engine, Playlist& playlist, const std::vector<LyricsProviderEntry>& providers,
                   bool replace) {
    // The account only: a classic search address is fetched once for this run, never stored.
    LyricsAccount account;
    LoadLyricsAccount(account);
    LyricsLookup lookup(providers, account);
    const std::wstring lyricsFolder = LyricsFolderSetting();
    const LyricsSavePlace place = LoadLyricsSavePlace();

    int status = 0;
    for (int i = 0; i < playlist.GetEntryCount(); ++i) {
        const PlaylistEntry& entry = *playlist.GetEntry(i);
        if (Playlist::IsUrl(entry.path)) {
            std::fprintf(stderr, "versolune-play: %s is not a local file\n", PrintableText(entry.path).c_str());
            status = 1;
            continue;
        }
        LyricsTrack track = TrackForEntry(entry);
        // Without a title tag: the playlist's title (the file name unless a playlist named it).
        if (entry.tags.title.empty() && !entry.title.empty()) track.title = entry.title;
        TagInfo tags = entry.tags.ToTagInfo();
        CopyText(tags.artist, std::size(tags.artist), track.artist);
        CopyText(tags.title, std::size(tags.title), track.title);
        std::vector<std::wstring> targets = LyricsDownloadTargets(entry.path, tags, lyricsFolder);
        // The lyrics folder holds the lyrics of music whose own folder cannot be written.
        bool besideUsable = FileExists(targets[0]) || IsWritableDirectory(DirName(targets[0]));
        const std::wstring& existing = besideUsable || targets.size() < 2 ? targets[0] : targets[1];
        if (!replace && FileExists(existing)) {
            PrintLine("kept", existing);
            continue;
        }
        MeasureLength(engine, track, entry.path);
        std::wstring stored;
        std::string error;
        LyricsHit hit;
        std::string bytes;
        LookupResult result = CanStoreLyricFile(targets) ? lookup.Find(track, hit, bytes) : LookupResult::kFailed;
        if (result == LookupResult::kFound) {
            if (StoreFoundLyrics(bytes, entry.path, targets, place, &stored, &error) != LyricsOutcome::kOk)
                result = LookupResult::kFailed;
        } else if (result == LookupResult::kMiss) {
            error = "no provider knows it";
        } else {
            error = CanStoreLyricFile(targets) ? lookup.LastError() : "cannot write in the folder of " + NativePath(targets[0]);
        }
        if (result != LookupResult::kFound) {
            std::fprintf(stderr, "versolune-play: no lyrics for %s: %s\n", PrintableText(entry.path).c_str(),
                         PrintableText(error).c_str());
            PrintLine("no-lyrics", entry.path);
            status = 1;
        } else {
            PrintLine("lyrics", stored);
        }
    }
    return status;
}

}  // namespace vl
