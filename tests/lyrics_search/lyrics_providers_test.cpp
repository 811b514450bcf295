// The lyrics providers: the JSON records, matching a record to the playing song, the lookup
// over the provider list against the scripted service and the real one, and the week a miss
// is remembered.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lyrics/auto_lyrics.h"
#include "lyrics/lrclib_client.h"
#include "lyrics/lyrics_lookup.h"
#include "lyrics/lyrics_providers.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/lyrics_script_server.h"
#include "support/lyrics_service.h"
#include "support/shelf_lyrics_provider.h"
#include "support/test_support.h"

namespace vl::test {
namespace {

// The text of a lyric file as the lookup writes it (UTF-16LE after a byte-order mark).
std::string TextOfLyricFile(const std::string& bytes) {
    // When the FF FE mark is missing, the raw bytes come back behind a "not UTF-16: " prefix, so a
    // wrong encoding shows up in the failure message instead of being decoded.
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return "not UTF-16: " + bytes;
    return WideToUtf8(Utf16LeToWide(bytes.substr(2)));
}

TEST(LyricsJsonAnswer, ReadsRecordsAndRefusesWhatIsNoRecord) {
    struct Case {
        std::string body;
        bool ok;
        std::string rows;  // "title|artist|album|seconds|synced|plain|instrumental" per row, ';' between
    } cases[] = {
        {R"({"id":7,"name":"x","trackName":"Song","artistName":"Band","albumName":"LP","duration":61.5,)"
         R"("instrumental":false,"plainLyrics":"la","syncedLyrics":"[00:01.00]la"})",
         true, "Song|Band|LP|61.5|[00:01.00]la|la|0"},
        {R"([{"trackName":"A","duration":1},{"trackName":"B","instrumental":true,"plainLyrics":null}])", true,
         "A|||1|||0;B||||||1"},
        {"[]", true, ""},
        {R"([{"artistName":"no title"}, 5, "text", null])", true, ""},
        {R"({"trackName":"\u00e9\ud83c\udfb5\ud800x \"q\"\n"})", true, "\xC3\xA9\xF0\x9F\x8E\xB5\xEF\xBF\xBDx \"q\"\n||||||0"},
        {R"({"trackName":"T","duration":"long","syncedLyrics":7})", true, "T||||||0"},
        {"not json", false, ""},
        {"<html>502 Bad Gateway</html>", false, ""},
        {R"([{"trackName":"A"})", false, ""},
        {R"({"trackName":"A"} x)", false, ""},
        {R"({"trackName":"\u12"})", false, ""},
        {R"("just text")", false, ""},
        {std::string(100, '[') + std::string(100, ']'), false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::vector<LyricsHit> hits;
        EXPECT_EQ(c.ok, ParseLrclibAnswer(c.body, hits)) << c.body;
        std::string rows;
        for (const LyricsHit& h : hits) {
            char seconds[32] = "";
            // The length is printed with %g only when it is positive, so a missing duration leaves
            // the field empty and 61.5 prints as "61.5".
            if (h.seconds > 0) std::snprintf(seconds, sizeof(seconds), "%g", h.seconds);
            rows += (rows.empty() ? "" : ";") + WideToUtf8(h.song) + "|" + WideToUtf8(h.singer) + "|" +
                    WideToUtf8(h.album) + "|" + seconds + "|" + h.synced + "|" + h.plain + "|" +
                    (h.instrumental ? "1" : "0");
        }
        EXPECT_EQ(c.rows, rows) << c.body;
    }
}

LyricsHit Record(const std::wstring& title, const std::wstring& artist, double seconds, const std::string& synced,
                 const std::string& plain = "", bool instrumental = false) {
    LyricsHit h;
    h.record = true;
    h.song = title;
    h.singer = artist;
    h.seconds = seconds;
    h.synced = synced;
    h.plain = plain;
    h.instrumental = instrumental;
    return h;
}

TEST(LyricsMatching, ComparesNormalisedNamesAndTakesTheLengthThatFits) {
    struct Same {
        std::wstring a, b;
    } titles[] = {
        {L"Héroes", L"heroes"},
        {L"Yesterday (Remastered 2009)", L"Yesterday"},
        {L"Yesterday - Remastered 2009", L"yesterday"},
        {L"Song feat. Somebody", L"Song [Live]"},
        {L"Don't Stop", L"DON’T STOP"},
        {L"(Intro)", L"(intro)"},
    };
    // Each pair must normalise to the same title. Case, accents, a parenthesised or dashed
    // "Remastered" suffix, "feat." parts, bracketed tags and a typographic apostrophe are all
    // folded, while a title that is wholly in parentheses still compares.
    for (const Same& s : titles) EXPECT_EQ(NormalisedTitle(s.a), NormalisedTitle(s.b)) << WideToUtf8(s.a);
    // Extra words and a dashed "Part 2" are kept, so these stay different songs.
    EXPECT_NE(NormalisedTitle(L"Yesterday"), NormalisedTitle(L"Yesterday Once More"));
    EXPECT_NE(NormalisedTitle(L"Song - Part 2"), NormalisedTitle(L"Song"));
    // A leading "The", a "feat." guest and accents are dropped from artists.
    EXPECT_EQ(NormalisedArtist(L"The Beatles"), NormalisedArtist(L"beatles"));
    EXPECT_EQ(NormalisedArtist(L"Beyoncé feat. Jay-Z"), NormalisedArtist(L"BEYONCE"));

    std::vector<LyricsHit> hits = {
        Record(L"Yesterday", L"Beatles", 125, "[00:01.00]short"),
        Record(L"Yesterday", L"Beatles", 200, "", "plain long"),
        Record(L"Yesterday", L"Beatles", 201, "[00:01.00]long"),
        Record(L"Yesterday", L"Someone Else", 160, "[00:01.00]other"),
        Record(L"Yesterday", L"Beatles", 300, "", "", false),  // no lyrics at all
        Record(L"Yesterday", L"Beatles", 300.5, "", "", true),
    };
    // chosen is the index into hits, or -1 for none. At 124 s the 125 s record fits. At 199.5 s
    // the synced record at 201 beats the plain one at 200. At 160 s the Beatles records are 35 and
    // 40 s away, and the 160 s record is by another artist. An empty artist lets that other
    // artist's record win. At 300 s the record with no lyrics is passed over for the instrumental
    // at 300.5. A length of -1 takes the first synced record.
    struct Case {
        std::wstring artist, title;
        double seconds;
        int chosen;
    } cases[] = {
        {L"The Beatles", L"Yesterday (Remastered)", 124, 0},
        {L"Beatles", L"Yesterday", 199.5, 2},  // synced wins over the closer plain
        {L"Beatles", L"Yesterday", 160, -1},   // no length fits
        {L"", L"yesterday", 160, 3},           // no artist: any artist
        {L"Beatles", L"Yesterday", 300, 5},    // instrumental counts; the empty record never
        {L"Beatles", L"Tomorrow", 125, -1},
        {L"Beatles", L"Yesterday", -1, 0},     // length unknown: the first synced
    };
    for (const Case& c : cases) {
        LyricsTrack track{c.artist, c.title, L"", c.seconds};
        EXPECT_EQ(c.chosen, ChooseHit(hits, track)) << WideToUtf8(c.title) << " " << c.seconds;
    }

    // With no tags, the artist and title are split from the file name at " - ", and the duration
    // of 61500 ms becomes 61.5 s.
    PlaylistEntry untagged;
    untagged.path = L"/m/Some Band - Some Song.mp3";
    untagged.trackInfo.duration = 61500;
    LyricsTrack fromName = TrackForEntry(untagged);
    EXPECT_EQ(L"Some Band", fromName.artist);
    EXPECT_EQ(L"Some Song", fromName.title);
    EXPECT_DOUBLE_EQ(61.5, fromName.seconds);

    PlaylistEntry several;
    several.path = L"/m/duet.mp3";
    // From an artist list split by ';', only the first name is kept.
    several.tags.artist = L"First Artist; Second Artist";
    several.tags.title = L"Duet";
    EXPECT_EQ(L"First Artist", TrackForEntry(several).artist);
}

TEST(LyricsProviderList, ReadsWritesAndFallsBackToTheDefault) {
    std::vector<LyricsProviderEntry> list = ParseLyricsProviderList(
        L"lrclib https://lrclib.net/\n\n  classic   http://127.0.0.1:8731 \r\nbogus http://x\nlrclib ftp://x\n"
        L"lrclib=http://127.0.0.1:9;classic http://a b");
    std::vector<LyricsProviderEntry> expected = {
        {L"lrclib", L"https://lrclib.net"},
        {L"classic", L"http://127.0.0.1:8731"},
        {L"lrclib", L"http://127.0.0.1:9"},
    };
    EXPECT_EQ(expected, list);
    // Formatting writes one "kind address" row per line, each ending in a newline.
    EXPECT_EQ(L"lrclib https://lrclib.net\nclassic http://127.0.0.1:8731\nlrclib http://127.0.0.1:9\n",
              FormatLyricsProviderList(list));

    std::string home = TempDir();
    setenv("VERSOLUNE_HOME", home.c_str(), 1);
    // Uses a fresh home, discards the registry state and unsets the variable, so the values below
    // come from nothing stored.
    Registry::Get(HKEY_CURRENT_USER).Discard();
    unsetenv("VERSOLUNE_LYRICS_PROVIDERS");
    std::vector<LyricsProviderEntry> byDefault = {{L"classic", L"http://127.0.0.1:8731"},
                                                  {L"lrclib", L"https://lrclib.net"}};
    // By default the local classic service comes before LRCLIB, and automatic lyrics are on.
    EXPECT_EQ(byDefault, LoadLyricsProviders());
    EXPECT_TRUE(LoadAutoLyrics());
    // A variable that is set but empty means no providers at all, not the default list.
    setenv("VERSOLUNE_LYRICS_PROVIDERS", "", 1);
    EXPECT_TRUE(LoadLyricsProviders().empty());

    ASSERT_TRUE(SaveLyricsProviders(expected));
    ASSERT_TRUE(SaveAutoLyrics(false));
    Registry::Get(HKEY_CURRENT_USER).Discard();
    // The saved list loads even though the variable is still set to empty, so a stored setting is
    // read ahead of it.
    EXPECT_EQ(expected, LoadLyricsProviders());
    EXPECT_FALSE(LoadAutoLyrics());
    // An empty saved list loads as empty, not as the default.
    ASSERT_TRUE(SaveLyricsProviders({}));
    EXPECT_TRUE(LoadLyricsProviders().empty());
    // Discarded again so the stored settings do not reach later tests.
    Registry::Get(HKEY_CURRENT_USER).Discard();
}

// Holds two Yesterday records 125 and 200 s long, a title with a "feat." part and null synced
// lyrics, an instrumental record with no lyrics, and one that is neither instrumental nor has
// lyrics.
const char kRecords[] = R"json([
  {"id":1,"trackName":"Yesterday","artistName":"The Beatles","albumName":"Help!","duration":125,
   "instrumental":false,"plainLyrics":"short version","syncedLyrics":"[00:01.00]short version"},
  {"id":2,"trackName":"Yesterday","artistName":"The Beatles","albumName":"Live","duration":200,
   "instrumental":false,"plainLyrics":"long version","syncedLyrics":"[00:01.00]long version"},
  {"id":3,"trackName":"Héroes (feat. Someone)","artistName":"David Bowie","albumName":"","duration":180,
   "instrumental":false,"plainLyrics":"we can be","syncedLyrics":null},
  {"id":4,"trackName":"Interlude","artistName":"Band","albumName":"","duration":60,
   "instrumental":true,"plainLyrics":null,"syncedLyrics":null},
  {"id":5,"trackName":"Empty","artistName":"Band","albumName":"","duration":60,
   "instrumental":false,"plainLyrics":null,"syncedLyrics":null}
])json";

