// Lyrics for a whole list against the scripted LRCLIB-style service: what each entry comes to
// and what is saved, a few requests at once and a pause when the service says too many, and a
// cancel that ends the run at once without a half-written file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lyrics/lyrics_batch.h"
#include "lyrics/lyrics_search.h"
#include "platform/files.h"
#include "platform/json_reader.h"
#include "platform/text.h"
#include "support/lyrics_script_server.h"
#include "support/test_support.h"
#include "support/wav_file.h"

namespace vl::test {
namespace {

using Clock = std::chrono::steady_clock;

// Builds one record in the scripted service's JSON. The duration of 2 matches the two-second WAVs
// that Song writes. A nonzero answerStatus adds an "answerStatus" field; the Broken case passes
// 500 and then expects an error naming 500. The "\\n" in the synced text is a JSON escape, so the
// record holds a real newline.
std::string Record(int id, const std::string& title, const std::string& plain, const std::string& synced,
                   int answerStatus = 0) {
    return "{\"id\":" + std::to_string(id) + ",\"trackName\":\"" + title +
           "\",\"artistName\":\"Band\",\"albumName\":\"\",\"duration\":2,\"instrumental\":false,\"plainLyrics\":\"" +
           plain + "\",\"syncedLyrics\":\"" + synced + "\"" +
           (answerStatus ? ",\"answerStatus\":" + std::to_string(answerStatus) : std::string()) + "}";
}

// Writes one record per song, with ids from 1 and titles from "Song 0", to match the files that
// Songs(n) writes. For example, Records(2) gives ids 1 and 2 titled "Song 0" and "Song 1", and
// each carries the synced line that SyncedFile("line") expects.
std::string Records(int songs) {
    std::string out = "[";
    for (int i = 0; i < songs; ++i)
        out += (i ? "," : "") + Record(i + 1, "Song " + std::to_string(i), "line", "[00:01.00]line\\n");
    return out + "]";
}

// The lyric file the service's synced "[00:01.00]TEXT\n" becomes.
std::string SyncedFile(const std::string& text) {
    // The result is the byte-order mark FF FE followed by UTF-16LE text; SyncedFile("line")
    // encodes "[00:01.00]line\n".
    return "\xFF\xFE" + WideToUtf16Le(Utf8ToWide("[00:01.00]" + text + "\n"));
}

// Reads the service's counters from /stats. A key missing from the answer reads -1. A failed fetch
// or parse returns an empty map, and the callers' operator[] then yields 0 for each key.
std::map<std::string, double> Stats(const LyricsScriptServer& server) {
    LyricsSearchClient http;
    std::string body;
    long status = 0;
    std::map<std::string, double> out;
    JsonValue root;
    if (!http.FetchBody(server.WideUrl("/stats"), 4096, body, &status) || !ParseJson(body, root)) return out;
    for (const char* key : {"requests", "peak", "refused"}) out[key] = root.NumberOf(key, -1);
    return out;
}

// Skips every name that starts with a dot, which covers "." and ".."; a folder that cannot be
// opened gives an empty list.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

class LyricsBatchTest : public ::testing::Test {
protected:
    // Each test gets its own home, set before any code reads VERSOLUNE_HOME, so the lyric folders
    // and misses file of earlier tests do not carry over.
    void SetUp() override {
        home = TempDir();
        setenv("VERSOLUNE_HOME", home.c_str(), 1);
        music = TempDir();
    }
    // The WAV has no tags, so the artist and title can only come from the name "Band - title.wav".
    // The default of two seconds matches the records' duration.
    PlaylistEntry Song(const std::string& title, double seconds = 2.0) {
        const std::string path = music + "/Band - " + title + ".wav";
        EXPECT_TRUE(WriteWav(path, MakeTone(8000, 1, seconds)));
        PlaylistEntry entry;
        entry.path = WidePath(path);
        return entry;
    }
    std::vector<PlaylistEntry> Songs(int n) {
        std::vector<PlaylistEntry> entries;
        for (int i = 0; i < n; ++i) entries.push_back(Song("Song " + std::to_string(i)));
        return entries;
    }
    // Sets a single lrclib provider at the server's root, with the lyrics folder and the misses
    // file under the test's home.
    LyricsBatchOptions Options(const LyricsScriptServer& server) {
        LyricsBatchOptions options;
        options.providers = {{L"lrclib", server.WideUrl("")}};
        options.lyricsFolder = WidePath(home + "/lyrics");
        options.missesPath = WidePath(home + "/misses.txt");
        return options;
    }
    // Runs the batch to its end; the results by the entries' file names.
    std::map<std::string, BatchEntryResult> Run(std::vector<PlaylistEntry> entries, LyricsBatchOptions options) {
        std::map<std::string, BatchEntryResult> results;
        LyricsBatch batch(std::move(entries), std::move(options));
        bool finished = false;
        // Results are keyed by base name, so the stream entry lands under "radio"; two entries
        // with the same base name would overwrite each other.
        EXPECT_TRUE(batch.Start([&](const BatchEntryResult& r) { results[NativePath(BaseName(r.path))] = r; },
                                [&] { finished = true; }));
        batch.Wait();
        EXPECT_TRUE(finished);
        return results;
    }
    // A plain substring count over the recorded requests. It only suits titles without spaces that
    // are no prefix of another title, which holds for every caller here.
    size_t Asked(const LyricsScriptServer& server, const std::string& title) {
        size_t n = 0;
        for (const std::string& r : server.Requests()) n += r.find("track_name=" + title) != std::string::npos;
        return n;
    }

