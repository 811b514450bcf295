/*
 * Keeps measured loudness in an SQLite table keyed by the file's resolved path. The table also
 * stores the file's size and its modification time in nanoseconds, so a lookup hits only while all
 * three still match. Every call prepares a fresh statement through Statement and binds the file's
 * identity with BindFile, under the mutex. A database that fails to open or to take the schema
 * leaves db_ null, and every call then reports nothing.
 */
#include "engine/loudness/loudness_cache.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "platform/cache_dir.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vl {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS loudness (path TEXT PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT NULL,"
    " track_gain REAL NOT NULL, track_peak REAL NOT NULL, album_gain REAL, album_peak REAL);";

// The file's size and modification time (ns); false when it cannot be read.
bool Identity(const std::wstring& path, int64_t& size, int64_t& mtime) {
    struct stat st {};
    if (stat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = st.st_size;
    // Seconds and nanoseconds are joined into one count: 12 s and 500 ns give 12000000500.
    mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// The file's own path: one key whatever folder or link it was named from.
std::string Key(const std::wstring& path) {
    std::string native = NativePath(path);
    // When realpath fails, the unresolved native path is kept as the key.
    if (char* real = realpath(native.c_str(), nullptr)) {
        native = real;
        std::free(real);
    }
    return native;
}

// The file's key, size and time into parameters 1, 2 and 3; false when it cannot be read.
bool BindFile(sqlite3_stmt* statement, const std::wstring& path) {
    int64_t size = 0, mtime = 0;
    if (!statement || !Identity(path, size, mtime)) return false;
    const std::string key = Key(path);
    // SQLITE_TRANSIENT makes SQLite copy the text, because key is destroyed when this function
    // returns.
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, size);
    sqlite3_bind_int64(statement, 3, mtime);
    return true;
}

struct Statement {
    sqlite3_stmt* s = nullptr;
    // A failed prepare leaves s null, and BindFile turns that into a false return.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
};

}  // namespace

LoudnessCache::LoudnessCache() : LoudnessCache(JoinPath(GetCacheDir(), L"loudness.sqlite")) {}

LoudnessCache::LoudnessCache(const std::wstring& file) {
    if (sqlite3_open_v2(NativePath(file).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed
        // before being dropped.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Several programs may share the file. A locked database is retried for up to two seconds, and
    // WAL lets readers go on while one process writes.
    sqlite3_busy_timeout(db_, 2000);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Not a cache we can use (a damaged file): play on without it.
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

LoudnessCache::~LoudnessCache() { sqlite3_close(db_); }

bool LoudnessCache::Find(const std::wstring& path, MeasuredLoudness& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) return false;
    Statement q(db_, "SELECT track_gain, track_peak, album_gain, album_peak FROM loudness"
                     " WHERE path = ?1 AND size = ?2 AND mtime = ?3;");
    if (!BindFile(q.s, path) || sqlite3_step(q.s) != SQLITE_ROW) return false;
    out.trackGain = sqlite3_column_double(q.s, 0);
    out.trackPeak = sqlite3_column_double(q.s, 1);
    // A NULL album gain marks a row stored without album values.
    out.hasAlbum = sqlite3_column_type(q.s, 2) != SQLITE_NULL;
    out.albumGain = out.hasAlbum ? sqlite3_column_double(q.s, 2) : 0;
    out.albumPeak = out.hasAlbum ? sqlite3_column_double(q.s, 3) : 0;
    return true;
}

bool LoudnessCache::Store(const std::wstring& path, const MeasuredLoudness& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) return false;
    // The path is the primary key, so a new measure replaces the row kept for the file's earlier
    // size and time.
    Statement q(db_, "INSERT OR REPLACE INTO loudness (path, size, mtime, track_gain, track_peak, album_gain, album_peak)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);");
    if (!BindFile(q.s, path)) return false;
    sqlite3_bind_double(q.s, 4, value.trackGain);
    sqlite3_bind_double(q.s, 5, value.trackPeak);
    // Parameters 6 and 7 stay unbound here and store NULL, which Find reads back as no album.
    if (value.hasAlbum) {
        sqlite3_bind_double(q.s, 6, value.albumGain);
        sqlite3_bind_double(q.s, 7, value.albumPeak);
    }
    return sqlite3_step(q.s) == SQLITE_DONE;
}

void LoudnessCache::FillTags(const std::wstring& path, ReplayGainTags& tags) {
    MeasuredLoudness m;
    // Any gain already in the tags wins; the cache is consulted only when neither track nor album
    // gain is present.
    if (tags.hasTrack || tags.hasAlbum || !Find(path, m)) return;
    tags.hasTrack = true;
    tags.trackGain = m.trackGain;
    tags.trackPeak = m.trackPeak;
    tags.hasAlbum = m.hasAlbum;
    tags.albumGain = m.albumGain;
    tags.albumPeak = m.albumPeak;
}

}  // namespace vl