class LyricsLookupTest : public ::testing::Test {
protected:
    // Each test gets its own home, and the registry state is discarded before and after the test
    // so that saved settings do not leak from one test to another.
    void SetUp() override {
        home = TempDir();
        setenv("VERSOLUNE_HOME", home.c_str(), 1);
        Registry::Get(HKEY_CURRENT_USER).Discard();
    }
    void TearDown() override { Registry::Get(HKEY_CURRENT_USER).Discard(); }

    static std::vector<LyricsProviderEntry> Lrclib(const ScriptServer& server) {
        return {{L"lrclib", server.WideUrl("")}};
    }
    std::string home;
};

TEST_F(LyricsLookupTest, FindsTheRecordOfThePlayingSong) {
    LyricsScriptServer server("", TempDir(), {}, kRecords);
    ASSERT_TRUE(server.Started());
    // requests counts what each lookup sends. When the artist and length are known, an exact get
    // goes first, then a search if the get fails: "Beatles" with a remastered title misses the get
    // and is found by the search, two requests in all. With no artist and a length of -1 the get
    // is skipped. The instrumental record is found as a single instrumental line at zero seconds,
    // while the record with no lyrics is a miss after both requests.
    struct Case {
        std::wstring artist, title;
        double seconds;
        LookupResult result;
        std::string text;
        size_t requests;  // get (when artist and length are known), then search
    } cases[] = {
        {L"The Beatles", L"Yesterday", 201, LookupResult::kFound, "[00:01.00]long version", 1},
        {L"The Beatles", L"Yesterday", 124.2, LookupResult::kFound, "[00:01.00]short version", 1},
        {L"Beatles", L"Yesterday (Remastered 2009)", 126, LookupResult::kFound, "[00:01.00]short version", 2},
        {L"The Beatles", L"Yesterday", 160, LookupResult::kMiss, "", 2},
        {L"David Bowie feat. Nobody", L"Heroes", 181, LookupResult::kFound, "we can be", 2},
        {L"", L"heroes", -1, LookupResult::kFound, "we can be", 1},
        {L"Band", L"Interlude", 60, LookupResult::kFound, "[00:00.00]\u266A Instrumental \u266A\n", 1},
        {L"Band", L"Empty", 60, LookupResult::kMiss, "", 2},
        {L"Nobody", L"Nothing", 10, LookupResult::kMiss, "", 2},
    };
    // The requests of each case are the growth of the server's log since the previous case.
    size_t before = 0;
    for (const Case& c : cases) {
        LyricsLookup lookup(Lrclib(server));
        LyricsHit hit;
        std::string bytes;
        LyricsTrack track{c.artist, c.title, L"", c.seconds};
        EXPECT_EQ(c.result, lookup.Find(track, hit, bytes)) << WideToUtf8(c.title) << " " << lookup.LastError();
        if (c.result == LookupResult::kFound) {
            std::string text = TextOfLyricFile(bytes);
            EXPECT_EQ(c.text, WideToUtf8(Utf8ToWide(text))) << WideToUtf8(c.title);
        }
        size_t now = server.Requests().size();
        EXPECT_EQ(c.requests, now - before) << WideToUtf8(c.title);
        before = now;
    }
    std::vector<std::string> requests = server.Requests();
    // The server records the request line, a tab and the User-Agent. An empty album is still sent,
    // and the space in the artist becomes %20.
    EXPECT_EQ("GET /api/get?track_name=Yesterday&artist_name=The%20Beatles&album_name=&duration=201 HTTP/1.1\t" +
                  LyricsUserAgent(),
              requests[0]);
    EXPECT_EQ(0u, requests[0].find("GET /api/get?"));
    // requests[3] is the search of the third case. It sends the title without its parenthesised
    // part, the artist as given, and nothing after them, neither album nor duration.
    EXPECT_NE(std::string::npos, requests[3].find("/api/search?track_name=Yesterday&artist_name=Beatles "));
}

