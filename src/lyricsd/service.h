#pragma once
// The HTTP side of versolune-lyricsd: the player's lyrics-search protocol (bootstrap page,
// search request with grave-accent answer lines, lyric files by opaque address) and JSON
// endpoints for other players, and the publishing of lyrics: by the accounts of --users, or,
// without them, by anyone who solves a challenge (LRCLIB's publish tokens).
// Requests run on the server's worker threads, which read the index through a small shared
// pool of read-only catalogue connections.
#include <memory>
#include <string>

#include "lyricsd/contributions.h"
#include "lyricsd/publish_challenges.h"
#include "lyricsd/rate_window.h"
#include "lyricsd/request_front.h"
#include "lyricsd/users.h"

namespace vl::lyricsd {

class WordIndex;

struct ServiceOptions {
    std::string dbPath;
    std::string publicUrl;   // base of the addresses handed out; empty = from the Host header
    std::string listenUrl;   // the base when a request has no Host header (HTTP/1.0)
    Users* users = nullptr;  // null: user and pass are not asked for
    // null: nothing can be published. With users, a publish needs an account; without, a
    // solved challenge, and the record goes to the folder "anonymous".
    Contributions* contributions = nullptr;
    // What SHA-256(prefix + nonce) of a publish token must be at most.
    Sha256Digest publishTarget = DefaultPublishTarget();
    // Workers, each serving one whole request at a time; 0 = two per core, at least 4. The
    // front holds the waiting and idle connections, so a worker only computes and writes: more
    // workers than that only take turns on the cores, which stretches the slowest answers.
    int threads = 0;
    size_t readers = 0;      // index connections shared by the workers; 0 = one per core
    // What searches read (kept loaded by the owner); null: searches read the catalogue.
    const WordIndex* words = nullptr;
    // A request head not whole this long after its first byte gets 408.
    double headSeconds = FrontLimits().headSeconds;
};

class HttpServer;
class LyricTexts;
class ReaderPool;

class Service {
public:
    explicit Service(ServiceOptions options);
    ~Service();
    // Binds host:port (port 0 picks a free one); the port bound, or -1.
    int Bind(const std::string& host, int port);
    // The address it listens on, for requests without a Host header.
    void SetListenUrl(const std::string& url) { options_.listenUrl = url; }
    // Serves until Stop (from any thread).
    bool Run();
    void Stop();
    // True from the moment Run listens until it ends: a Stop before that does nothing.
    bool IsRunning() const;

private:
    void Routes();
    ServiceOptions options_;
    std::unique_ptr<ReaderPool> readers_;
    std::unique_ptr<LyricTexts> texts_;
    std::unique_ptr<HttpServer> server_;
    std::unique_ptr<PublishChallenges> challenges_;
    RateWindow challengesAsked_;  // by address
};

}  // namespace vl::lyricsd
