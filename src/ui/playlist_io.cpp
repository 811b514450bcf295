/*
 * Reads M3U and PLS files into the playlist and writes it back out, choosing the syntax from the
 * file name. Reading adds each parsed item through AddRelative against the list file's folder
 * inside one batch, so the load is reported once and is one history step. Writing builds items
 * from the entries and replaces the file through WriteFileAtomic.
 */
#include "ui/playlist.h"

#include "engine/input/file_formats.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/playlist_files.h"

namespace vl {

namespace {
// Playlists beyond this size are not read (a bound on what the reader holds in memory).
constexpr size_t kMaxPlaylistBytes = 64u << 20;
}  // namespace

bool Playlist::IsPlaylistFile(const std::wstring& path) { return PlaylistSyntaxOfName(path) != PlaylistSyntax::kNone; }

void Playlist::LoadPlaylist(const std::wstring& path) {
    switch (PlaylistSyntaxOfName(path)) {
        case PlaylistSyntax::kM3u: ReadM3u(path); break;
        case PlaylistSyntax::kPls: ReadPls(path); break;
        case PlaylistSyntax::kNone: break;
    }
}

void Playlist::ReadM3u(const std::wstring& path) { ReadListFile(path, false); }

void Playlist::ReadPls(const std::wstring& path) { ReadListFile(path, true); }

void Playlist::ReadListFile(const std::wstring& path, bool pls) {
    std::string bytes;
    if (GetFileSize(path) > static_cast<int64_t>(kMaxPlaylistBytes)) return;
    if (!ReadFileBytes(path, bytes, kMaxPlaylistBytes)) return;
    std::wstring folder = DirName(path);
    BeginBatch();
    for (const PlaylistFileItem& item : pls ? ParsePls(bytes) : ParseM3u(bytes)) AddRelative(folder, item.path, item.title);
    EndBatch();
}

bool Playlist::WriteListFile(const std::wstring& path) {
    std::vector<PlaylistFileItem> items;
    items.reserve(static_cast<size_t>(GetEntryCount()));
    for (int i = 0; i < GetEntryCount(); ++i) {
        PlaylistEntry* entry = GetEntry(i);
        PlaylistFileItem item;
        GetEntryTitle(i, item.title);
        item.path = entry->path;
        // The duration is taken as milliseconds: 215400 becomes 215 seconds, and 0 is written as
        // -1, unknown.
        item.seconds = entry->trackInfo.duration == 0 ? -1 : entry->trackInfo.duration / 1000;
        items.push_back(std::move(item));
    }
    // A list saved under a .pls name is written as one, to read back as one.
    const bool pls = PlaylistSyntaxOfName(path) == PlaylistSyntax::kPls;
    return WriteFileAtomic(path, pls ? FormatPls(DirName(path), items) : FormatM3u(DirName(path), items));
}

bool Playlist::SavePlaylist(const std::wstring& path) {
    // An empty list removes the file; this succeeds when the delete worked or GetFileSize reports
    // below zero.
    if (GetEntryCount() == 0) return DeleteFile(path) || GetFileSize(path) < 0;
    return WriteListFile(path);
}

}  // namespace vl
