/*
 * Keeps each song's cover as an image file named by a hash of the song. CoverArtFile stats the
 * song and names it with CacheName, then returns an existing file of that name with any of five
 * extensions; otherwise it reads the cover, writes it atomically and prunes the folder. A changed
 * size or modification time gives a new name, so the older picture is not found again and stays
 * until Prune deletes it.
 */
#include "engine/input/cover_art_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/input/cover_art.h"
#include "platform/cache_dir.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vl {

namespace {

constexpr wchar_t kPrefix[] = L"cover-";

// FNV-1a over the path, its size and its modification time: a new name for a changed song.
std::wstring CacheName(const std::string& native, const struct stat& st) {
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const unsigned char*>(data)[i];
            hash *= 1099511628211ull;
        }
    };
    // Fixed 64-bit widths make the hashed bytes the same size whatever off_t and time_t are on the
    // platform.
    const int64_t size = st.st_size, seconds = st.st_mtim.tv_sec, nanoseconds = st.st_mtim.tv_nsec;
    mix(native.data(), native.size());
    mix(&size, sizeof size);
    mix(&seconds, sizeof seconds);
    mix(&nanoseconds, sizeof nanoseconds);
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return kPrefix + WidePath(text);
}

// The newest maxFiles pictures stay; older ones go.
void Prune(const std::wstring& folder, size_t maxFiles) {
    std::vector<std::pair<int64_t, std::wstring>> pictures;  // modified (ns), path
    for (const DirEntry& entry : ListDirectory(folder)) {
        // Only names starting with cover- count, so other files in the folder are left alone; the
        // - 1 drops the prefix's terminating null from its length.
        if (entry.isDirectory || entry.name.compare(0, std::size(kPrefix) - 1, kPrefix) != 0) continue;
        const std::wstring path = JoinPath(folder, entry.name);
        struct stat st;
        if (stat(NativePath(path).c_str(), &st) != 0) continue;
        pictures.emplace_back(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, path);
    }
    if (pictures.size() <= maxFiles) return;
    std::sort(pictures.begin(), pictures.end());
    // Sorted oldest first, the first size - maxFiles entries are deleted, e.g. 203 pictures with
    // maxFiles 200 delete indices 0 to 2.
    for (size_t i = 0; i + maxFiles < pictures.size(); ++i) DeleteFile(pictures[i].second);
}

}  // namespace

std::optional<std::string> CoverArtFile(const std::wstring& songPath, const std::wstring& folder, size_t maxFiles) {
    const std::string native = NativePath(songPath);
    struct stat st;
    if (songPath.empty() || stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const std::wstring base = JoinPath(folder, CacheName(native, st));
    // Written before: whatever kind of image it is.
    for (const char* extension : {"jpg", "png", "webp", "gif", "bmp"}) {
        // The extension is not part of the hash, so each kind of image is probed under the same
        // name.
        const std::wstring path = base + L"." + WidePath(extension);
        if (IsRegularFile(path)) return NativePath(path);
    }
    CoverPicture picture;
    if (!ReadCover(songPath, picture) || !MakeDirectory(folder)) return std::nullopt;
    const std::wstring path = base + L"." + WidePath(picture.extension);
    if (!WriteFileAtomic(path, picture.bytes)) return std::nullopt;
    // A maxFiles of 0 is raised to 1 so the folder can keep the picture just written.
    Prune(folder, std::max<size_t>(maxFiles, 1));
    // The new picture can still be pruned when other files are as new, so it is checked again
    // before its path is returned.
    if (!IsRegularFile(path)) return std::nullopt;
    return NativePath(path);
}

std::optional<std::string> CoverArtFile(const std::wstring& songPath) {
    return CoverArtFile(songPath, JoinPath(GetCacheDir(), L"covers"), kCoverCacheFiles);
}

}  // namespace vl
