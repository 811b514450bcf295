// Publishing lyrics to versolune-lyricsd (POST /api/publish with an account, or with a solved
// challenge), from the player's client, from a script of LRCLIB's steps and from raw
// requests, against the real program on 127.0.0.1.
#include <crypt.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "lyrics/lrclib_client.h"
#include "lyrics/lyrics_model.h"
#include "lyrics/lyrics_publish.h"
#include "lyricsd/publish_challenges.h"
#include "platform/json_reader.h"
#include "platform/text.h"
#include "support/lyrics_service.h"
#include "support/shell_quote.h"
#include "support/test_support.h"

namespace vl {
namespace {

using test::LyricsService;

class LyricsdPublish : public ::testing::Test {
protected:
    void SetUp() override { Start({}); }
    // accounts: publishing needs an account of --users; else a solved challenge.
    void Start(const std::vector<std::string>& options, bool accounts = true) {
        // Dropping the previous service first means a second Start in one test replaces the
        // running service instead of keeping two.
        service_.reset();
        char salt[CRYPT_GENSALT_OUTPUT_SIZE];
        // The "$y$" prefix asks libxcrypt for a yescrypt salt at its default cost; the null buffer
        // and zero length let the library gather the random bytes itself.
        ASSERT_NE(crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof(salt)), nullptr);
        crypt_data data{};
        // The hash lives inside data, so it is used while data is still in scope, when the users
        // file is written just below.
        const char* hash = crypt_r("open sesame", salt, &data);
        ASSERT_NE(hash, nullptr);
        top_ = test::TempDir();
        // The users file holds one line, "name:hash"; the pass that matches it is "open sesame".
        ASSERT_TRUE(test::WriteFile(top_ + "/users", std::string("ali:") + hash + "\n"));
        std::filesystem::create_directories(top_ + "/library");
        // The contributions folder is always named; only the account check depends on accounts, so
        // the same fixture serves both ways of publishing.
        std::vector<std::string> args = {"--contributions", top_ + "/shared"};
        if (accounts) args.insert(args.end(), {"--users", top_ + "/users"});
        // Extra options come after the fixed ones, so a test adds flags such as --quota without
        // touching the folders.
        args.insert(args.end(), options.begin(), options.end());
        service_ = std::make_unique<LyricsService>(top_ + "/library", args);
        // When the start fails, the service's first line of output is shown to explain why.
        ASSERT_TRUE(service_->Started()) << service_->FirstLine();
    }
    // A null user sends no Authorization header at all, which is how the tests publish without an
    // account; path and headers let the same helper ask for a challenge.
    httplib::Result Post(const std::string& body, const char* user, const char* pass,
                         const char* type = "application/json", const httplib::Headers& headers = {},
                         const char* path = "/api/publish") {
        httplib::Client client("127.0.0.1", service_->Port());
        // A 20-second read timeout, so a request the service answers slowly still yields its
        // status rather than a failed result.
        client.set_read_timeout(20, 0);
        if (user) client.set_basic_auth(user, pass);
        return client.Post(path, headers, body, type);
    }
    // The prefix of a new challenge ("" when none is answered).
    std::string Challenge() {
        auto res = Post("", nullptr, nullptr, "application/json", {}, "/api/request-challenge");
        JsonValue answer;
        // Any failure (no answer, another status, bad JSON or no "prefix") collapses to "", which
        // callers catch by checking the prefix length.
        if (!res || res->status != 200 || !ParseJson(res->body, answer) || !answer.Find("prefix")) return "";
        return answer.Find("prefix")->text;
    }
    std::string Get(const std::string& target) {
        httplib::Client client("127.0.0.1", service_->Port());
        auto res = client.Get(target);
        // A failed request and any status but 200 both give "", so callers that search the body
        // for text simply find nothing.
        return res && res->status == 200 ? res->body : std::string();
    }
    // Every file under the temporary folder outside the library and the contributions.
    std::vector<std::string> FilesOutside() {
        std::vector<std::string> out;
        // Walks the whole temporary folder, library included; only files under shared/ and the
        // users file are left out, so any other file there is reported.
        for (const auto& e : std::filesystem::recursive_directory_iterator(top_)) {
            std::string p = e.path().string();
            // find(...) != 0 means the path does not start with the contributions folder; a path
            // that only contains it elsewhere still counts as outside.
            if (e.is_regular_file() && p.find(top_ + "/shared/") != 0 && p != top_ + "/users") out.push_back(p);
        }
        return out;
    }
    std::string top_;
    std::unique_ptr<LyricsService> service_;
};

TEST_F(LyricsdPublish, TheClientSharesAndOthersFindItAtOnce) {
    LyricsModel model;
    // The [offset:500] moves the times 0.5 s earlier and the shift adds 0.25 s: 1.50 − 0.50 + 0.25
    // = 1.25 and 3.00 − 0.50 + 0.25 = 2.75, as the record expects.
    model.LoadBytes("[ar:x]\n[offset:500]\n[00:01.50]Frère Jacques`Brother John\n[00:03.00]Dormez-vous?\n");
    model.ShiftTimes(0.25);
    // The duration of 12.5 s later shows in the stored file as [length:00:13].
    PublishRecord record = RecordOfLyrics(model, L"Frère Jacques", L"Traditional", L"Rounds", 12.5);
    // The synced text keeps the part after the grave accent while the plain text drops it; the
    // file's own [ar:x] tag is not carried into the record.
    EXPECT_EQ(record.syncedLyrics, L"[00:01.25]Frère Jacques`Brother John\n[00:02.75]Dormez-vous?\n");
    EXPECT_EQ(record.plainLyrics, L"Frère Jacques\nDormez-vous?\n");

    LyricsAccount account;
    account.server = Utf8ToWide(service_->Url());
    account.user = L"ali";
    // A pass one letter short must be refused with HTTP 401 before the right one is tried.
    account.pass = L"open sesam";
    std::string message;
    EXPECT_FALSE(PublishLyrics(account, record, message));
    EXPECT_NE(message.find("HTTP 401"), std::string::npos) << message;
    account.pass = L"open sesame";
    ASSERT_TRUE(PublishLyrics(account, record, message)) << message;

    // The search runs right after the publish with no waiting, so the published record must be
    // searchable at once.
    const std::string found = Get("/api/search?q=frere%20jacques&user=ali&pass=open%20sesame");
    EXPECT_NE(found.find("\"artistName\":\"Traditional\""), std::string::npos) << found;
    EXPECT_NE(found.find("[00:02.75]Dormez-vous?"), std::string::npos) << found;
    // A stored record lands in the account's own folder as "artist - title.lrc".
    const std::string file = test::ReadFile(top_ + "/shared/ali/Traditional - Frère Jacques.lrc");
    // The stored file takes its tags from the record (ar, ti, al, length) in that order, followed
    // by the synced lines.
    EXPECT_EQ(file, "[ar:Traditional]\n[ti:Frère Jacques]\n[al:Rounds]\n[length:00:13]\n"
                    "[00:01.25]Frère Jacques`Brother John\n[00:02.75]Dormez-vous?\n");
}

TEST_F(LyricsdPublish, BadRecordsAndMissingAccountsGetClearAnswers) {
    const std::string good =
        R"({"trackName":"Song","artistName":"Singer","albumName":null,"duration":61,"plainLyrics":"a","syncedLyrics":"[00:01.00]a"})";
    struct Row {
        const char* name;
        std::string body;
        const char* user;
        const char* pass;
        int status;
    };
    // The rows run in order against one service; only the last two are stored, so every refusal
    // must leave nothing behind.
    const std::vector<Row> rows = {
        {"no account", good, nullptr, nullptr, 401},
        {"wrong pass", good, "ali", "open", 401},
        {"unknown user", good, "bob", "open sesame", 401},
        {"broken JSON", "{\"trackName\":\"x\",", "ali", "open sesame", 400},
        {"not an object", "[1,2]", "ali", "open sesame", 400},
        {"missing field", R"({"trackName":"Song","artistName":"Singer","albumName":"","duration":1,"plainLyrics":"a"})",
         "ali", "open sesame", 400},
        {"empty artist", R"({"trackName":"Song","artistName":" ","albumName":"","duration":1,"plainLyrics":"a","syncedLyrics":null})",
         "ali", "open sesame", 400},
        {"a number for a name", R"({"trackName":5,"artistName":"S","albumName":"","duration":1,"plainLyrics":"a","syncedLyrics":null})",
         "ali", "open sesame", 400},
        {"10 MB", "{\"trackName\":\"" + std::string(10 << 20, 'x') + "\"}", "ali", "open sesame", 413},
        {"a path for a name",
         R"({"trackName":"../../x","artistName":"../..","albumName":"","duration":null,"plainLyrics":"a","syncedLyrics":null})",
         "ali", "open sesame", 201},
        {"accepted", good, "ali", "open sesame", 201},
    };
    // For a refusal, the JSON error body must carry the same code as the HTTP status.
    for (const Row& row : rows) {
        auto res = Post(row.body, row.user, row.pass);
        ASSERT_TRUE(res) << row.name;
        EXPECT_EQ(res->status, row.status) << row.name << ": " << res->body;
        if (row.status >= 400) {
            EXPECT_EQ(test::ErrorAnswerCode(res->body), row.status) << row.name << ": " << res->body;
        }
    }
    // The path-like names of the "a path for a name" row must not have led to any file outside the
    // account's folder.
    EXPECT_EQ(FilesOutside(), std::vector<std::string>{}) << "nothing written outside the folder";
    // Slashes and leading dots in the names are rewritten so the file stays in shared/ali, while
    // the tags keep the names as sent; a null duration gives no [length:] and the plain lyrics
    // stand as the only line.
    EXPECT_EQ(test::ReadFile(top_ + "/shared/ali/_.. - .._.._x.lrc"), "[ar:../..]\n[ti:../../x]\na\n");
    // The "accepted" row's synced lyrics are what a search returns.
    EXPECT_NE(Get("/api/search?q=song&user=ali&pass=open%20sesame").find("[00:01.00]a"), std::string::npos);
}

// Track and lyrics are pasted into the JSON as they are, so callers pass text with no quote or
// backslash; the singer is always "Singer" and 61 s shows as [length:01:01].
std::string Record(const std::string& track, const std::string& lyrics) {
    return R"({"trackName":")" + track + R"(","artistName":"Singer","albumName":null,"duration":61,"plainLyrics":")" +
           lyrics + R"(","syncedLyrics":null})";
}