    std::string home, music;
};

TEST_F(LyricsBatchTest, EachEntryEndsAsFoundAndSavedAsTheSettingSays) {
    const std::string records = "[" + Record(1, "Synced", "synced line", "[00:01.00]synced line\\n") + "," +
                                Record(2, "Plain", "plain line", "") + "," +
                                Record(3, "Broken", "x", "[00:01.00]x\\n", 500) + "]";
    LyricsScriptServer server("", TempDir(), {}, records);
    ASSERT_TRUE(server.Started());
    std::vector<PlaylistEntry> entries = {Song("Synced"), Song("Plain"), Song("Unknown"), Song("Broken"),
                                          Song("Kept")};
    // With a lyric file already beside the song, the batch must keep it untouched and, as checked
    // below, never ask the service.
    ASSERT_TRUE(WriteFile(music + "/Band - Kept.lrc", "[00:01.00]mine\n"));
    PlaylistEntry stream;
    // Nothing listens on port 1 of the loopback here, so the entry must end as an error keyed
    // "radio".
    stream.path = L"http://127.0.0.1:1/radio";
    entries.push_back(stream);

    std::map<std::string, BatchEntryResult> results = Run(entries, Options(server));
    struct Case {
        const char* file;
        BatchOutcome outcome;
        std::string lrc;  // the lyric file beside the song afterwards; empty: none
    } cases[] = {
        {"Band - Synced.wav", BatchOutcome::kSynced, SyncedFile("synced line")},
        {"Band - Plain.wav", BatchOutcome::kPlain, "\xFF\xFE" + WideToUtf16Le(L"plain line")},
        {"Band - Unknown.wav", BatchOutcome::kNone, ""},
        {"Band - Broken.wav", BatchOutcome::kError, ""},
        {"Band - Kept.wav", BatchOutcome::kKept, "[00:01.00]mine\n"},
        {"radio", BatchOutcome::kError, ""},
    };
    ASSERT_EQ(std::size(cases), results.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const BatchEntryResult& r = results[c.file];
        EXPECT_EQ(BatchOutcomeName(c.outcome), std::string(BatchOutcomeName(r.outcome))) << r.error;
        // Swaps the four-character ".wav" for ".lrc"; for "radio" this gives "r.lrc", which simply
        // must not exist.
        const std::string lrc = music + "/" + std::string(c.file).substr(0, std::string(c.file).size() - 4) + ".lrc";
        if (c.lrc.empty()) {
            EXPECT_FALSE(FileExists(WidePath(lrc)));
        } else {
            EXPECT_EQ(c.lrc, ReadFile(lrc));
        }
    }
    // The length was read from the file: the exact record was asked for.
    EXPECT_EQ(L"Synced", results["Band - Synced.wav"].track.title);
    // The 2.0 seconds is the WAV's own length, so the lookup measured the file.
    EXPECT_NEAR(2.0, results["Band - Synced.wav"].track.seconds, 0.01);
    EXPECT_NE(std::string::npos, results["Band - Broken.wav"].error.find("500"));
    EXPECT_EQ(0u, Asked(server, "Kept"));

    // Again: the miss is not asked for a week, the failure is.
    const size_t unknown = Asked(server, "Unknown"), broken = Asked(server, "Broken");
    // If Unknown had not been asked for the first time, the unchanged count below would prove
    // nothing.
    ASSERT_GT(unknown, 0u);
    // entries[2] is Unknown and entries[3] is Broken.
    results = Run({entries[2], entries[3]}, Options(server));
    EXPECT_TRUE(results["Band - Unknown.wav"].recentMiss);
    EXPECT_EQ(BatchOutcome::kNone, results["Band - Unknown.wav"].outcome);
    EXPECT_EQ(unknown, Asked(server, "Unknown"));
    EXPECT_GT(Asked(server, "Broken"), broken);

    // Saved into the songs' tags only: no lyric file; a WAV's tags cannot take them, so the
    // file is written all the same rather than the lyrics lost.
    LyricsBatchOptions tagsOnly = Options(server);
    tagsOnly.place = LyricsSavePlace::kTags;
    tagsOnly.replace = true;
    // The first run's file is removed, so the check below can only pass if this run wrote the file
    // again.
    ASSERT_EQ(0, unlink((music + "/Band - Synced.lrc").c_str()));
    results = Run({entries[0]}, tagsOnly);
    EXPECT_EQ(BatchOutcome::kSynced, results["Band - Synced.wav"].outcome);
    EXPECT_EQ(SyncedFile("synced line"), ReadFile(music + "/Band - Synced.lrc"));
}

TEST_F(LyricsBatchTest, AtMostFourRequestsAtOnceAndAPauseWhenTheServiceSaysTooMany) {
    const int songs = 24;
    {
        // A latency of 100 ms keeps each request open long enough for concurrent requests to
        // overlap, so the peak counter shows how many the batch sends at once.
        LyricsScriptServer server("", TempDir(), {}, Records(songs), {"--latency", "100"});
        ASSERT_TRUE(server.Started());
        std::map<std::string, BatchEntryResult> results = Run(Songs(songs), Options(server));
        ASSERT_EQ(size_t(songs), results.size());
        for (auto& [name, r] : results) EXPECT_EQ(BatchOutcome::kSynced, r.outcome) << name << ": " << r.error;
        std::map<std::string, double> stats = Stats(server);
        EXPECT_LE(stats["peak"], 4);
        EXPECT_GE(stats["peak"], 2);  // side by side indeed
        EXPECT_EQ(0, stats["refused"]);
    }
    // The first run's lyric files are removed; otherwise every entry would end as kept instead of
    // synced, and no request would go out.
    for (const std::string& name : FolderNames(music)) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lrc") == 0) {
            ASSERT_EQ(0, unlink((music + "/" + name).c_str()));
        }
    }

