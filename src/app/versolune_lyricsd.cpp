// versolune-lyricsd: serves the user's own LRC library to the player's lyrics search (and to
// other players through JSON), from an SQLite index kept in step with the folders.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/usage_error.h"
#include "lyricsd/catalogue.h"
#include "lyricsd/indexer.h"
#include "lyricsd/service.h"
#include "lyricsd/users.h"
#include "lyricsd/word_index.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// Printed by --help; the checks in main enforce the ranges it states.
const char kUsage[] =
    "usage: versolune-lyricsd --library DIR [--library DIR...] [options]\n"
    "Indexes the .lrc files under the folders and answers the player's lyrics search.\n"
    "  --library DIR      a folder of lyric files (recursive; may be given more than once)\n"
    "  --listen HOST:PORT where to listen (default 127.0.0.1:8731; port 0 picks a free one)\n"
    "  --db PATH          the index file (default lyricsd.sqlite in the data folder)\n"
    "  --users FILE       lines \"user:hash\" (crypt(3), e.g. mkpasswd -m yescrypt); then the\n"
    "                     search needs user and pass\n"
    "  --public-url URL   base of the addresses handed out (default: from the Host header)\n"
    "  --contributions DIR  take published lyrics (POST /api/publish) into DIR, which is\n"
    "                     indexed as a library too: with --users from its accounts (HTTP\n"
    "                     Basic), else from anyone who solves a challenge (LRCLIB's\n"
    "                     POST /api/request-challenge and X-Publish-Token), into DIR/anonymous\n"
    "  --publish-difficulty BITS|TARGET  the challenge's work: leading zero bits of the\n"
    "                     hash (0 to 64) or the target as 64 hex digits (default 24, as\n"
    "                     LRCLIB's: 000000FFFF...)\n"
    "  --quota MB,FILES   what each account may keep there (default 50,5000)\n"
    "  --publish-rate N   publishes an account may make a minute (default 30)\n"
    "  --head-seconds S   a request head not whole S seconds after its first byte gets\n"
    "                     408 (default 10)\n"
    "  --codepage NAME    code page of queries, answers and lyric files without a byte-order\n"
    "                     mark (default: UTF-8 for queries and answers; lyric files are read\n"
    "                     as UTF-8 when they are, else in the encoding their bytes show)\n"
    "  --version          the version\n"
    "  --help             this text\n"
    "\n"
    "Runs until SIGINT or SIGTERM. Exit status: 0 when stopped so, 1 when the index, the users\n"
    "file or the address cannot be used, 2 for a usage error.\n";

int UsageError(const std::string& message) { return vl::UsageError("versolune-lyricsd", message); }

// An absolute folder path without trailing slashes.
std::string LibraryPath(std::string dir) {
    // A relative folder is made absolute from the working folder; if getcwd fails it stays
    // relative.
    if (!dir.empty() && dir[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd))) dir = std::string(cwd) + "/" + dir;
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Trailing slashes are dropped, but / itself stays, so /lyrics and /lyrics/ compare equal when
    // the contributions folder is looked up among the libraries.
    return dir;
}