// An account keeps at most its quota of files and bytes (replacing a file of its own is no
// new file) and publishes at most so many times a minute.
TEST_F(LyricsdPublish, AnAccountHasAQuotaAndARate) {
    // The quota allows three files and 1 MB; the rate allows 7 publishes a minute. Refused
    // publishes count toward the rate too: the 507 rows are the 4th and 6th tries, so the 7th try
    // is still let through and the 8th gets 429.
    Start({"--quota", "1,3", "--publish-rate", "7"});
    // 600 KiB: one such file fits in 1 MB, but a second one (the B row) would take the account
    // past it.
    const std::string big(600 << 10, 'x');
    struct Row {
        const char* name;
        std::string body;
        int status;
    };
    const Row rows[] = {
        {"first file", Record("A", "a"), 201},
        {"second file", Record("B", "b"), 201},
        {"third file", Record("C", "c"), 201},
        {"a fourth file", Record("D", "d"), 507},
        {"a file replaced", Record("A", big), 201},
        {"over 1 MB", Record("B", big), 507},
        {"seventh this minute", Record("C", "c2"), 201},
        {"eighth this minute", Record("C", "c3"), 429},
    };
    for (const Row& row : rows) {
        auto res = Post(row.body, "ali", "open sesame");
        ASSERT_TRUE(res) << row.name;
        EXPECT_EQ(res->status, row.status) << row.name << ": " << res->body;
        if (row.status != 201) {
            EXPECT_EQ(test::ErrorAnswerCode(res->body), row.status) << row.name << ": " << res->body;
        }
        if (row.status == 429) {
            // Retry-After is read as seconds; it must point somewhere within the next minute.
            const long wait = std::atol(res->get_header_value("Retry-After").c_str());
            EXPECT_GE(wait, 1) << row.name;
            EXPECT_LE(wait, 60) << row.name;
        }
    }
    // B keeps its small text because the big replacement was refused.
    EXPECT_EQ(test::ReadFile(top_ + "/shared/ali/Singer - B.lrc"), "[ar:Singer]\n[ti:B]\n[length:01:01]\nb\n");
    EXPECT_FALSE(std::filesystem::exists(top_ + "/shared/ali/Singer - D.lrc"));
}

