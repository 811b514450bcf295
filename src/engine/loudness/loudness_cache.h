#pragma once
// The loudness measured of files without gain tags, kept in an SQLite file of the cache folder
// (loudness.sqlite) by path, size and modification time: a file changed since is measured again.
// Several programs may share the file.
//
// Threads: any; the calls are serialised.
#include <mutex>
#include <string>

#include "engine/types.h"

struct sqlite3;

namespace vl {

struct MeasuredLoudness {
    double trackGain = 0;  // dB to the reference
    double trackPeak = 0;
    bool hasAlbum = false;  // measured with the rest of its album
    double albumGain = 0;
    double albumPeak = 0;
};

class LoudnessCache {
public:
    // The cache folder's file, or another (tests).
    LoudnessCache();
    explicit LoudnessCache(const std::wstring& file);
    ~LoudnessCache();
    LoudnessCache(const LoudnessCache&) = delete;
    LoudnessCache& operator=(const LoudnessCache&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    // False when nothing is kept for the file as it is now.
    bool Find(const std::wstring& path, MeasuredLoudness& out);
    bool Store(const std::wstring& path, const MeasuredLoudness& value);
    // Gives tags without gains the measured ones, as if the file carried them.
    void FillTags(const std::wstring& path, ReplayGainTags& tags);

private:
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace vl