TEST_F(LyricsLookupTest, AServiceThatMisbehavesIsAFailureNeverAMiss) {
    // Each rule set breaks the answer in its own way: a 500 status, an HTML body, a 20 MB body, a
    // cut answer, or a stall. Where only the search is broken, the get answers 404 so that the
    // lookup reaches the search. The slow case has a 500 ms limit, so waiting out the stall stays
    // inside the 10 s check.
    struct Case {
        const char* name;
        std::vector<std::string> rules;
        long totalMs;  // the time a request may take (a stalled one waits it out)
    } cases[] = {
        {"500", {"/api/get?status=500", "/api/search?status=500"}, 1500},
        {"not JSON", {"/api/get?body=<html>oops</html>", "/api/search?body=<html>oops</html>"}, 1500},
        {"20 MB", {"/api/search?size=20971520", "/api/get?status=404"}, 1500},
        {"cut", {"/api/search?cut=10", "/api/get?status=404"}, 1500},
        {"slow", {"/api/search?stall=30", "/api/get?stall=30"}, 500},
    };
    for (const Case& c : cases) {
        LyricsScriptServer server("", TempDir(), c.rules, kRecords);
        ASSERT_TRUE(server.Started());
        LyricsLookup lookup(Lrclib(server));
        lookup.SetTimeouts(HttpTimeouts{5000, c.totalMs});
        PlaylistEntry entry;
        std::string music = TempDir();
        // Interlude is in kRecords, so a working service would find it; the failure can only come
        // from the rule.
        entry.path = WidePath(music + "/Band - Interlude.mp3");
        entry.trackInfo.duration = 60000;
        LyricsMisses misses;
        auto started = std::chrono::steady_clock::now();
        AutoLyricsOutcome out = FetchLyricsFor(lookup, entry, L"", misses);
        EXPECT_EQ(LookupResult::kFailed, out.result) << c.name;
        EXPECT_FALSE(out.error.empty()) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.name;
        // A failed lookup writes no lyric file beside the song.
        EXPECT_TRUE(ListDirectory(WidePath(music)).empty()) << c.name;
        // Not remembered: the next start asks again.
        size_t asked = server.Requests().size();
        LyricsLookup again(Lrclib(server));
        again.SetTimeouts(HttpTimeouts{5000, c.totalMs});
        // The same misses object is used, so the new requests show that the failure was not stored
        // as a miss.
        FetchLyricsFor(again, entry, L"", misses);
        EXPECT_GT(server.Requests().size(), asked) << c.name;
    }
}