// Many publishes of one song at once all succeed; names too long for the file system are
// shortened and stay apart; a body is judged by its type and size, not its announced form.
TEST_F(LyricsdPublish, SameSongAtOnceLongNamesAndBodyTypes) {
    // A high rate so the 40 concurrent publishes and the rows after them are never limited.
    Start({"--publish-rate", "1000"});
    std::vector<std::thread> threads;
    std::atomic<int> created{0}, others{0};
    // Four threads of ten publishes each all name one song, so every request rewrites the same
    // file; 40 successes show no concurrent write fails.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                auto res = Post(Record("Same", "take " + std::to_string(t) + " " + std::to_string(i)), "ali", "open sesame");
                (res && res->status == 201 ? created : others)++;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(created.load(), 40);
    EXPECT_EQ(others.load(), 0);

    std::string stem;
    // The stem is 89 × 3 = 267 bytes; with "Singer - " (9), a last character (3) and ".lrc" (4)
    // the name would be 283 bytes, over the 255 a name may take.
    for (int i = 0; i < 89; ++i) stem += "\xE6\xAD\x8C";  // 89 characters of 3 bytes
    // The two titles differ only in their last character, which shortening would cut off, yet they
    // must still get two files.
    for (const char* last : {"\xE4\xB8\x80", "\xE4\xBA\x8C"}) {
        auto res = Post(Record(stem + last, last), "ali", "open sesame");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 201) << res->body;
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(top_ + "/shared/ali")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // One "Same" file plus the two long names makes three.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Singer - Same.lrc");
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_LE(names[i].size(), 255u) << names[i];
        // The first 60 characters (180 bytes) of the stem survive whole after "Singer - ".
        EXPECT_EQ(names[i].compare(0, 9 + 3 * 60, "Singer - " + stem.substr(0, 3 * 60)), 0) << names[i];
        EXPECT_EQ(names[i].substr(names[i].size() - 4), ".lrc") << names[i];
    }
    EXPECT_NE(names[1], names[2]);

    const std::string twenty = Record("Twenty", std::string(20 << 10, 'y'));
    struct Row {
        const char* type;
        int status;
    };
    // The body is the same 20 KiB JSON each time; only the Content-Type decides: form and text
    // types get 415, and JSON with a charset parameter passes.
    for (Row row : {Row{"application/x-www-form-urlencoded", 415}, Row{"text/plain", 415},
                    Row{"application/json; charset=utf-8", 201}, Row{"application/json", 201}}) {
        auto res = Post(twenty, "ali", "open sesame", row.type);
        ASSERT_TRUE(res) << row.type;
        EXPECT_EQ(res->status, row.status) << row.type << ": " << res->body;
    }
}

