/*
 * Builds the catalogue rows of lyric files and keeps them current. DescribeLyricFile turns one
 * file into a SongRecord, falling back from the file's own tags to the tags and length of a
 * same-named audio file beside it, and then to the file name. Scan walks every root depth first
 * through Walk and ScanFolder, which compare each lyric file's modification time and size with the
 * catalogue and rewrite only what differs, committing in batches. WatchLoop then turns inotify
 * events into folder rescans, or into a whole Scan when folders themselves change or events were
 * lost. Stop wakes it through a pipe.
 */
#include "lyricsd/indexer.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/fileref.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "engine/input/file_formats.h"
#include "engine/input/mpeg_frames.h"
#include "engine/input/ogg_file_tags.h"
#include "engine/input/tags.h"
#include "lyrics/lyrics_model.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tag_limits.h"

namespace vl::lyricsd {

namespace {


std::wstring Trim(const std::wstring& s) {
    size_t a = s.find_first_not_of(L" \t");
    if (a == std::wstring::npos) return std::wstring();
    return s.substr(a, s.find_last_not_of(L" \t") - a + 1);
}

bool HasLrcExtension(const std::string& name) {
    // At least one character is needed before the extension, so a file named just ".lrc" is not
    // taken. The extension's case is ignored, so "A.LRC" matches.
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == ".lrc";
}

// Whether the audio file at path (a name beside a lyric file) is there as a file.
bool AudioFileThere(const std::string& path, const FolderNames* folderNames) {
    // With the folder's names at hand, a name absent from them is refused without a stat call. The
    // check uses the part after the last slash.
    if (folderNames && !folderNames->count(path.substr(path.find_last_of('/') + 1))) return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The audio files beside the lyric file: the same name with an extension of these formats, in
// the table's order, each as written there and in upper case.
std::vector<std::string> SiblingAudioFiles(const std::string& lrcPath, const FolderNames* folderNames,
                                           std::initializer_list<FormatPlayer> players) {
    std::vector<std::string> out;
    // The last four characters are the ".lrc" that the caller's names end in. For "/m/a.lrc" and
    // an extension "mp3", the candidates are "/m/a.mp3" and then "/m/a.MP3".
    std::string stem = lrcPath.substr(0, lrcPath.size() - 4);
    for (const std::wstring& extension : ExtensionsOf(players)) {
        for (bool upper : {false, true}) {
            std::string path = stem + "." + NativePath(extension);
            // Only the part from the stem's end on is raised, so the folder and base name keep
            // their case.
            if (upper)
                for (size_t i = stem.size(); i < path.size(); ++i) path[i] = static_cast<char>(std::toupper(path[i]));
            if (AudioFileThere(path, folderNames)) out.push_back(path);
        }
    }
    return out;
}

// Tags of the audio file beside the lyric file, of a format the player's own inputs play.
bool SiblingAudioTags(const std::string& lrcPath, const FolderNames* folderNames, TagInfo& tags) {
    for (const std::string& path : SiblingAudioFiles(lrcPath, folderNames, {FormatPlayer::kBuiltIn})) {
        std::wstring audio = WidePath(path);
        // Reset before each candidate, so nothing read from an earlier file is left in tags.
        tags = TagInfo{};
        // Ogg tags are tried first, and MPEG tags only for a file recognised as MPEG. The first
        // file that yields tags wins.
        if (ReadOggFileTags(audio, tags)) return true;
        if (IsMpegFile(audio) && ReadMpegTags(audio, tags)) return true;
    }
    return false;
}

// The length in seconds of the audio file of the same name beside the lyric file, in any format
// TagLib reads; < 0 when there is none.
double SiblingAudioSeconds(const std::string& lrcPath, const FolderNames* folderNames) {
    for (const std::string& path :
         SiblingAudioFiles(lrcPath, folderNames, {FormatPlayer::kBuiltIn, FormatPlayer::kPlugIn})) {
        // A file refused by the tag limits is reported on stderr and passed over, so TagLib never
        // opens it.
        if (const std::string refusal = tag_limits::TagReadRefusal(path); !refusal.empty()) {
            std::fprintf(stderr, "versolune-lyricsd: %s skipped: %s\n", path.c_str(), refusal.c_str());
            continue;
        }
        PrepareTagLib();
        TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
        // A file TagLib cannot open, or one without audio properties, is skipped in favour of the
        // next candidate.
        if (file.isNull() || !file.audioProperties()) continue;
        int ms = file.audioProperties()->lengthInMilliseconds();
        // A length of zero counts as unknown. 183500 ms gives 183.5 seconds.
        if (ms > 0) return ms / 1000.0;
    }
    return -1.0;
}

int64_t ModificationTime(const struct stat& st) {
    // Nanoseconds since the epoch, so two writes within the same second still differ: 2 s and 5 ns
    // give 2000000005.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

bool DescribeLyricFile(const std::string& path, SongRecord& out, const FolderNames* folderNames) {
    struct stat st;
    // The size is checked before reading, so an oversized file is refused without touching its
    // bytes. Folders and other non-regular entries are refused too.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxIndexedLyricBytes) return false;
    std::string bytes;
    if (!ReadFileBytes(WidePath(path), bytes, kMaxIndexedLyricBytes)) return false;
    LyricsModel model;
    model.LoadBytes(bytes);
    out.path = path;
    out.mtime = ModificationTime(st);
    out.size = static_cast<int64_t>(st.st_size);
    out.singer = Trim(model.GetIdTag(L"ar"));
    out.title = Trim(model.GetIdTag(L"ti"));
    out.album = Trim(model.GetIdTag(L"al"));
    std::wstring length = model.GetIdTag(L"length");
    out.duration = length.empty() ? -1.0 : ParseLyricTime(length);
    // A [length:] tag that is absent or parses to zero or less sends the length to the audio file
    // beside the lyric file.
    if (out.duration <= 0) out.duration = SiblingAudioSeconds(path, folderNames);
    // Audio tags are read only when singer or title is missing. They fill only the fields still
    // empty, album included.
    if (out.singer.empty() || out.title.empty()) {
        TagInfo tags{};
        if (SiblingAudioTags(path, folderNames, tags)) {
            if (out.singer.empty()) out.singer = Trim(tags.artist);
            if (out.title.empty()) out.title = Trim(tags.title);
            if (out.album.empty()) out.album = Trim(tags.album);
        }
    }
    if (out.singer.empty() || out.title.empty()) {
        // The last fallback uses the name: "Artist - Title.lrc" gives singer "Artist" and title
        // "Title", while "Title.lrc" gives only a title. The four characters dropped are the
        // extension.
        std::wstring stem = BaseName(WidePath(path));
        stem.resize(stem.size() - 4);
        size_t dash = stem.find(L" - ");
        std::wstring nameSinger = dash == std::wstring::npos ? std::wstring() : Trim(stem.substr(0, dash));
        std::wstring nameTitle = Trim(dash == std::wstring::npos ? stem : stem.substr(dash + 3));
        if (out.singer.empty()) out.singer = nameSinger;
        if (out.title.empty()) out.title = nameTitle;
    }
    return true;
}

// The wake-up pipe exists from the start: Stop may come from another thread at any time, even
// before the watching starts, and then reads a descriptor that never changes.
Indexer::Indexer(Catalogue& catalogue, std::vector<std::string> roots)
    : catalogue_(catalogue), roots_(std::move(roots)) {
    // On failure both ends are -1. Stop then writes nothing, and StartWatching reports an error.
    if (pipe2(wakeup_, O_CLOEXEC | O_NONBLOCK) != 0) wakeup_[0] = wakeup_[1] = -1;
}

Indexer::~Indexer() {
    if (inotify_ >= 0) close(inotify_);
    for (int fd : wakeup_)
        if (fd >= 0) close(fd);
}

// Changes of a pass between two commits: few enough that a pass cut short loses little, many
// enough that the commits cost little.
constexpr int64_t kChangesPerCommit = 500;

void Indexer::Scan() {
    // The count at the start decides, at the end, whether this pass was large enough to merge the
    // text index.
    const int64_t before = changes_;
    // Both sets are rebuilt by the walk, so folders_ then lists exactly the folders reached. The
    // removal below and StartWatching rely on that.
    seenFolders_.clear();
    folders_.clear();
    committedChanges_ = changes_;
    catalogue_.Begin();
    for (const std::string& root : roots_) Walk(root);
    // A stopped pass commits what it did but removes nothing, since the folders it never reached
    // would look gone.
    if (stop_) {
        catalogue_.Commit();
        return;
    }
    // Rows of folders that are no longer reached.
    for (const std::string& path : catalogue_.AllPaths()) {
        // A path's folder is everything before its last slash. A row whose folder was not entered
        // in this pass is dropped, which covers deleted and unreachable folders alike.
        size_t slash = path.find_last_of('/');
        std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
        if (!folders_.count(dir)) {
            catalogue_.Remove(path);
            ++changes_;
        }
    }
    catalogue_.Commit();
    // A large pass leaves the full-text index in many pieces, which every search would merge.
    if (changes_ - before >= 1000) catalogue_.MergeTextIndex();
}

void Indexer::Walk(const std::string& root) {
    // Depth first with our own stack; every folder (also through a link) is entered once.
    std::vector<std::string> pending{root};
    while (!pending.empty() && !stop_) {
        std::string dir = std::move(pending.back());
        pending.pop_back();
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        // Identity is by device and inode, so a folder reached twice, through links or from two
        // roots, is scanned once. The first path that reaches it is the one recorded.
        if (!seenFolders_.insert({st.st_dev, st.st_ino}).second) continue;
        folders_.insert(dir);
        // Watched before it is read, so that nothing changed meanwhile is missed.
        if (inotify_ >= 0) Watch(dir);
        ScanFolder(dir, &pending);
        // The open transaction is committed every 500 changes and a new one opened, so the work
        // survives a stop or kill. committedChanges_ marks where the count stood.
        if (changes_ - committedChanges_ >= kChangesPerCommit) {
            catalogue_.Commit();
            catalogue_.Begin();
            committedChanges_ = changes_;
        }
    }
}

void Indexer::ScanFolder(const std::string& dir, std::vector<std::string>* subfolders) {
    // These are the rows the catalogue holds for this folder, keyed by path. Entries still left at
    // the end have no file any more and are removed.
    std::map<std::string, Catalogue::FileState> known = catalogue_.FilesIn(dir);
    FolderNames names;
    std::vector<std::string> lyricFiles;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (HasLrcExtension(name)) lyricFiles.push_back(name);
            // Entries reported as regular files are never folders. Any other type, including links
            // and unknown types, is checked with stat, which follows links.
            if (subfolders && e->d_type != DT_REG) {
                std::string sub = dir + "/" + name;
                struct stat st;
                if (stat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) subfolders->push_back(sub);
            }
            // Every name, folders included, goes into names, so the audio lookup for this folder
            // never stats a name that is absent.
            names.insert(std::move(name));
        }
        closedir(d);
    }
    for (const std::string& name : lyricFiles) {
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        auto it = known.find(path);
        // When time and size are unchanged, the row stands and the file is not read.
        if (it != known.end() && it->second.mtime == ModificationTime(st) && it->second.size == st.st_size) {
            known.erase(it);
            continue;
        }
        SongRecord record;
        // A file that cannot be described, or whose Put fails, stays in known and so loses its row
        // below.
        if (!DescribeLyricFile(path, record, &names)) continue;
        if (catalogue_.Put(record, dir)) {
            ++changes_;
            known.erase(path);
        }
    }
    for (const auto& gone : known) {
        catalogue_.Remove(gone.first);
        ++changes_;
    }
}

void Indexer::Watch(const std::string& dir) {
    int wd = inotify_add_watch(inotify_, dir.c_str(),
                               IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    // A failed watch leaves no entry, for example on a folder gone meanwhile. Watching the same
    // folder again gives the same descriptor, so its entry is overwritten with the newer path.
    if (wd >= 0) watches_[wd] = dir;
}

bool Indexer::StartWatching(std::string* error) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without the wake-up pipe, a wait with no timeout could never be ended by Stop, so that
    // failure refuses watching too.
    if (inotify_ < 0 || wakeup_[0] < 0) {
        if (error) *error = std::string("inotify: ") + std::strerror(errno);
        return false;
    }
    // These are the folders the last Scan entered. Folders reached by later scans are added by
    // Walk, which watches them once inotify_ is open.
    for (const std::string& dir : folders_) Watch(dir);
    return true;
}

void Indexer::Stop() {
    // The flag is set before the byte is written, so the loop woken by the byte already sees it.
    // The write's result is not used.
    stop_ = true;
    if (wakeup_[1] >= 0) {
        char c = 0;
        if (write(wakeup_[1], &c, 1) < 0) {
        }
    }
}

void Indexer::WatchLoop(const std::function<void()>& afterChanges) {
    // Without a successful StartWatching there is nothing to wait on, and the call returns at
    // once.
    if (inotify_ < 0) return;
    std::set<std::string> dirty;
    bool rescanAll = false;
    // Aligned so that each event can be read in place. 64 KiB holds many events per read.
    alignas(inotify_event) char buffer[64 * 1024];
    while (!stop_) {
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {wakeup_[0], POLLIN, 0}};
        // Changes come in bursts (a copy writes many files): apply them once it is quiet.
        bool pending = rescanAll || !dirty.empty();
        // With changes pending the wait is 200 ms, otherwise unbounded. A batch is applied only
        // when a wait ends with no event, that is, after 200 ms of quiet.
        int n = poll(fds, 2, pending ? 200 : -1);
        if (stop_) break;
        // An interrupted wait is retried; any other poll error ends the loop.
        if (n < 0 && errno != EINTR) break;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            ssize_t len;
            // The descriptor is non-blocking, so this drains every queued event and stops when
            // none is left.
            while ((len = read(inotify_, buffer, sizeof(buffer))) > 0) {
                for (char* p = buffer; p < buffer + len;) {
                    auto* ev = reinterpret_cast<inotify_event*>(p);
                    // Events vary in length: a header plus ev->len bytes of name. The pointer
                    // moves on before any check, so every skip still advances.
                    p += sizeof(inotify_event) + ev->len;
                    // Events were lost, and only a whole pass can make up for them.
                    if (ev->mask & IN_Q_OVERFLOW) {
                        rescanAll = true;
                        continue;
                    }
                    auto it = watches_.find(ev->wd);
                    if (it == watches_.end()) continue;
                    // The kernel dropped the watch, for example because the folder was deleted, so
                    // its entry goes.
                    if (ev->mask & IN_IGNORED) {
                        watches_.erase(it);
                        continue;
                    }
                    bool isDir = (ev->mask & IN_ISDIR) != 0;
                    // A folder created, removed or moved, or a watched folder itself deleted or
                    // moved, changes the tree, which a whole Scan rebuilds and watches. Other
                    // events mark only their folder for a rescan.
                    if (isDir || (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF))) rescanAll = true;
                    else dirty.insert(it->second);
                }
            }
            // After reading, the loop waits again, so each new burst restarts the 200 ms of quiet.
            continue;
        }
        if (n == 0 && pending) {
            const int64_t before = changes_;
            if (rescanAll) {
                // Scan opens and commits its own transactions and rebuilds the folder sets.
                Scan();
            } else {
                catalogue_.Begin();
                // ScanFolder without a subfolder list only brings the folder's lyric files up to
                // date.
                for (const std::string& dir : dirty) ScanFolder(dir);
                catalogue_.Commit();
            }
            dirty.clear();
            rescanAll = false;
            // The callback runs only when the counter moved, that is, when rows were put or
            // removed.
            if (changes_ != before && afterChanges) afterChanges();
        }
    }
}

}  // namespace vl::lyricsd