TEST_F(LyricsLookupTest, StoresWhatWasFoundAndRemembersAMissForAWeek) {
    LyricsScriptServer server("", TempDir(), {}, kRecords);
    ASSERT_TRUE(server.Started());
    std::string music = TempDir();
    PlaylistEntry found, missing;
    // 60000 ms matches the 60 s of the Interlude and Empty records.
    found.path = WidePath(music + "/Band - Interlude.mp3");
    found.trackInfo.duration = 60000;
    missing.path = WidePath(music + "/Band - Empty.mp3");
    missing.trackInfo.duration = 60000;
    LyricsMisses misses;

    LyricsLookup lookup(Lrclib(server));
    AutoLyricsOutcome out = FetchLyricsFor(lookup, found, L"", misses);
    EXPECT_EQ(LookupResult::kFound, out.result);
    // The lyric file is stored beside the song, with the extension swapped for .lrc.
    EXPECT_EQ(WidePath(music + "/Band - Interlude.lrc"), out.stored);
    EXPECT_NE(std::string::npos, TextOfLyricFile(ReadFile(music + "/Band - Interlude.lrc")).find("Instrumental"));

    out = FetchLyricsFor(lookup, missing, L"", misses);
    EXPECT_EQ(LookupResult::kMiss, out.result);
    // The first miss is a fresh answer, not a remembered one.
    EXPECT_FALSE(out.recentMiss);
    size_t asked = server.Requests().size();
    // The second time, the remembered miss answers without any request.
    out = FetchLyricsFor(lookup, missing, L"", misses);
    EXPECT_TRUE(out.recentMiss);
    EXPECT_EQ(asked, server.Requests().size());
    EXPECT_FALSE(FileExists(WidePath(music + "/Band - Empty.lrc")));

    // A week later (and from a damaged file) it is asked again.
    LyricsTrack track = TrackForEntry(missing);
    // The miss still counts 60 s before the week ends; one second after the week, it has lapsed.
    EXPECT_TRUE(misses.IsRecentMiss(track, SecondsSince1970() + kLyricsMissSeconds - 60));
    EXPECT_FALSE(misses.IsRecentMiss(track, SecondsSince1970() + kLyricsMissSeconds + 1));
    // The length of 19 keeps the embedded NUL in the string; the damaged file must then read as no
    // miss.
    WriteFile(NativePath(misses.Path()), std::string("\0\xff garbage\n12x\tno\n", 19));
    EXPECT_FALSE(misses.IsRecentMiss(track, SecondsSince1970()));
}

