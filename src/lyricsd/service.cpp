#include "lyricsd/service.h"

#include <httplib.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include "lyrics/lyrics_model.h"
#include "lyricsd/catalogue.h"
#include "lyricsd/error_answer.h"
#include "lyricsd/http_server.h"
#include "lyricsd/indexer.h"
#include "lyricsd/lyric_texts.h"
#include "lyricsd/query_string.h"
#include "lyricsd/reader_pool.h"
#include "lyricsd/text_fold.h"
#include "lyricsd/word_index.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace vl::lyricsd {

namespace {

constexpr int kDefaultCount = 15;
constexpr int kMaxCount = 100;
constexpr int kJsonSearchLimit = 20;
// Challenges one address may ask for a minute: a client asks for one per publish.
constexpr size_t kChallengesPerMinute = 60;
// The folder of records published by token.
const char kAnonymous[] = "anonymous";

// Runs lookup on a pooled reader, which is given back before the answer is built. False when
// the index cannot be read.
template <typename Lookup>
bool Read(ReaderPool& readers, Lookup lookup) {
    ReaderPool::Lease reader = readers.Acquire();
    if (!reader) return false;
    lookup(*reader);
    return true;
}

// The first hits of a search, from the word index when there is one. False when the index
// cannot be read.
bool Find(ReaderPool& readers, const WordIndex* words, const SearchQuery& query, int limit, std::vector<SongRecord>& hits) {
    if (words) {
        hits = words->Search(query, limit);
        return true;
    }
    return Read(readers, [&](Catalogue& c) { hits = c.Search(query, limit); });
}

// An error answer, and its line in the log: the path and the reason, never the query or the
// headers (they carry passwords).
void Fail(const httplib::Request& req, httplib::Response& res, int status, const std::string& why,
          const char* name = nullptr) {
    std::fprintf(stderr, "versolune-lyricsd: %s %s %.200s: %d %s\n", req.remote_addr.c_str(), req.method.c_str(),
                 req.path.c_str(), status, why.c_str());
    res.status = status;
    res.set_content(ErrorJson(status, why, name), "application/json");
}

// 401, asking for Basic authentication.
void NeedAccount(const httplib::Request& req, httplib::Response& res) {
    res.set_header("WWW-Authenticate", "Basic realm=\"versolune-lyricsd\"");
    Fail(req, res, 401, "an account of the service is needed");
}

// The answer to a publish: 201 with the record's id, else the refusal.
void Answer(const PublishResult& r, const httplib::Request& req, httplib::Response& res) {
    if (r.retryAfter > 0) res.set_header("Retry-After", std::to_string(r.retryAfter));
    if (r.status != 201) return Fail(req, res, r.status, r.message);
    res.status = 201;
    res.set_content("{\"id\":" + std::to_string(r.id) + "}", "application/json");
}

// A Host header that can be put into an address: a name or address and a port, nothing else.
bool IsSafeHost(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

// Text for one field of an answer line: no grave accent and no line end may split it.
std::wstring LineField(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'`') c = L'\'';
        else if (c == L'\r' || c == L'\n') c = L' ';
    return text;
}

// An LRCLIB record of the song with its lyrics (null when its file cannot be read).
std::string SongJson(const SongRecord& r, LyricTexts& texts) {
    std::shared_ptr<const LyricText> text = texts.Get(r);
    return text ? text->record : lyricsd::SongJson(r, nullptr);
}

// A miss, as common as a hit: not logged.
void TrackNotFound(httplib::Response& res) {
    res.status = 404;
    res.set_content(ErrorJson(404, "Failed to find specified track", "TrackNotFound"), "application/json");
}

// Whether the account may go on; else the refusal is answered: `refused` for a wrong pass (401
// asks for Basic authentication), 429 with the wait when there were too many.
bool Admitted(Users& users, const std::string& user, const std::string& pass, const httplib::Request& req,
              httplib::Response& res, int refused) {
    long wait = 0;
    switch (users.Admit(user, pass, req.remote_addr, &wait)) {
        case Users::kAccepted:
            return true;
        case Users::kTooMany:
            res.set_header("Retry-After", std::to_string(wait));
            Fail(req, res, 429, "too many wrong passwords: try again in " + std::to_string(wait) + " s");
            return false;
        case Users::kRefused:
            break;
    }
    if (refused == 401) {
        NeedAccount(req, res);
    } else {
        Fail(req, res, refused, "user or pass not accepted");
    }
    return false;
}

size_t WorkerCount(int threads) {
    if (threads > 0) return static_cast<size_t>(threads);
    return std::max<size_t>(4, 2 * std::max(1u, std::thread::hardware_concurrency()));
}

// The bounds of a request: the head as the front's defaults but for its time, the body a
// published record.
FrontLimits RequestLimits(const ServiceOptions& options) {
    FrontLimits limits;
    limits.headSeconds = options.headSeconds;
    limits.maxBodyBytes = kMaxPublishBytes;
    limits.bodyType = "application/json";
    return limits;
}

}  // namespace