    // Two at once only: the refused requests wait out Retry-After (1 s) and are asked again,
    // and fewer go at once from then on.
    LyricsScriptServer server("", TempDir(), {}, Records(songs), {"--latency", "20", "--at-once", "2"});
    ASSERT_TRUE(server.Started());
    const Clock::time_point start = Clock::now();
    std::map<std::string, BatchEntryResult> results = Run(Songs(songs), Options(server));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(size_t(songs), results.size());
    for (auto& [name, r] : results) EXPECT_EQ(BatchOutcome::kSynced, r.outcome) << name << ": " << r.error;
    std::map<std::string, double> stats = Stats(server);
    // Allows at most songs / 3 = 8 refusals: after the first refusals the batch must send fewer at
    // once, or most of the 24 would be refused.
    EXPECT_GE(stats["refused"], 1);
    EXPECT_LE(stats["refused"], songs / 3);
    EXPECT_LE(stats["peak"], 4);
    // The run must take at least one second, the Retry-After that the refused requests had to wait
    // out.
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 10.0);
}

TEST_F(LyricsBatchTest, CancelEndsTheRunAtOnceAndLeavesOnlyWholeFiles) {
    const int songs = 40;
    // Each request takes 400 ms, so with 40 songs the run is far from done when the cancel comes.
    LyricsScriptServer server("", TempDir(), {}, Records(songs), {"--latency", "400"});
    ASSERT_TRUE(server.Started());
    std::mutex lock;
    std::condition_variable changed;
    int reported = 0;
    LyricsBatch batch(Songs(songs), Options(server));
    // The callback runs on the batch's side. Every reported entry must be synced, and the count is
    // guarded by lock because the main thread reads it.
    ASSERT_TRUE(batch.Start([&](const BatchEntryResult& r) {
        EXPECT_EQ(BatchOutcome::kSynced, r.outcome) << r.error;
        std::lock_guard<std::mutex> hold(lock);
        ++reported;
        changed.notify_all();
    }));
    {
        std::unique_lock<std::mutex> hold(lock);
        // Waits up to 20 s for two reports, so the cancel falls mid-run while requests are open.
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(20), [&] { return reported >= 2; }));
    }
    // Requests are in progress now (400 ms each): they are abandoned, not waited for.
    const Clock::time_point start = Clock::now();
    batch.Cancel();
    batch.Wait();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 0.3);
    // After 600 ms, longer than one request's latency, the request count must not have grown,
    // which shows nothing was sent after the cancel.
    const size_t requests = server.Requests().size();
    usleep(600 * 1000);
    EXPECT_EQ(requests, server.Requests().size());

    // Every file there is a song or a whole lyric file, one for each entry reported.
    int lyricFiles = 0;
    for (const std::string& name : FolderNames(music)) {
        // Names of four characters or fewer are compared whole, so they fail the check below.
        const std::string kind = name.size() > 4 ? name.substr(name.size() - 4) : name;
        // Any other name, such as a temporary file left by an interrupted write, fails here.
        ASSERT_TRUE(kind == ".wav" || kind == ".lrc") << name;
        if (kind == ".lrc") {
            ++lyricFiles;
            EXPECT_EQ(SyncedFile("line"), ReadFile(music + "/" + name)) << name;
        }
    }
    // Requires exactly one lyric file per reported entry, and fewer than all songs, so the run
    // really was cut short.
    EXPECT_EQ(reported, lyricFiles);
    EXPECT_LT(lyricFiles, songs);
}

}  // namespace
}  // namespace vl::test