// A kind added by one class and one row: the list reads it, the help names it, and the lookup
// asks it in its place in the list like any other.
TEST_F(LyricsLookupTest, AKindAddedByItsRowIsReadListedAndAsked) {
    ASSERT_TRUE(RegisterShelfLyricsProvider());
    // A second kind under a name already taken is refused.
    EXPECT_FALSE(RegisterLyricsProviderKind({L"lrclib", "a second lrclib", MakeShelfLyricsProvider}));
    // Kinds are listed in registration order, with their descriptions aligned in one column and
    // the shelf row last.
    EXPECT_EQ("    lrclib   LRCLIB's JSON API, as versolune-lyricsd speaks it\n"
              "    classic  the lyrics service's own search protocol\n"
              "    shelf    songs kept on a shelf in memory\n",
              LyricsProviderKindsHelp(4));
    EXPECT_EQ("lrclib or classic or shelf", LyricsProviderKindNames());

    LyricsScriptServer server("", TempDir(), {}, kRecords);
    ASSERT_TRUE(server.Started());
    std::vector<LyricsProviderEntry> providers =
        ParseLyricsProviderList(L"shelf http://127.0.0.1:1\nlrclib " + server.WideUrl(""));
    // The shelf row is kept now that its kind is registered, while an unknown kind such as "bogus"
    // is dropped.
    ASSERT_EQ(2u, providers.size());
    EXPECT_EQ(L"shelf", providers[0].kind);
    struct Case {
        std::wstring title;
        std::string line;
        size_t lrclibRequests;
        int provider;
    } cases[] = {
        {L"Shelf Song", "from the shelf", 0, 0},
        {L"Yesterday", "short version", 1, 1},  // the shelf has it not: the next provider
    };
    // shelfQuestions counts the shelf's lookups. Each case asks the shelf once, LRCLIB is asked
    // only when the shelf lacks the song, and hit.provider is the list index of the provider that
    // answered.
    for (const Case& c : cases) {
        const int asked = shelfQuestions;
        const size_t requests = server.Requests().size();
        LyricsLookup lookup(providers);
        LyricsHit hit;
        std::string bytes;
        ASSERT_EQ(LookupResult::kFound, lookup.Find(LyricsTrack{L"The Beatles", c.title, L"", 125}, hit, bytes))
            << lookup.LastError();
        EXPECT_NE(std::string::npos, TextOfLyricFile(bytes).find(c.line)) << TextOfLyricFile(bytes);
        EXPECT_EQ(asked + 1, shelfQuestions) << WideToUtf8(c.title);
        EXPECT_EQ(c.lrclibRequests, server.Requests().size() - requests) << WideToUtf8(c.title);
        EXPECT_EQ(c.provider, hit.provider) << WideToUtf8(c.title);
    }
}

