// The service's search alone, without HTTP: the catalogue's SQL and full-text search against the
// word index held in memory, over one generated catalogue, the same queries in one run. Prints
// p50, p99 and mean per query for the player's search (titles, title starts, word prefixes,
// half with the singer, 15 hits) and for the free text search of /api/search (two random words
// in title or singer, 20 hits), and the ratios; also the time to load the word index and the
// memory it added.
//
// usage: bench_lyricsd_search [FILES] [QUERIES]   (defaults: 100000, 4000)
#include <sys/resource.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lyricsd/catalogue.h"
#include "lyricsd/word_index.h"

namespace {

using Clock = std::chrono::steady_clock;

// Titles and singers are built from these words. The title lambda only raises a first letter in a
// to z, so "über" stays lowercase while "love" becomes "Love".
const std::vector<std::wstring> kWords = {
    L"love",  L"night",  L"heart",  L"fire",   L"rain",   L"dream",  L"river",  L"moon",    L"song",
    L"light", L"road",   L"home",   L"blue",   L"summer", L"child",  L"golden", L"dance",   L"wind",
    L"sky",   L"sea",    L"time",   L"heaven", L"stone",  L"city",   L"angel",  L"shadow",  L"winter",
    L"morning", L"lonely", L"frère", L"café",  L"señor",  L"über",   L"naïve",  L"garçon", L"smörgåsbord"};

// Wall-clock figures per query, in ms.
struct Figures {
    double p50 = 0, p99 = 0, mean = 0;
    double cpuP99 = 0;  // the thread's own time: without the moments other programs had the core
};

// This thread's own CPU time in ms, read around each query beside the wall clock.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <typename Search>
Figures Measure(const std::vector<vl::lyricsd::SearchQuery>& queries, int limit, Search search, size_t& hits) {
    std::vector<double> ms, cpu;
    ms.reserve(queries.size());
    cpu.reserve(queries.size());
    hits = 0;
    for (const vl::lyricsd::SearchQuery& q : queries) {
        auto t0 = Clock::now();
        double c0 = ThreadCpuMs();
        hits += search(q, limit).size();
        cpu.push_back(ThreadCpuMs() - c0);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    // Sorts in place and takes index min(size - 1, size * 99 / 100): 3960 of 4000 queries, 0 of
    // one.
    auto p99 = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * 99 / 100)];
    };
    Figures f;
    // Each time is divided before adding, so the sum is the mean.
    for (double m : ms) f.mean += m / static_cast<double>(ms.size());
    // p50 is read from ms only after p99 has sorted it; reading it first would take an unsorted
    // middle value.
    f.p99 = p99(ms);
    f.p50 = ms[ms.size() / 2];
    f.cpuP99 = p99(cpu);
    return f;
}

