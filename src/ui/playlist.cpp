/*
 * Keeps the playlist as an ordered array of owned entry pointers, plus a per-path count in
 * pathIndex_, the current index (-1 for none) and the play options. Each change ends in Changed,
 * which records the order in the history and calls the changed hook; inside a batch it only sets a
 * flag. Removed entries pass through Discard, so with a history kept they stay alive for SetOrder
 * to put back on Undo or Redo. The stopCurrent and openEntry hooks let the owner stop or open the
 * source; without openEntry only the index moves.
 */
#include "ui/playlist.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <set>
#include <utility>
#include <vector>

#include "engine/input/file_formats.h"
#include "engine/input/tags.h"
#include "engine/playable_extensions.h"
#include "engine/player_engine.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/playlist_files.h"

namespace vl {

namespace {


// What a sort by file name compares: the part after the last '/' of a file path, and the
// whole text of a URL (its slashes are not folders).
const wchar_t* SortName(const PlaylistEntry* entry) {
    const std::wstring& path = entry->path;
    if (Playlist::IsUrl(path)) return path.c_str();
    size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path.c_str() : path.c_str() + slash + 1;
}

int CompareEntries(void* a, void* b, intptr_t key) {
    auto* ea = static_cast<PlaylistEntry*>(a);
    auto* eb = static_cast<PlaylistEntry*>(b);
    if (key == 0) return wcscasecmp(SortName(ea), SortName(eb));
    return wcscasecmp(ea->path.c_str(), eb->path.c_str());
}

// The extension after the last dot of a file name, lower-cased; empty when there is none.
std::wstring LowerExtension(const std::wstring& name) {
    size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? std::wstring() : LowerPath(name.substr(dot + 1));
}

}  // namespace

Playlist::Playlist(PlayerEngine* engine) : engine_(engine) {}

Playlist::~Playlist() {
    // The history goes first, so Discard in DeleteAllEntries deletes each entry itself.
    history_.reset();
    DeleteAllEntries();
}

void Playlist::Changed() {
    // Inside a batch the change is only noted, and the outermost EndBatch calls Changed once:
    // adding a folder of 200 files gives one history step and one hook call.
    if (batch_ > 0) {
        pendingChange_ = true;
        return;
    }
    if (history_) history_->Record(Order());
    if (hooks_.changed) hooks_.changed();
}

void Playlist::Discard(PlaylistEntry* entry) {
    // With a history kept, the entry is handed to it instead of freed, so a later SetOrder can
    // bring the same object back.
    if (history_) history_->Keep(entry);
    else delete entry;
}

void Playlist::BeginBatch() { ++batch_; }

void Playlist::EndBatch() {
    // Batches nest: only the end that brings batch_ to 0 replays a pending change, and an EndBatch
    // at 0 does nothing.
    if (batch_ > 0 && --batch_ == 0 && pendingChange_) {
        pendingChange_ = false;
        Changed();
    }
}

// Paths compare exactly: names that differ only in case are different files here.
void Playlist::IndexAdd(const std::wstring& path) { ++pathIndex_[path]; }

// Counts are per entry, so with duplicates a path leaves the index only when its last entry goes;
// an unknown path is ignored.
void Playlist::IndexRemove(const std::wstring& path) {
    auto it = pathIndex_.find(path);
    if (it != pathIndex_.end() && --it->second <= 0) pathIndex_.erase(it);
}

bool Playlist::IsUrl(const std::wstring& path) {
    return path.compare(0, 7, L"http://") == 0 || path.compare(0, 8, L"https://") == 0;
}

Playlist::PathKind Playlist::KindOf(const std::wstring& path) {
    if (IsUrl(path)) return PathKind::kStream;
    if (IsDirectory(path)) return PathKind::kFolder;
    if (IsPlaylistFile(path)) return PathKind::kPlaylistFile;
    return PathKind::kFile;
}

bool Playlist::IsPlayable(const std::wstring& path) const { return IsUrl(path) || IsRegularFile(path); }

bool Playlist::IsMissing(int index) const {
    const PlaylistEntry* entry = GetEntry(index);
    return entry && !IsUrl(entry->path) && !IsRegularFile(entry->path);
}

bool Playlist::IsInPlaylist(const std::wstring& path) const {
    // With addExisting set, every path counts as absent, so duplicates are accepted.
    if (options_.addExisting) return false;
    return pathIndex_.count(path) != 0;
}

bool Playlist::AddAt(const std::wstring& path, const std::wstring& title, int index) {
    // Only a stream address or an existing regular file is taken.
    if (!engine_ || !IsPlayable(path)) return false;
    auto* entry = new PlaylistEntry();
    entry->path = path;
    if (!title.empty()) entry->title = title;
    else if (!IsUrl(path)) {
        TagInfo tags{};
        if (engine_->ReadFileTags(path, tags)) entry->tags = tags;
    }
    if (!entries_.InsertAt(entry, index)) {
        delete entry;
        return false;
    }
    IndexAdd(path);
    // The current index stays on its entry.
    if (current_ >= 0 && index <= current_) ++current_;
    // An insert at or above the current entry shifts it: with current 2, an insert at 1 makes it
    // 3.
    Changed();
    EnsureCurrent();
    return true;
}

bool Playlist::AddEntry(const std::wstring& path, const std::wstring& title) {
    if (!engine_ || IsInPlaylist(path)) return false;
    return AddAt(path, title, entries_.GetCount());
}

bool Playlist::InsertEntry(const std::wstring& path, int index) {
    if (index < 0 || index > entries_.GetCount()) return false;
    return AddAt(path, std::wstring(), index);
}

int Playlist::AddFolderFiles(const std::wstring& folder, const std::vector<DirEntry>& items,
                             const std::set<std::wstring>& pluginExtensions) {
    std::vector<std::wstring> paths;
    for (const DirEntry& item : items) {
        if (item.isDirectory) continue;
        std::wstring ext = LowerExtension(item.name);
        if (ext.empty()) continue;
        if (IsBuiltInAudioExtension(ext) || pluginExtensions.count(ext)) paths.push_back(JoinPath(folder, item.name));
    }
    std::stable_sort(paths.begin(), paths.end(), [](const std::wstring& a, const std::wstring& b) {
        return wcscasecmp(a.c_str(), b.c_str()) < 0;
    });
    for (const std::wstring& path : paths) AddEntry(path);
    // The result counts every matching file, including any that AddEntry refused as already
    // listed.
    return static_cast<int>(paths.size());
}

int Playlist::AddFolder(const std::wstring& folder) {
    std::set<std::wstring> pluginExtensions = PluginExtensions(engine_);
    // Depth first, files of a folder before those of its sub-folders. Folders already seen
    // (a link back to a parent) are not entered again, and the walk keeps its own stack, so
    // neither a link loop nor a deep tree can hang or exhaust the call stack.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<std::wstring> pending{folder};
    int found = 0;
    // One batch covers the whole walk, so the folder is a single change and a single history step.
    BeginBatch();
    while (!pending.empty()) {
        std::wstring dir = std::move(pending.back());
        pending.pop_back();
        struct stat st;
        // A path that cannot be stat'ed, or is not a folder, is skipped. stat follows links, so
        // the (device, inode) pair names the real folder and a second path to it is walked once.
        if (stat(NativePath(dir).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (!seen.insert({st.st_dev, st.st_ino}).second) continue;
        std::vector<DirEntry> items = ListDirectory(dir);
        found += AddFolderFiles(dir, items, pluginExtensions);
        if (!options_.searchSubFolders && !options_.wholeFolderTree) continue;
        std::vector<std::wstring> folders;
        for (const DirEntry& item : items)
            if (item.isDirectory) folders.push_back(item.name);
        // Only wholeFolderTree sorts sub-folders; with searchSubFolders alone they keep the
        // listing's order.
        if (options_.wholeFolderTree)
            std::stable_sort(folders.begin(), folders.end(), [](const std::wstring& a, const std::wstring& b) {
                return wcscasecmp(a.c_str(), b.c_str()) < 0;
            });
        // They are pushed in reverse so the first is popped next: with A and B, A and everything
        // under it come before B.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) pending.push_back(JoinPath(dir, *it));
    }
    EndBatch();
    return found;
}

bool Playlist::AddRelative(const std::wstring& folder, const std::wstring& path, const std::wstring& title) {
    if (path.empty()) return false;
    // Only absolute paths and URLs stand alone; anything else names a file beside the playlist,
    // whatever folder the player was started from.
    if (path[0] == L'/' || IsUrl(path)) return AddEntry(path, title);
    std::wstring joined = JoinPath(folder, path);
    // The slash form is tried only when the path as written names nothing playable: "..\a\b.mp3"
    // beside "/m/lists" becomes "/m/lists/../a/b.mp3".
    if (!IsPlayable(joined) && path.find(L'\\') != std::wstring::npos) {
        // Written on Windows: its separators are ours.
        std::wstring converted(path);
        std::replace(converted.begin(), converted.end(), L'\\', L'/');
        joined = JoinPath(folder, converted);
    }
    return AddEntry(joined, title);
}

void Playlist::HoldOpening(bool hold) { holdOpening_ = hold; }

void Playlist::EnsureCurrent() {
    if (holdOpening_ || current_ != -1 || entries_.GetCount() == 0) return;
    if (hooks_.openEntry) hooks_.openEntry(0);
    else SetCurrentIndex(0);
}

void Playlist::SetCurrentIndex(int index) {
    // Any index outside the list, such as 5 in a list of 5, clears the current entry to -1.
    current_ = (index >= 0 && index < entries_.GetCount()) ? index : -1;
}

void Playlist::MarkOpened(int index) {
    PlaylistEntry* entry = GetEntry(index);
    if (entry && options_.shuffle) entry->played = 1;
}

void Playlist::DeleteAllEntries() {
    for (int i = 0; i < entries_.GetCount(); ++i) Discard(GetEntry(i));
    entries_.Free();
    pathIndex_.clear();
}

void Playlist::ClearPlaylist() {
    // The source is stopped before the entries go. true tells the hook the list is now empty,
    // while CurrentRemoved passes false when another entry follows.
    if (hooks_.stopCurrent) hooks_.stopCurrent(true);
    current_ = -1;
    DeleteAllEntries();
    Changed();
}

bool Playlist::DeleteEntry(int index) {
    auto* entry = static_cast<PlaylistEntry*>(entries_.RemoveAt(index));
    if (!entry) return false;
    IndexRemove(entry->path);
    Discard(entry);
    // A delete below the current entry shifts it up (current 3 and a delete at 1 make it 2).
    // Deleting the current entry, or the last entry left, goes through CurrentRemoved.
    if (entries_.GetCount() == 0 || index == current_) CurrentRemoved(index);
    else if (index < current_) --current_;
    Changed();
    return true;
}

void Playlist::CurrentRemoved(int index) {
    if (entries_.GetCount() == 0) {
        if (hooks_.stopCurrent) hooks_.stopCurrent(true);
        current_ = -1;
        return;
    }
    if (hooks_.stopCurrent) hooks_.stopCurrent(false);
    current_ = -1;
    // The entry that followed the removed one now sits at index and is opened; past the end it
    // wraps, so deleting current entry 4 of 5 opens entry 0.
    int next = index < entries_.GetCount() ? index : 0;
    if (hooks_.openEntry) hooks_.openEntry(next);
    else SetCurrentIndex(next);
}

std::vector<PlaylistEntry*> Playlist::Order() const {
    std::vector<PlaylistEntry*> order(entries_.GetCount());
    for (int i = 0; i < entries_.GetCount(); ++i) order[i] = GetEntry(i);
    return order;
}

void Playlist::SetOrder(const std::vector<PlaylistEntry*>& order) {
    const std::vector<PlaylistEntry*> before = Order();
    if (order == before) return;
    PlaylistEntry* current = GetEntry(current_);
    const int currentAt = current_;
    std::unordered_map<const PlaylistEntry*, int> place;
    place.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) place.emplace(order[i], static_cast<int>(i));
    entries_.Free();
    pathIndex_.clear();
    // The array and the path counts are rebuilt from the new order, and each entry is claimed back
    // from the history. Old entries missing from the new order are discarded, so the history keeps
    // them.
    for (PlaylistEntry* entry : order) {
        entries_.Add(entry);
        IndexAdd(entry->path);
        if (history_) history_->Return(entry);
    }
    for (PlaylistEntry* entry : before)
        if (!place.count(entry)) Discard(entry);
    // A current entry still present keeps its place at its new index. If it left, or the list is
    // empty, CurrentRemoved opens the entry at its old index, clipped to the count: current 3 with
    // 2 entries left gives 2, which wraps to 0.
    auto found = current ? place.find(current) : place.end();
    if (found != place.end()) current_ = found->second;
    else if (current || entries_.GetCount() == 0) CurrentRemoved(std::min(currentAt, entries_.GetCount()));
    else EnsureCurrent();
    Changed();
}

void Playlist::KeepHistory(bool on) {
    if (on) history_ = std::make_unique<PlaylistHistory>(Order());
    else history_.reset();
}

bool Playlist::Undo() {
    if (!history_ || !history_->CanUndo()) return false;
    SetOrder(history_->StepBack());
    return true;
}

bool Playlist::Redo() {
    if (!history_ || !history_->CanRedo()) return false;
    SetOrder(history_->StepForward());
    return true;
}

bool Playlist::MoveUp(int index) {
    if (index <= 0 || index >= entries_.GetCount()) return false;
    // Only pointers swap, so the path counts stand, and the current index follows its entry:
    // MoveUp(4) makes current 4 into 3, and current 3 into 4.
    void* above = entries_.GetAt(index - 1);
    entries_.SetAt(index - 1, entries_.GetAt(index));
    entries_.SetAt(index, above);
    if (current_ == index) current_ = index - 1;
    else if (current_ == index - 1) current_ = index;
    Changed();
    return true;
}

bool Playlist::MoveDown(int index) {
    if (index < 0 || index >= entries_.GetCount() - 1) return false;
    return MoveUp(index + 1);
}

void Playlist::SortPlaylist(int key) {
    int count = entries_.GetCount();
    if (count == 0) return;
    // The sort moves pointers, so the current entry is flagged before it and found by its flag
    // after. Any key but 0 sorts by full path.
    for (int i = 0; i < count; ++i) GetEntry(i)->currentMark = (i == current_);
    entries_.Sort(CompareEntries, key == 0 ? 0 : 1);
    for (int i = 0; i < count; ++i) {
        PlaylistEntry* entry = GetEntry(i);
        if (entry->currentMark) current_ = i;
        entry->currentMark = 0;
    }
    Changed();
}

bool Playlist::GetEntryTitle(int index, std::wstring& out) {
    PlaylistEntry* entry = GetEntry(index);
    if (!entry) return false;
    // The station name the engine reports is stored as the title, so it still shows after another
    // entry plays.
    if (IsUrl(entry->path)) {
        std::wstring station;
        if (index == current_ && engine_ && engine_->GetStreamInfo(&station, nullptr, nullptr) && !station.empty()) {
            entry->title = station;
            out = station;
        } else {
            out = entry->title.empty() ? entry->path : entry->title;
        }
        return true;
    }
    const std::wstring& tagTitle = entry->tags.title;
    if (!tagTitle.empty()) {
        const std::wstring& artist = entry->tags.artist;
        out = artist.empty() ? tagTitle : artist + L" - " + tagTitle;
        return true;
    }
    if (entry->title.empty()) {
        // Without tag titles, the base name without its extension is cached once in title:
        // "/m/Song.mp3" shows as "Song".
        std::wstring name = BaseName(entry->path);
        size_t dot = name.find_last_of(L'.');
        // A name that is all extension (".mp3") keeps its text rather than becoming empty.
        if (dot != std::wstring::npos && dot > 0) name.erase(dot);
        entry->title = DisplayPath(name);
    }
    out = entry->title;
    return true;
}

void Playlist::GetStreamStatus(std::wstring& out) {
    out.clear();
    if (!engine_) return;
    switch (engine_->GetStreamState()) {
    case kStreamConnecting:
        out = L"Connecting...";
        break;
    case kStreamBuffering: {
        StreamSettings settings;
        engine_->GetStreamSettings(settings);
        // 10 of 40 prebuffer blocks show 25%; a prebuffer of 0 shows 0 and divides by nothing.
        int percent = settings.prebufferBlocks > 0 ? engine_->GetStreamBuffered() * 100 / settings.prebufferBlocks : 0;
        wchar_t text[64];
        swprintf(text, 64, L"Buffering...   %d%%", percent);
        out = text;
        break;
    }
    case kStreamReceiving:
        engine_->GetStreamTitle(out);
        break;
    default:
        break;
    }
}

int Playlist::GetNextIndex(bool autoAdvance, bool noWrap) {
    int next = NextIndex(autoAdvance, noWrap);
    if (!options_.skipMissing) return next;
    // Each entry is looked at once at most, so a list of missing files ends rather than loops.
    const int from = current_;
    // Each missing candidate briefly becomes current so NextIndex steps on from it; in shuffle it
    // is marked so it is not drawn again. With current 1 and entries 2 and 3 missing, the walk
    // returns 4, and current_ is restored.
    for (int tries = entries_.GetCount(); next >= 0 && tries > 0 && IsMissing(next); --tries) {
        if (options_.shuffle) GetEntry(next)->played = 1;
        current_ = next;
        next = NextIndex(autoAdvance, noWrap);
    }
    current_ = from;
    return next >= 0 && IsMissing(next) ? -1 : next;
}

int Playlist::NextIndex(bool autoAdvance, bool noWrap) {
    int count = entries_.GetCount();
    if (current_ < 0 || count == 0) return -1;
    // When every entry carries a played mark, the marks are cleared. Then noWrap, or an automatic
    // advance without repeat, ends the pass with -1 instead of drawing.
    if (options_.shuffle) {
        bool allPlayed = true;
        for (int i = 0; i < count && allPlayed; ++i)
            if (!GetEntry(i)->played) allPlayed = false;
        if (allPlayed) {
            ResetPlayed();
            if (noWrap) return -1;
            if (autoAdvance && options_.repeat == RepeatMode::kNone) return -1;
        }
        int r;
        do r = std::rand() % count;
        while (GetEntry(r)->played);
        return r;
    }
    if (current_ < count - 1) return current_ + 1;
    if (noWrap) return -1;
    // At the end, a manual next (autoAdvance false) wraps to 0 even without repeat.
    if (autoAdvance && options_.repeat == RepeatMode::kNone) return -1;
    return 0;
}

int Playlist::GetPreviousIndex() {
    if (current_ < 0) return -1;
    // In shuffle, previous replays the current entry; in order, entry 0 wraps to the last.
    if (options_.shuffle) return current_;
    if (current_ > 0) return current_ - 1;
    return entries_.GetCount() - 1;
}

void Playlist::ResetPlayed() {
    for (int i = 0; i < entries_.GetCount(); ++i) GetEntry(i)->played = 0;
}

void Playlist::SetShuffle(bool on) {
    options_.shuffle = on;
    if (on) {
        // The generator is reseeded, and the current entry is marked so the new pass does not draw
        // it; turning shuffle off clears every mark.
        std::srand(GetTickCount());
        MarkOpened(current_);
    } else {
        ResetPlayed();
    }
}

void Playlist::RestartShufflePass() {
    if (!options_.shuffle) return;
    ResetPlayed();
    MarkOpened(current_);
}

std::wstring Playlist::GetDefaultPlaylistPath() { return JoinPath(GetDataDir(), L"versolune.m3u"); }

bool Playlist::PlaysAlbumInOrder(int index) const {
    const PlaylistEntry* entry = GetEntry(index);
    // Only out of shuffle, and only with a non-empty album shared by the entry just before or
    // after; a lone track of its album counts as a single.
    if (options_.shuffle || !entry) return false;
    const std::wstring& album = entry->tags.album;
    if (album.empty()) return false;
    for (int neighbour : {index - 1, index + 1}) {
        const PlaylistEntry* other = neighbour >= 0 ? GetEntry(neighbour) : nullptr;
        if (other && other->tags.album == album) return true;
    }
    return false;
}

}  // namespace vl