TEST_F(LyricsLookupTest, OurOwnServiceAnswersAsALrclibProvider) {
    std::string library = TempDir();
    // The two files share artist and title and differ only in length: 02:05 is 125 s and 04:00 is
    // 240 s.
    WriteFile(library + "/a.lrc", "[ar:Frère Band]\n[ti:Chanson (Live)]\n[length:02:05]\n[00:01.00]première ligne\n");
    WriteFile(library + "/b.lrc", "[ar:Frère Band]\n[ti:Chanson (Live)]\n[length:04:00]\n[00:01.00]longue\n");
    LyricsService service(library);
    ASSERT_TRUE(service.Started());
    std::vector<LyricsProviderEntry> providers = {{L"lrclib", WidePath(service.Url())}};
    struct Case {
        std::wstring artist, title;
        double seconds;
        std::string line;
    } cases[] = {
        {L"Frère Band", L"Chanson (Live)", 125, "première ligne"},
        {L"frere band", L"chanson", 239, "longue"},
    };
    // The first case matches exactly. The second is lower-case, unaccented and without "(Live)",
    // and at 239 s it gets the 240 s file.
    for (const Case& c : cases) {
        LyricsLookup lookup(providers);
        LyricsHit hit;
        std::string bytes;
        ASSERT_EQ(LookupResult::kFound, lookup.Find(LyricsTrack{c.artist, c.title, L"", c.seconds}, hit, bytes))
            << lookup.LastError();
        EXPECT_NE(std::string::npos, TextOfLyricFile(bytes).find(c.line)) << TextOfLyricFile(bytes);
    }
    LyricsLookup lookup(providers);
    LyricsHit hit;
    std::string bytes;
    // 180 s is 55 s from one length and 60 s from the other, so neither fits.
    EXPECT_EQ(LookupResult::kMiss, lookup.Find(LyricsTrack{L"Frère Band", L"Chanson", L"", 180}, hit, bytes));
}

}  // namespace
}  // namespace vl::test
