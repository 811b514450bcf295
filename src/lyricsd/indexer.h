#pragma once
// Keeps the catalogue in step with the lyric files under the library folders: a full pass at
// start (incremental by modification time and size), then inotify events rescan the folders
// that changed. Runs on the thread that calls it; Stop may be called from any thread.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lyricsd/catalogue.h"

namespace vl::lyricsd {

// Lyric files above this size are not indexed (the player reads no more of one).
constexpr int64_t kMaxIndexedLyricBytes = 8 << 20;

// Singer, title, album and length of one lyric file: its [ar:] [ti:] [al:] [length:] tags,
// else the tags of the audio file of the same name beside it, else an "Artist - Title" file
// name (a name without " - " is the title). False when the file cannot be read.
// folderNames, when given, holds every name in the file's folder: the audio files beside it are
// looked for there instead of asked of the file system name by name.
using FolderNames = std::unordered_set<std::string>;
bool DescribeLyricFile(const std::string& path, SongRecord& out, const FolderNames* folderNames = nullptr);

class Indexer {
public:
    Indexer(Catalogue& catalogue, std::vector<std::string> roots);
    ~Indexer();
    // A whole pass over the roots; files and folders that are gone leave the index. It commits
    // every few hundred changes, so that a pass cut short (Stop, or a kill) keeps what it did
    // and the next one goes on from there; a pass cut short removes nothing.
    void Scan();
    // Starts inotify on every folder the last Scan entered and those later scans enter. False
    // (error set) when inotify cannot be used; the index then stays as Scan leaves it.
    bool StartWatching(std::string* error);
    // Waits for changes and applies them until Stop; after each batch that changed the
    // catalogue (committed), afterChanges runs on this thread.
    void WatchLoop(const std::function<void()>& afterChanges = {});
    void Stop();
    int64_t changes() const { return changes_; }

private:
    void Walk(const std::string& root);
    // Brings the folder's lyric files into the catalogue; the folders in it are added to
    // subfolders when that is given (the folder is read once for both).
    void ScanFolder(const std::string& dir, std::vector<std::string>* subfolders = nullptr);
    void Watch(const std::string& dir);

    Catalogue& catalogue_;
    std::vector<std::string> roots_;
    std::set<std::pair<dev_t, ino_t>> seenFolders_;
    std::set<std::string> folders_;
    int inotify_ = -1;
    int wakeup_[2] = {-1, -1};
    std::map<int, std::string> watches_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> changes_{0};
    int64_t committedChanges_ = 0;  // changes_ at the last commit of the pass
};

}  // namespace vl::lyricsd
