/*
 * Stores recent misses only in the file. Every query reads it whole, and every Remember rewrites
 * it whole. ReadMisses skips malformed lines and entries outside the week before now, so each
 * Remember also prunes old entries. Keys are the UTF-8 form of Signature, and map order writes the
 * lines sorted by signature.
 */
#include "lyrics/lyrics_misses.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/files.h"
#include "platform/text.h"

namespace vl {

namespace {

constexpr size_t kMaxMissFileBytes = 4u << 20;

// Signature -> time of the miss, the entries of the last week only.
std::map<std::string, int64_t> ReadMisses(const std::wstring& path, int64_t now) {
    std::map<std::string, int64_t> out;
    std::string bytes;
    if (!ReadFileBytes(path, bytes, kMaxMissFileBytes)) return out;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        char* stop = nullptr;
        long long when = std::strtoll(line.c_str(), &stop, 10);
        // The number must run exactly up to the tab, so "12x<TAB>sig" is skipped.
        if (stop != line.c_str() + tab) continue;
        // A time later than now is dropped, and so is a miss exactly one week old. A repeated
        // signature keeps its last line.
        if (when > now || now - when >= kLyricsMissSeconds) continue;
        out[line.substr(tab + 1)] = when;
    }
    return out;
}

}  // namespace

int64_t SecondsSince1970() { return static_cast<int64_t>(std::time(nullptr)); }

LyricsMisses::LyricsMisses(std::wstring path)
    : path_(path.empty() ? JoinPath(GetDataDir(), L"lyrics-misses.txt") : std::move(path)) {}

std::wstring LyricsMisses::Signature(const LyricsTrack& track) {
    // "The Beatles", "Yesterday (Remastered)" and 125.3 s give "beatles|yesterday|125". An unknown
    // length gives -1.
    long seconds = track.seconds > 0 ? std::lround(track.seconds) : -1;
    return NormalisedArtist(track.artist) + L"|" + NormalisedTitle(track.title) + L"|" + std::to_wstring(seconds);
}

bool LyricsMisses::IsRecentMiss(const LyricsTrack& track, int64_t now) const {
    return ReadMisses(path_, now).count(WideToUtf8(Signature(track))) > 0;
}

bool LyricsMisses::Remember(const LyricsTrack& track, int64_t now) {
    std::map<std::string, int64_t> misses = ReadMisses(path_, now);
    misses[WideToUtf8(Signature(track))] = now;
    std::string bytes;
    for (const auto& m : misses) bytes += std::to_string(m.second) + "\t" + m.first + "\n";
    // The folder is created for a fresh data directory. Its result is not checked, and only the
    // write's result is returned.
    MakeDirectory(DirName(path_));
    return WriteFileAtomic(path_, bytes);
}

}  // namespace vl
