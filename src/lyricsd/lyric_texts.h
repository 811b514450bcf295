#pragma once
// The texts of lyric files as the JSON answers carry them (the file's lines as they are, and
// the lines without time tags), kept in memory while the file stays as it was, so that a
// search answering twenty records does not read and parse twenty files each time.
//
// Threads: any number at once.
#include <sys/types.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vl::lyricsd {

struct LyricText {
    std::string synced, plain;  // UTF-8
};

class LyricTexts {
public:
    // budget: the bytes of text kept at most; the least recently used go first.
    explicit LyricTexts(size_t budget = 64u << 20) : budget_(budget) {}
    // The text of the file at path (by the lyric files' rule: a byte-order mark, else UTF-8,
    // else the encoding the bytes show, or the code page the service is told); null
    // when it is not a regular file or cannot be read.
    std::shared_ptr<const LyricText> Get(const std::string& path);

private:
    struct Kept {
        std::shared_ptr<const LyricText> text;
        int64_t mtime = 0, size = 0;
        std::list<std::string>::iterator use;
    };
    const size_t budget_;
    std::mutex mutex_;
    std::unordered_map<std::string, Kept> kept_;
    std::list<std::string> uses_;  // most recent first
    size_t bytes_ = 0;
};

}  // namespace vl::lyricsd