Service::Service(ServiceOptions options)
    : options_(std::move(options)),
      readers_(std::make_unique<ReaderPool>(options_.dbPath, options_.readers)),
      texts_(std::make_unique<LyricTexts>()),
      server_(std::make_unique<HttpServer>(WorkerCount(options_.threads), RequestLimits(options_))),
      challenges_(std::make_unique<PublishChallenges>(options_.publishTarget)),
      challengesAsked_(kChallengesPerMinute, std::chrono::minutes(1)) {
    // A published record is the only body taken; a larger one gets 413 before it is read.
    server_->set_payload_max_length(kMaxPublishBytes);
    // Connections are not ended after a count of answers: an idle one costs a socket, not a
    // worker, and many clients reconnecting at once would overflow the listen queue.
    server_->set_keep_alive_max_count(std::numeric_limits<int>::max());
    // What the answers announce; the front ends idle connections after the same time.
    server_->set_keep_alive_timeout(static_cast<time_t>(RequestLimits(options_).idleSeconds));
    Routes();
}

Service::~Service() = default;

int Service::Bind(const std::string& host, int port) {
    // An address in use is an error: with SO_REUSEPORT (the library's default) a second
    // service would start on it and take a share of the connections.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    if (port == 0) return server_->bind_to_any_port(host);
    return server_->bind_to_port(host, port) ? port : -1;
}

bool Service::Run() { return server_->Serve(); }

void Service::Stop() { server_->stop(); }

bool Service::IsRunning() const { return server_->is_running(); }

