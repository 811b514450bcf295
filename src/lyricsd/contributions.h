#pragma once
// Lyrics that the household's players publish (POST /api/publish): an LRCLIB-style record
// (trackName, artistName, albumName, duration, plainLyrics, syncedLyrics) from an account of
// --users, written as DIR/USER/"Artist - Title.lrc" and indexed at once, so that the next
// search finds it. Names are made safe for the file system and nothing is ever written outside
// DIR: a folder in the way that is a link or not a folder refuses the record. A user publishing
// the same song again replaces their own file.
//
// Threads: Publish may be called from any request thread; the index writes are serialised.
#include <functional>
#include <mutex>
#include <string>

#include "lyricsd/catalogue.h"

namespace vl::lyricsd {

// The largest record taken (the request body).
constexpr size_t kMaxPublishBytes = 1 << 20;

struct PublishResult {
    int status = 0;           // 201 stored and indexed; 400 a bad record; 500 not written
    std::string message;      // why, for a 4xx/5xx answer
    int64_t id = 0;           // the record's id in the index (201)
    std::string path;         // the file written (201)
};

class Contributions {
public:
    Contributions(std::string dir, std::string dbPath);
    // dir must exist as a folder (made when missing); false with error set otherwise.
    bool Prepare(std::string* error);
    PublishResult Publish(const std::string& user, const std::string& body);
    const std::string& Dir() const { return dir_; }
    // Runs after each record is indexed, with the catalogue that took it, before Publish returns.
    void SetAfterIndexed(std::function<void(Catalogue&)> afterIndexed) { afterIndexed_ = std::move(afterIndexed); }

private:
    std::string dir_;
    std::string dbPath_;
    std::mutex mutex_;
    Catalogue writer_;
    bool writerOpen_ = false;
    std::function<void(Catalogue&)> afterIndexed_;
};

// The user and pass of an "Authorization: Basic ..." header; false when there is none or it
// does not decode to "user:pass".
bool ParseBasicAuthorization(const std::string& header, std::string& user, std::string& pass);

// A name that can be one path component: no '/', no control characters, no leading dots or
// blanks, at most 100 characters; "_" when nothing is left.
std::wstring SafeFileName(const std::wstring& name);

}  // namespace vl::lyricsd