bool SplitListen(const std::string& value, std::string& host, int& port) {
    // The last colon splits, so an IPv6 host keeps its colons: [::1]:8731 gives port 8731 and,
    // with the brackets removed, host ::1; an empty host like :8731 is refused.
    size_t colon = value.find_last_of(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = value.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string p = value.substr(colon + 1);
    // At most five digits, so atoi cannot overflow; 99999 passes this test and is then refused by
    // the range check. Port 0 passes.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::atoi(p.c_str());
    return port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::vector<std::string> libraries;
    // A repeated option keeps its last value, and an empty string means not given; only --library
    // collects several values.
    std::string listen = "127.0.0.1:8731", db, usersFile, publicUrl, codepage, contributionsDir, quota, publishRate,
                                      difficulty, headSeconds;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("versolune-lyricsd %s\n", VERSOLUNE_VERSION);
            return 0;
        }
        // Points at the string that a value-taking option fills; nullptr for --library, which goes
        // into a list, and for anything unknown.
        std::string* target = a == "--listen" ? &listen : a == "--db" ? &db : a == "--users" ? &usersFile
                            : a == "--public-url" ? &publicUrl : a == "--codepage" ? &codepage
                            : a == "--contributions" ? &contributionsDir : a == "--quota" ? &quota
                            : a == "--publish-rate" ? &publishRate
                            : a == "--publish-difficulty" ? &difficulty
                            : a == "--head-seconds" ? &headSeconds : nullptr;
        if (a == "--library" || target) {
            // An empty next argument counts as missing, so --db '' is refused instead of meaning
            // the default.
            if (i + 1 >= argc || !*argv[i + 1]) return UsageError(a + " needs a value");
            if (target) *target = argv[++i];
            else libraries.push_back(LibraryPath(argv[++i]));
        } else {
            return UsageError("unknown argument " + a);
        }
    }
    // The contributions folder is indexed like any library; it is compared after LibraryPath, so
    // the same folder given both ways is added once.
    if (!contributionsDir.empty()) {
        contributionsDir = LibraryPath(contributionsDir);
        if (std::find(libraries.begin(), libraries.end(), contributionsDir) == libraries.end())
            libraries.push_back(contributionsDir);
    }
    // Checked after the contributions folder was added, so --contributions alone is enough.
    if (libraries.empty()) return UsageError("no --library given");
    vl::lyricsd::PublishLimits publishLimits;
    if (!quota.empty()) {
        long long mb = 0, files = 0;
        char end = 0;
        // %c catches trailing text: 50,5000x converts three items and is refused. MB above 2^30 is
        // refused, so the shift by 20 stays in range: 50 gives 52428800 bytes.
        if (std::sscanf(quota.c_str(), "%lld,%lld%c", &mb, &files, &end) != 2 || mb < 0 || files < 0 || mb > (1LL << 30))
            return UsageError("--quota needs MB,FILES");
        publishLimits.bytes = mb << 20;
        publishLimits.files = files;
    }
    if (!publishRate.empty()) {
        // At most six digits keeps atol in range; 0 is refused by the test below 1.
        if (publishRate.size() > 6 || publishRate.find_first_not_of("0123456789") != std::string::npos ||
            std::atol(publishRate.c_str()) < 1)
            return UsageError("--publish-rate needs a number");
        publishLimits.perMinute = static_cast<size_t>(std::atol(publishRate.c_str()));
    }
    vl::lyricsd::Sha256Digest publishTarget = vl::lyricsd::DefaultPublishTarget();
    // The default target stays unless a --publish-difficulty value was given; a value that does
    // not parse is a usage error.
    if (!difficulty.empty() && !vl::lyricsd::ParsePublishTarget(difficulty, publishTarget))
        return UsageError("--publish-difficulty needs a number of bits (0 to 64) or 64 hex digits");
    vl::lyricsd::ServiceOptions options;
    if (!headSeconds.empty()) {
        char* end = nullptr;
        options.headSeconds = std::strtod(headSeconds.c_str(), &end);
        // The whole text must be a number; the negated range test also refuses NaN, since every
        // comparison with NaN is false.
        if (*end || !(options.headSeconds > 0 && options.headSeconds <= 3600))
            return UsageError("--head-seconds needs a number of seconds (above 0, at most 3600)");
    }
    std::string host;
    int port = 0;
    if (!SplitListen(listen, host, port)) return UsageError("--listen needs HOST:PORT");
    // Only the scheme is checked here.
    if (!publicUrl.empty() && publicUrl.compare(0, 7, "http://") != 0 && publicUrl.compare(0, 8, "https://") != 0)
        return UsageError("--public-url needs an http:// or https:// address");
    // Without --codepage: the locale's, UTF-8 (set above), and lyric files by what they hold.
    if (!codepage.empty()) {
        // The code page is tested by converting the letter A; any result other than A is reported
        // as an unknown name.
        vl::SetAnsiCodePage(codepage);
        if (vl::AnsiToWide("A") != L"A") return UsageError("unknown code page " + codepage);
    }
    if (db.empty()) db = vl::NativePath(vl::JoinPath(vl::GetDataDir(), L"lyricsd.sqlite"));

    vl::lyricsd::Users users;
    std::string error;
    // Without --users the Users object stays empty, and the service gets nullptr instead of it.
    if (!usersFile.empty() && !users.Load(usersFile, &error)) {
        std::fprintf(stderr, "versolune-lyricsd: %s\n", error.c_str());
        return 1;
    }

    // Signals are taken by one thread, which stops the others.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before any thread starts, so every later thread inherits the mask and SIGINT and
    // SIGTERM reach only the stopper's sigwait. With SIGPIPE ignored, a write to a closed
    // connection fails with an error and the process goes on.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    vl::lyricsd::Contributions contributions(contributionsDir, db, publishLimits);
    // Prepared only when contributions are on; otherwise the object is still built, but the
    // service gets nullptr.
    if (!contributionsDir.empty() && !contributions.Prepare(&error)) {
        std::fprintf(stderr, "versolune-lyricsd: %s\n", error.c_str());
        return 1;
    }

    vl::lyricsd::Catalogue writer;
    // The catalogue opened with true: the indexer writes through it, and the word index reloads
    // from it after a scan or a watched change.
    if (!writer.Open(db, true, &error)) {
        std::fprintf(stderr, "versolune-lyricsd: %s\n", error.c_str());
        return 1;
    }
    vl::lyricsd::Indexer indexer(writer, libraries);
    // Searches read the index held in memory, loaded after every change of the catalogue.
    vl::lyricsd::WordIndex words;
    // After each indexed contribution, the in-memory word index reloads from the catalogue it is
    // given.
    contributions.SetAfterIndexed([&words](vl::lyricsd::Catalogue& c) { words.Load(c); });
    options.dbPath = db;
    options.publicUrl = publicUrl;
    options.users = usersFile.empty() ? nullptr : &users;
    options.contributions = contributionsDir.empty() ? nullptr : &contributions;
    options.words = &words;
    options.publishTarget = publishTarget;
    vl::lyricsd::Service service(options);

    // A signal may come at any moment, also during the first pass or before the server runs
    // (when its stop does nothing): the stop waits until the server runs or has ended.
    std::atomic<bool> stopping{false}, ended{false};
    // Waits for SIGINT or SIGTERM, stops the indexer, then polls every 10 ms until the service
    // runs, so a signal that comes before Run still stops the server once it starts. ended ends
    // the poll when main finishes first.
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        stopping = true;
        indexer.Stop();
        while (!ended) {
            if (service.IsRunning()) {
                service.Stop();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto finish = [&](int status) {
        // ended is set before the wake-up, so the stopper's poll ends instead of waiting for a
        // server that will never run.
        ended = true;
        // The signal thread may still wait: wake it the ordinary way.
        if (!stopping) kill(getpid(), SIGTERM);
        stopper.join();
        return status;
    };

    // Watches are set while the first pass walks, so nothing changed meanwhile is missed.
    if (!indexer.StartWatching(&error)) std::fprintf(stderr, "versolune-lyricsd: %s; changes are seen at the next start\n", error.c_str());
    // The kept index is loaded for the searches while the pass checks the files (a start over
    // a kept index mostly finds nothing changed); loaded again after a pass that changed it.
    bool loadedEarly = false;
    // Loads alongside Scan through its own catalogue opened with false; loadedEarly is read only
    // after the join.
    std::thread early([&] {
        vl::lyricsd::Catalogue reader;
        std::string ignored;
        loadedEarly = reader.Open(db, false, &ignored) && words.Load(reader);
    });
    indexer.Scan();
    early.join();
    // A signal during the scan ends with status 0 before any bind.
    if (stopping) return finish(0);
    // The word index reloads from the writer when the early load failed or the scan changed
    // anything; with 0 changes the early load stands.
    if ((!loadedEarly || indexer.changes() != 0) && !words.Load(writer)) {
        std::fprintf(stderr, "versolune-lyricsd: the index cannot be read\n");
        return finish(1);
    }

    // Cleared so the message adds strerror only when Bind left an errno set.
    errno = 0;
    int bound = service.Bind(host, port);
    // A result of 0 or less is failure; otherwise it is the port bound, which for --listen HOST:0
    // is the port that was picked.
    if (bound <= 0) {
        std::fprintf(stderr, "versolune-lyricsd: cannot listen on %s%s%s\n", listen.c_str(), errno ? ": " : "",
                     errno ? std::strerror(errno) : "");
        return finish(1);
    }
    bool v6 = host.find(':') != std::string::npos;
    std::string url = "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(bound);
    service.SetListenUrl(url);
    std::printf("listening on %s\n", url.c_str());
    // Flushed at once, so a script reading stdout learns the address, and with port 0 the port,
    // while the server runs.
    std::fflush(stdout);

    // Runs the watch loop on its own thread, reloading the word index through the callback it is
    // given.
    std::thread watcher([&] { indexer.WatchLoop([&] { words.Load(writer); }); });
    // If a signal already came, Run is skipped and the exit status is 0; otherwise Run's result
    // decides it.
    bool ok = stopping || service.Run();
    // Stops the watch loop so the join below returns, however Run ended.
    indexer.Stop();
    watcher.join();
    return finish(ok ? 0 : 1);
}
