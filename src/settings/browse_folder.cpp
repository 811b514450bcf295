/*
 * Lists what a folder browser shows: the sub-folders of a folder, each with a flag for whether it
 * holds folders itself, and the files whose names end with one of the caller's extensions,
 * optionally through the whole tree. Both listings read the folder through ListDirectory and sort
 * the entries by name. The file walk recurses through ListInto, which carries one set of device
 * and inode pairs per ListBrowseFiles call so that no folder is listed twice.
 */
#include "settings/browse_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <set>
#include <utility>

#include "platform/files.h"
#include "platform/text.h"

namespace vl {

namespace {

// An empty path stands for the root, so listing "" reads "/".
std::wstring FolderOf(const std::wstring& path) { return path.empty() ? std::wstring(L"/") : path; }

bool ByName(const DirEntry& a, const DirEntry& b) { return a.name < b.name; }

std::vector<DirEntry> SortedEntries(const std::wstring& folder) {
    std::vector<DirEntry> entries = ListDirectory(FolderOf(folder));
    std::sort(entries.begin(), entries.end(), ByName);
    return entries;
}

// Kernel trees that are not files a user keeps; walking them never ends or means nothing.
bool IsSystemTree(const std::wstring& path) {
    for (const wchar_t* root : {L"/proc", L"/sys", L"/dev"}) {
        std::wstring r = root;
        // Matches the root itself or anything under it followed by '/', so "/proc/1" is skipped
        // but "/process" is not.
        if (path == r || path.compare(0, r.size() + 1, r + L"/") == 0) return true;
    }
    return false;
}

using FolderId = std::pair<dev_t, ino_t>;

void ListInto(const std::wstring& folder, const std::vector<std::wstring>& extensions, bool includeSubfolders,
              size_t maxPath, std::set<FolderId>& visited, std::vector<BrowseFile>& out) {
    struct stat st;
    // stat follows links, so a starting folder given as a link is still listed; anything that is
    // not a folder, or cannot be examined, adds nothing.
    if (stat(NativePath(FolderOf(folder)).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // A folder met twice (a bind mount inside itself) is listed once.
    if (!visited.insert({st.st_dev, st.st_ino}).second) return;
    std::vector<DirEntry> entries = SortedEntries(folder);
    // Extensions form the outer loop, so the result is grouped by extension in the caller's order,
    // each group in name order; empty entries are skipped, and a file matching two entries, such
    // as "a.mp3" for "mp3" and "p3", is added once per entry.
    for (const std::wstring& extension : extensions) {
        if (extension.empty()) continue;
        for (const DirEntry& e : entries) {
            if (e.isDirectory || !MatchesExtension(e.name, extension)) continue;
            BrowseFile file;
            file.name = e.name;
            file.path = BrowseChildPath(folder, e.name);
            // With maxPath 260, a 259-character path is kept and a 260-character one is not.
            if (file.path.size() >= maxPath) continue;
            int64_t size = GetFileSize(file.path);
            file.size = size > 0 ? static_cast<uint64_t>(size) : 0;
            out.push_back(std::move(file));
        }
    }
    if (!includeSubfolders) return;
    for (const DirEntry& e : entries) {
        if (!e.isDirectory) continue;
        std::wstring path = BrowseChildPath(folder, e.name);
        struct stat link;
        // lstat does not follow links, so a link to a folder, or an entry that cannot be examined,
        // is never entered.
        if (lstat(NativePath(path).c_str(), &link) != 0 || S_ISLNK(link.st_mode)) continue;
        if (IsSystemTree(path)) continue;
        ListInto(path, extensions, true, maxPath, visited, out);
    }
}

}  // namespace

std::wstring FormatBrowseSize(uint64_t size) {
    char text[64];
    // The comparisons are strict: exactly 1024 bytes shows "1024B", 1536 shows "1.5KB" and 1048576
    // shows "1024.0KB".
    if (size > 1048576) std::snprintf(text, sizeof(text), "%.1fMB", static_cast<double>(size) / 1048576.0);
    else if (size > 1024) std::snprintf(text, sizeof(text), "%.1fKB", static_cast<double>(size) / 1024.0);
    else std::snprintf(text, sizeof(text), "%lluB", static_cast<unsigned long long>(size));
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

bool MatchesExtension(const std::wstring& name, const std::wstring& entry) {
    if (entry.empty() || entry.size() > name.size()) return false;
    size_t offset = name.size() - entry.size();
    for (size_t i = 0; i < entry.size(); ++i)
        if (std::towlower(name[offset + i]) != std::towlower(entry[i])) return false;
    return true;
}

std::wstring BrowseChildPath(const std::wstring& parent, const std::wstring& name) {
    // A parent already ending in '/' (the root "/") is not doubled, and an empty parent yields
    // "/name".
    if (!parent.empty() && parent.back() == L'/') return parent + name;
    return parent + L"/" + name;
}

bool IsHiddenName(const std::wstring& name) { return !name.empty() && name[0] == L'.'; }

std::vector<BrowseFolder> ListBrowseFolders(const std::wstring& folder, bool withHidden) {
    std::vector<BrowseFolder> out;
    std::vector<DirEntry> entries = SortedEntries(folder);
    // Hidden folders after the others, each group by name.
    std::stable_partition(entries.begin(), entries.end(), [](const DirEntry& e) { return !IsHiddenName(e.name); });
    for (const DirEntry& e : entries) {
        if (!e.isDirectory || (!withHidden && IsHiddenName(e.name))) continue;
        BrowseFolder child;
        child.name = e.name;
        // Any sub-folder, hidden ones included, sets hasChildren; the scan stops at the first one,
        // and an unreadable folder leaves the flag false.
        for (const DirEntry& inner : ListDirectory(BrowseChildPath(folder, e.name)))
            if (inner.isDirectory) {
                child.hasChildren = true;
                break;
            }
        out.push_back(std::move(child));
    }
    return out;
}

std::vector<BrowseFile> ListBrowseFiles(const std::wstring& folder, const std::vector<std::wstring>& extensions,
                                        bool includeSubfolders, size_t maxPath) {
    std::vector<BrowseFile> out;
    std::set<FolderId> visited;
    ListInto(folder, extensions, includeSubfolders, maxPath, visited, out);
    return out;
}

}  // namespace vl
