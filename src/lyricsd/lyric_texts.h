#pragma once
// The lyrics of indexed songs as the JSON answers carry them (the file's timed lines, the lines
// without time tags, and the song's whole LRCLIB record), kept in memory while the song is
// indexed as it was, so that a search answering twenty records reads, parses and escapes no
// file, and asks the file system nothing.
//
// Threads: any number at once.
#include <sys/types.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "lyricsd/catalogue.h"

namespace vl::lyricsd {

struct LyricText {
    // UTF-8. synced: the lines with a time tag as written (times moved by the file's offset),
    // without identification tags; empty for a file without times. plain: the lyrics without
    // times, a line each; empty when the file holds no words.
    std::string synced, plain;
    bool instrumental = false;  // no words at all, or marked so ([au: instrumental])
    double lastTime = -1.0;     // seconds of the last time tag; < 0 without times
    std::string record;         // the song's LRCLIB record (JSON) with these lyrics
};

// The lyric text of a file's bytes (by the lyric files' rule for their encoding).
LyricText LyricTextOf(const std::string& bytes);

// The song's LRCLIB record as the answers carry it: with the lyrics of text, null ones without.
// A song of unknown length is given the time of its last line.
std::string SongJson(const SongRecord& song, const LyricText* text);

class LyricTexts {
public:
    // budget: the bytes kept at most; the least recently used go first.
    explicit LyricTexts(size_t budget = 64u << 20) : budget_(budget) {}
    // The lyrics of the song's file (by the lyric files' rule: a byte-order mark, else UTF-8,
    // else the encoding the bytes show, or the code page the service is told); null when it
    // cannot be read as a file. Kept while the song's path, modification time and size are
    // those it was read for: a file that changes is read again once the indexer has taken the
    // change (within a moment, by the folder watch).
    std::shared_ptr<const LyricText> Get(const SongRecord& song);

private:
    struct Kept {
        std::shared_ptr<const LyricText> text;
        std::string path;
        int64_t mtime = 0, size = 0;
        std::list<int64_t>::iterator use;
    };
    const size_t budget_;
    std::mutex mutex_;
    std::unordered_map<int64_t, Kept> kept_;  // by song id
    std::list<int64_t> uses_;                 // most recent first
    size_t bytes_ = 0;
};

}  // namespace vl::lyricsd