// A nonce of prefix whose hash does (or does not) start with a zero byte: at 8 bits of
// difficulty, the ones that solve the challenge.
std::string Nonce(const std::string& prefix, bool solves) {
    // Counts n up from 0 until the first hash byte is zero (or, for a wrong nonce, not zero); a
    // zero first byte is exactly 8 leading zero bits, so a solving nonce takes about 256 tries on
    // average.
    for (int n = 0;; ++n)
        if ((lyricsd::Sha256(prefix + std::to_string(n))[0] == 0) == solves) return std::to_string(n);
}

// Without --users, anyone who solves a challenge publishes, into the folder "anonymous"; a
// token is good once.
TEST_F(LyricsdPublish, LrclibClientsPublishWithAChallengeSolved) {
    // No --users, so publishing goes through challenges, each needing 8 leading zero bits.
    Start({"--publish-difficulty", "8"}, false);
    int status = -1;
    // The script's stderr is merged into out, so its errors show when the status is not 0.
    const std::string out = test::CaptureCommand("/usr/bin/python3 " + test::ShellQuote(test::SourceDir() + "/tests/lyricsd/lrclib_publish.py") +
                                                 " " + test::ShellQuote(service_->Url()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(test::ReadFile(top_ + "/shared/anonymous/Traditional - Frère Jacques.lrc"),
              "[ar:Traditional]\n[ti:Frère Jacques]\n[al:Rounds]\n[length:00:12]\n"
              "[00:01.25] Frère Jacques\n[00:02.75] Dormez-vous?\n");

    const std::string prefix = Challenge(), other = Challenge();
    ASSERT_EQ(prefix.size(), 32u);
    ASSERT_EQ(other.size(), 32u);
    // A token is "PREFIX:NONCE" with a solving nonce.
    const std::string solved = prefix + ":" + Nonce(prefix, true);
    struct Row {
        const char* name;
        const char* token;  // null: no header
        std::string value;
        bool basic;
        int status;
    };
    // Order matters: "used again" must follow "solved" because a token is good once; the last row
    // uses the second prefix so its token is fresh.
    const Row rows[] = {
        {"no token", nullptr, "", false, 400},
        {"an account instead", nullptr, "", true, 400},
        {"not PREFIX:NONCE", "X-Publish-Token", prefix, false, 400},
        {"a prefix never handed out", "X-Publish-Token", std::string(32, 'Q') + ":7", false, 400},
        {"a wrong nonce", "X-Publish-Token", prefix + ":" + Nonce(prefix, false), false, 400},
        {"solved", "X-Publish-Token", solved, false, 201},
        {"used again", "X-Publish-Token", solved, false, 400},
        {"a lower-case name, with an account too", "x-publish-token", other + ":" + Nonce(other, true), true, 201},
    };
    for (const Row& row : rows) {
        httplib::Headers headers;
        if (row.token) headers.emplace(row.token, row.value);
        // Each row's name is its title, so the file name shows which rows were stored.
        auto res = Post(Record(row.name, "la"), row.basic ? "ali" : nullptr, "open sesame", "application/json", headers);
        ASSERT_TRUE(res) << row.name;
        EXPECT_EQ(res->status, row.status) << row.name << ": " << res->body;
        if (row.status == 400) {
            EXPECT_NE(res->body.find("\"IncorrectPublishToken\""), std::string::npos) << row.name << ": " << res->body;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(top_ + "/shared/anonymous/Singer - solved.lrc"));
    EXPECT_FALSE(std::filesystem::exists(top_ + "/shared/anonymous/Singer - used again.lrc"));
}

// The player's LRCLIB client solves the service's challenge, publishes, and reads the record
// back; lyrics without times go with syncedLyrics null; an empty text is not sent unless the
// song is said to be instrumental; a challenge it cannot solve in time is cancelled.
TEST_F(LyricsdPublish, ThePlayersLrclibClientPublishesAndReadsBack) {
    // 12 bits make solving take real work for the client, but still finish quickly.
    Start({"--publish-difficulty", "12"}, false);
    struct Row {
        const char* name;
        const char* lrc;
        bool instrumental;
        bool stored;
        const char* message;  // a part of it
        const char* file;     // what the service keeps; null: nothing
    };
    const Row rows[] = {
        {"Synced", "[00:01.50]Frère Jacques\n[00:03.00]Dormez-vous?\n", false, true, "reads back as sent",
         "[ar:Singer]\n[ti:Synced]\n[length:01:01]\n[00:01.50]Frère Jacques\n[00:03.00]Dormez-vous?\n"},
        {"Plain", "Frère Jacques\nDormez-vous?\n", false, true, "reads back as sent",
         "[ar:Singer]\n[ti:Plain]\n[length:01:01]\nFrère Jacques\nDormez-vous?\n"},
        {"Empty", "", false, false, "instrumental", nullptr},
    };
    for (const Row& row : rows) {
        LyricsModel model;
        // Texts that start with a time tag are loaded as LRC; others as unsynced lines.
        if (row.lrc[0] == '[') model.LoadBytes(row.lrc);
        else model.LoadUnsynced(Utf8ToWide(row.lrc));
        // The empty album and 61 s give files with no [al:] tag and [length:01:01].
        PublishRecord record = RecordOfLyrics(model, Utf8ToWide(row.name), L"Singer", L"", 61.0);
        record.instrumental = row.instrumental;
        LrclibClient client(Utf8ToWide(service_->Url()));
        std::string message;
        EXPECT_EQ(client.Publish(record, message), row.stored) << row.name << ": " << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << row.name << ": " << message;
        const std::string path = top_ + "/shared/anonymous/Singer - " + row.name + ".lrc";
        if (row.file) {
            EXPECT_EQ(test::ReadFile(path), row.file) << row.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(path)) << row.name;
        }
    }

    // A fresh service with 64 bits of difficulty, which the client cannot solve in the test's
    // time, so only Cancel ends the publish.
    Start({"--publish-difficulty", "64"}, false);
    LrclibClient client(Utf8ToWide(service_->Url()));
    std::atomic<uint64_t> worked{0};
    // The progress callback reports how many nonces were tried; the canceller waits for the first
    // report so Cancel arrives during solving, not before Publish starts.
    client.SetPublishProgress([&](uint64_t tried) { worked = tried; });
    std::thread canceller([&] {
        while (worked == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client.Cancel();
    });
    LyricsModel model;
    model.LoadBytes("[00:01.00]la\n");
    std::string message;
    EXPECT_FALSE(client.Publish(RecordOfLyrics(model, L"Never", L"Singer", L"", 61.0), message));
    canceller.join();
    EXPECT_EQ(message, "cancelled");
    // Nothing was stored, so the anonymous folder was never created.
    EXPECT_FALSE(std::filesystem::exists(top_ + "/shared/anonymous"));
}

// What goes over the wire, seen by a server of the test's own that answers a record other
// than the one sent: the client names itself, sends the token and the instrumental record,
// and says the read-back differs.
TEST(LrclibClientPublish, SendsTheTokenAndNamesItselfAndComparesTheReadBack) {
    // A server of the test's own, so the request the client sends can be checked byte for byte.
    httplib::Server server;
    std::string agent, token, body;
    const std::string prefix = "AbCdEfGhIjKlMnOpQrStUvWxYz012345";
    // The client must find a nonce that makes the first hash byte of prefix + nonce fall below
    // 0x10; the check at the end tests exactly that.
    server.Post("/api/request-challenge", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"prefix":")" + prefix + R"(","target":"0FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"})",
                        "application/json");
    });
    // Records what the client sent and answers 201 with no body.
    server.Post("/api/publish", [&](const httplib::Request& req, httplib::Response& res) {
        agent = req.get_header_value("User-Agent");
        token = req.get_header_value("X-Publish-Token");
        body = req.body;
        res.status = 201;
    });
    // The read-back record holds "other" instead of the empty lyrics sent, so the client must call
    // the result different while still counting the publish as stored.
    server.Get("/api/get", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":1,"trackName":"Song","artistName":"Singer","duration":61,"plainLyrics":"other","syncedLyrics":null})",
                        "application/json");
    });
    // Any free port on the loopback address; the server listens on its own thread until stop()
    // after the publish.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    LrclibClient client(L"http://127.0.0.1:" + std::to_wstring(port));
    // Empty lyrics are sent only because the record is marked instrumental.
    PublishRecord record{L"Song", L"Singer", L"", 61.0, L"", L""};
    record.instrumental = true;
    std::string message;
    const bool stored = client.Publish(record, message);
    server.stop();
    serving.join();
    EXPECT_TRUE(stored) << message;
    EXPECT_NE(message.find("different"), std::string::npos) << message;
    EXPECT_EQ(agent, LyricsUserAgent());
    EXPECT_NE(agent.find("Versolune "), std::string::npos);
    ASSERT_EQ(token.rfind(prefix + ":", 0), 0u) << token;
    const std::string nonce = token.substr(prefix.size() + 1);
    EXPECT_LT(lyricsd::Sha256(prefix + nonce)[0], 0x10) << token;
    // The duration is sent with three decimals, the empty album as "" and empty synced lyrics as
    // null.
    EXPECT_EQ(body, R"({"trackName":"Song","artistName":"Singer","albumName":"","duration":61.000,"plainLyrics":"","syncedLyrics":null})");
}

// With --users, publishing takes an account: a challenge or a token is refused like no account.
TEST_F(LyricsdPublish, AccountsRequiredRefuseTheChallengePath) {
    // SetUp started the service with --users, so even asking for a challenge is refused with 401.
    auto challenge = Post("", nullptr, nullptr, "application/json", {}, "/api/request-challenge");
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->status, 401) << challenge->body;
    // A token without an account is answered like no account at all.
    auto res = Post(Record("Song", "a"), nullptr, nullptr, "application/json",
                    {{"X-Publish-Token", std::string(32, 'Q') + ":7"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401) << res->body;
    EXPECT_EQ(test::ErrorAnswerCode(res->body), 401) << res->body;
    EXPECT_FALSE(std::filesystem::exists(top_ + "/shared/anonymous"));
}

}  // namespace
}  // namespace vl