// The second field of /proc/self/statm is the count of resident pages, turned into KB by the page
// size; it gives 0 when the file cannot be read.
long ResidentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const size_t queryCount = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 4000;
    char dir[] = "/tmp/bench-lyricsd-search-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string db = std::string(dir) + "/index.sqlite";

    // The fixed seed makes the catalogue and the queries the same on every run.
    std::mt19937 random(7);
    auto pick = [&](const std::vector<std::wstring>& from) { return from[random() % from.size()]; };
    auto title = [](std::wstring w) {
        if (!w.empty() && w[0] >= L'a' && w[0] <= L'z') w[0] = static_cast<wchar_t>(w[0] - 32);
        return w;
    };
    std::vector<std::pair<std::wstring, std::wstring>> songs;  // singer, title
    vl::lyricsd::Catalogue catalogue;
    std::string error;
    if (!catalogue.Open(db, true, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto t0 = Clock::now();
    catalogue.Begin();
    for (int i = 0; i < files; ++i) {
        // A folder holds 100 songs, and its singer follows from its number: folder 3 gives "Singer
        // 3 Fire".
        const int folder = i / 100;
        vl::lyricsd::SongRecord r;
        r.singer = L"Singer " + std::to_wstring(folder) + L" " + title(kWords[static_cast<size_t>(folder) % kWords.size()]);
        // Takes one to four random words, each followed by a space, then the song's number in its
        // folder, as in "Rain Moon 42".
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) r.title += title(pick(kWords)) + L" ";
        r.title += std::to_wstring(i % 100);
        r.path = std::string(dir) + "/" + std::to_string(folder) + "/" + std::to_string(i % 100) + ".lrc";
        catalogue.Put(r, std::string(dir) + "/" + std::to_string(folder));
        songs.emplace_back(r.singer, r.title);
    }
    // The word index is loaded only after the commit and the merge of the text index, so it reads
    // the finished catalogue.
    catalogue.Commit();
    catalogue.MergeTextIndex();
    std::printf("catalogue: %d songs in %.1f s\n", files, std::chrono::duration<double>(Clock::now() - t0).count());

    const long before = ResidentKb();
    vl::lyricsd::WordIndex index;
    t0 = Clock::now();
    index.Load(catalogue);
    std::printf("word index: loaded in %.0f ms, %.1f MB more resident memory\n",
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), (ResidentKb() - before) / 1024.0);

    // The player's search: a whole title, its first words, or the start of its first word;
    // half with the singer.
    std::vector<vl::lyricsd::SearchQuery> player, freeText;
    for (size_t i = 0; i < queryCount; ++i) {
        const auto& [singer, t] = songs[random() % songs.size()];
        std::vector<std::wstring> words;
        // Splits the title at single spaces; a missing space gives npos, cut to the size, so the
        // last word runs to the end.
        for (size_t at = 0; at < t.size();) {
            size_t end = std::min(t.find(L' ', at), t.size());
            words.push_back(t.substr(at, end - at));
            at = end + 1;
        }
        std::wstring q;
        switch (random() % 3) {
        case 0: q = t; break;
        case 1:
            // Takes every word but the last two when there are more than two, otherwise only the
            // first: "Rain Moon 42" gives "Rain" and a five-word title gives its first three
            // words.
            for (size_t w = 0; w < std::max<size_t>(1, words.size() > 2 ? words.size() - 2 : 1); ++w)
                q += (q.empty() ? L"" : L" ") + words[w];
            break;
        // Takes the first three characters of the first word: "Rain" gives "Rai", and "Sky" stays
        // whole.
        default: q = words[0].substr(0, 3);
        }
        // The singer is added to a random half of the queries; the last field is false for the
        // player's search and true for the free text.
        player.push_back({q, random() % 2 ? singer : std::wstring(), false});
        // Two random words, which may be the same word twice.
        freeText.push_back({pick(kWords) + L" " + pick(kWords), std::wstring(), true});
    }

    std::printf("%-34s %10s %10s %10s %12s %8s\n", "run", "p50 ms", "p99 ms", "mean ms", "p99 cpu ms", "hits");
    for (auto [name, queries, limit] : {std::tuple{"player's search", &player, 15}, std::tuple{"free text (api)", &freeText, 20}}) {
        size_t oldHits = 0, newHits = 0;
        // The catalogue's search runs before the word index's search over the same queries.
        Figures old = Measure(*queries, limit, [&](const auto& q, int n) { return catalogue.Search(q, n); }, oldHits);
        Figures now = Measure(*queries, limit, [&](const auto& q, int n) { return index.Search(q, n); }, newHits);
        std::printf("%-34s %10.3f %10.3f %10.3f %12.3f %8zu\n", (std::string(name) + ", catalogue").c_str(), old.p50,
                    old.p99, old.mean, old.cpuP99, oldHits);
        std::printf("%-34s %10.3f %10.3f %10.3f %12.3f %8zu\n", (std::string(name) + ", word index").c_str(), now.p50,
                    now.p99, now.mean, now.cpuP99, newHits);
        // A ratio above 1 means the word index was faster.
        std::printf("%-34s %10.1f %10.1f %10.1f %12.1f\n", "ratio catalogue/word index", old.p50 / now.p50,
                    old.p99 / now.p99, old.mean / now.mean, old.cpuP99 / now.cpuP99);
    }
    // The exit status is 1 when the temporary directory cannot be removed.
    std::string rm = std::string("rm -rf '") + dir + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
