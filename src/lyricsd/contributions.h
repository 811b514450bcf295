#pragma once
// Lyrics that the household's players publish (POST /api/publish): an LRCLIB-style record
// (trackName, artistName, albumName, duration, plainLyrics, syncedLyrics) from an account of
// --users (or from "anonymous", by proof of work), written as DIR/USER/"Artist - Title.lrc"
// and indexed at once, so that the next
// search finds it. Names are made safe for the file system and nothing is ever written outside
// DIR: a folder in the way that is a link or not a folder refuses the record. A user publishing
// the same song again replaces their own file. Each account has a quota of bytes and files in
// its folder (507 beyond it) and a bound on publishes a minute (429 beyond it).
//
// Threads: Publish may be called from any request thread; publishes are serialised.
#include <functional>
#include <mutex>
#include <string>

#include "lyricsd/catalogue.h"
#include "lyricsd/rate_window.h"

namespace vl::lyricsd {

// The largest record taken (the request body).
constexpr size_t kMaxPublishBytes = 1 << 20;

struct PublishLimits {
    int64_t bytes = 50 << 20;  // in an account's folder
    int64_t files = 5000;
    size_t perMinute = 30;     // publishes of an account
};

struct PublishResult {
    int status = 0;           // 201 stored and indexed; 400 a bad record; 429 too many a minute;
                              // 507 over the account's quota; 500 not written
    std::string message;      // why, for a 4xx/5xx answer
    long retryAfter = 0;      // seconds (429)
    int64_t id = 0;           // the record's id in the index (201)
    std::string path;         // the file written (201)
};

class Contributions {
public:
    Contributions(std::string dir, std::string dbPath, PublishLimits limits = PublishLimits());
    // dir must exist as a folder (made when missing); false with error set otherwise.
    bool Prepare(std::string* error);
    // rateKey: who the bound on publishes a minute counts (empty: the user).
    PublishResult Publish(const std::string& user, const std::string& body, const std::string& rateKey = std::string());
    const std::string& Dir() const { return dir_; }
    // Runs after each record is indexed, with the catalogue that took it, before Publish returns.
    void SetAfterIndexed(std::function<void(Catalogue&)> afterIndexed) { afterIndexed_ = std::move(afterIndexed); }

private:
    std::string dir_;
    std::string dbPath_;
    const PublishLimits limits_;
    RateWindow publishes_;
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

// stem + extension as a file name of at most maxBytes bytes: a longer stem is cut at a character
// boundary and ends in "~" and a hash of the whole stem, so that long names stay apart.
std::string FileNameWithin(const std::string& stem, const std::string& extension, size_t maxBytes);

}  // namespace vl::lyricsd