void Service::Routes() {
    const ServiceOptions& o = options_;
    ReaderPool& readers = *readers_;
    LyricTexts& texts = *texts_;
    // The address the answers point at: --public-url, else what the client called us by.
    auto base = [&o](const httplib::Request& req, std::string& out) {
        if (!o.publicUrl.empty()) {
            out = o.publicUrl;
            while (!out.empty() && out.back() == '/') out.pop_back();
            return true;
        }
        if (!req.has_header("Host") && !o.listenUrl.empty()) {
            out = o.listenUrl;
            return true;
        }
        std::string host = req.get_header_value("Host");
        if (!IsSafeHost(host)) return false;
        out = "http://" + host;
        return true;
    };
    // user and pass of the query; always allowed without --users. A refusal is answered.
    auto allowed = [&o](const httplib::Request& req, const QueryString& q, httplib::Response& res) {
        return !o.users || Admitted(*o.users, q.Get("user"), q.Get("pass"), req, res, 403);
    };

    server_->Get("/songsearch.htm", [base](const httplib::Request& req, httplib::Response& res) {
        std::string url;
        if (!base(req, url)) return Fail(req, res, 400, "bad Host header");
        // The player takes the whole body as the search address: no line end after it.
        res.set_content(url + "/search", "text/plain");
    });

    server_->Get("/search", [&o, &readers, base, allowed](const httplib::Request& req, httplib::Response& res) {
        QueryString q = ParseQueryString(req.target);
        if (!q.error.empty()) return Fail(req, res, 400, q.error);
        if (!allowed(req, q, res)) return;
        std::wstring title = AnsiToWide(q.Get("title"));
        if (FoldedWords(title).empty()) return Fail(req, res, 400, "title needs a letter or digit");
        int count = kDefaultCount;
        if (q.Has("count")) {
            std::string c = q.Get("count");
            if (c.empty() || c.size() > 6 || c.find_first_not_of("0123456789") != std::string::npos)
                return Fail(req, res, 400, "count is not a number");
            count = std::min(std::atoi(c.c_str()), kMaxCount);
        }
        std::string url;
        if (!base(req, url)) return Fail(req, res, 400, "bad Host header");
        SearchQuery query{title, AnsiToWide(q.Get("singer")), false};
        std::vector<SongRecord> hits;
        if (!Find(readers, o.words, query, count, hits))
            return Fail(req, res, 503, "index not readable");
        std::string body;
        for (const SongRecord& r : hits) {
            body += WideToAnsi(LineField(r.singer) + L"`" + LineField(r.title) + L"`");
            body += url + "/lrc/" + r.token + ".lrc\r\n";
        }
        res.set_content(body, "text/plain");
    });

    server_->Get(R"(/lrc/([0-9a-f]{16})\.lrc)", [&readers](const httplib::Request& req, httplib::Response& res) {
        SongRecord r;
        bool found = false;
        if (!Read(readers, [&](Catalogue& c) { found = c.GetByToken(req.matches[1], r); }))
            return Fail(req, res, 503, "index not readable");
        std::string bytes;
        struct stat st;
        // Only a path from the index reaches the file system, never one from the request.
        if (!found || stat(r.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !ReadFileBytes(WidePath(r.path), bytes, kMaxIndexedLyricBytes))
            return Fail(req, res, 404, "no such lyric file");
        res.set_content(bytes, "text/plain");
    });

    server_->Get("/api/search", [&o, &readers, &texts, allowed](const httplib::Request& req, httplib::Response& res) {
        QueryString q = ParseQueryString(req.target);
        if (!q.error.empty()) return Fail(req, res, 400, q.error);
        if (!allowed(req, q, res)) return;
        SearchQuery query;
        if (q.Has("q")) {
            query.title = Utf8ToWide(q.Get("q"));
            query.anyColumn = true;
        } else {
            query.title = Utf8ToWide(q.Get("track_name"));
            query.singer = Utf8ToWide(q.Get("artist_name"));
        }
        if (FoldedWords(query.title).empty()) return Fail(req, res, 400, "q or track_name needs a letter or digit");
        std::vector<SongRecord> hits;
        if (!Find(readers, o.words, query, kJsonSearchLimit, hits))
            return Fail(req, res, 503, "index not readable");
        std::string body = "[";
        for (const SongRecord& r : hits) {
            if (body.size() > 1) body += ',';
            body += SongJson(r, texts);
        }
        body += ']';
        res.set_content(body, "application/json");
    });

    server_->Get("/api/get", [&o, &readers, &texts, allowed](const httplib::Request& req, httplib::Response& res) {
        QueryString q = ParseQueryString(req.target);
        if (!q.error.empty()) return Fail(req, res, 400, q.error);
        if (!allowed(req, q, res)) return;
        std::wstring track = Utf8ToWide(q.Get("track_name")), artist = Utf8ToWide(q.Get("artist_name"));
        if (FoldedWords(track).empty() || FoldedWords(artist).empty())
            return Fail(req, res, 400, "track_name and artist_name are needed");
        double duration = -1.0;
        if (q.Has("duration")) {
            char* end = nullptr;
            std::string d = q.Get("duration");
            duration = std::strtod(d.c_str(), &end);
            if (d.empty() || *end || !std::isfinite(duration) || duration < 0) return Fail(req, res, 400, "bad duration");
        }
        std::wstring album = FoldedKey(Utf8ToWide(q.Get("album_name")));
        std::vector<SongRecord> hits;
        if (!Find(readers, o.words, SearchQuery{track, artist, false}, 50, hits))
            return Fail(req, res, 503, "index not readable");
        std::wstring wantTitle = FoldedKey(track), wantSinger = FoldedKey(artist);
        for (const SongRecord& r : hits) {
            if (FoldedKey(r.title) != wantTitle || FoldedKey(r.singer) != wantSinger) continue;
            if (!album.empty() && !r.album.empty() && FoldedKey(r.album) != album) continue;
            if (duration >= 0 && r.duration >= 0 && std::fabs(duration - r.duration) > 2.0) continue;
            res.set_content(SongJson(r, texts), "application/json");
            return;
        }
        TrackNotFound(res);
    });

    server_->Get(R"(/api/get/([0-9]{1,18}))", [&readers, &texts, allowed](const httplib::Request& req, httplib::Response& res) {
        QueryString q = ParseQueryString(req.target);
        if (!q.error.empty()) return Fail(req, res, 400, q.error);
        if (!allowed(req, q, res)) return;
        SongRecord r;
        bool found = false;
        if (!Read(readers, [&](Catalogue& c) { found = c.GetById(std::atoll(req.matches[1].str().c_str()), r); }))
            return Fail(req, res, 503, "index not readable");
        if (!found) return TrackNotFound(res);
        res.set_content(SongJson(r, texts), "application/json");
    });

    PublishChallenges& challenges = *challenges_;
    RateWindow& asked = challengesAsked_;
    server_->Post("/api/request-challenge", [&o, &challenges, &asked](const httplib::Request& req, httplib::Response& res) {
        if (!o.contributions) return Fail(req, res, 403, "publishing is not enabled here");
        if (o.users) return NeedAccount(req, res);
        std::string prefix;
        if (long wait = asked.Wait(req.remote_addr)) {
            res.set_header("Retry-After", std::to_string(wait));
            return Fail(req, res, 429, "more than " + std::to_string(kChallengesPerMinute) +
                                           " challenges a minute: try again in " + std::to_string(wait) + " s");
        }
        asked.Add(req.remote_addr);
        long wait = 1;
        if (!challenges.Issue(prefix, &wait)) {
            res.set_header("Retry-After", std::to_string(wait));
            return Fail(req, res, 503, "too many open challenges: try again in " + std::to_string(wait) + " s");
        }
        res.set_content("{\"prefix\":\"" + prefix + "\",\"target\":\"" + challenges.TargetHex() + "\"}",
                        "application/json");
    });

    server_->Post("/api/publish", [&o, &challenges](const httplib::Request& req, httplib::Response& res) {
        if (!o.contributions) return Fail(req, res, 403, "publishing is not enabled here");
        if (o.users) {
            std::string user, pass;
            ParseBasicAuthorization(req.get_header_value("Authorization"), user, pass);
            if (!Admitted(*o.users, user, pass, req, res, 401)) return;
            return Answer(o.contributions->Publish(user, req.body), req, res);
        }
        if (!req.has_header("X-Publish-Token"))
            return Fail(req, res, 400, "an X-Publish-Token header is needed", "IncorrectPublishToken");
        PublishChallenges::Verdict verdict = challenges.Redeem(req.get_header_value("X-Publish-Token"));
        if (verdict != PublishChallenges::kSolved)
            return Fail(req, res, 400, PublishChallenges::Reason(verdict), "IncorrectPublishToken");
        // Strangers share the folder and its quota; each address has its own rate.
        Answer(o.contributions->Publish(kAnonymous, req.body, std::string(kAnonymous) + " " + req.remote_addr), req, res);
    });

    server_->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404 && res.body.empty()) Fail(req, res, 404, "not found");
        else if (res.status == 413 && res.body.empty()) Fail(req, res, 413, "the request is larger than 1 MB");
        else if (res.status >= 400 && res.body.empty()) Fail(req, res, res.status, "bad request");
    });
}

}  // namespace vl::lyricsd
