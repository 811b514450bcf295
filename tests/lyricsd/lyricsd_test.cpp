// versolune-lyricsd: what it indexes, how it ranks, the player's protocol and the JSON
// endpoints, against the real program on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <crypt.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <tuple>

#include "lyricsd/catalogue.h"
#include "lyricsd/indexer.h"
#include "lyricsd/lyric_texts.h"
#include "lyricsd/text_fold.h"
#include "lyricsd/word_index.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/lyrics_service.h"
#include "support/test_support.h"

namespace vl {
namespace {

using lyricsd::FoldedKey;
using test::LyricsService;

// The player's escaping of a query value: letters stay, every other byte becomes %XX.
std::string Escape(const std::string& bytes) {
    // Only ASCII letters pass through; digits, spaces and every byte of a UTF-8 character become
    // %XX, so "a b" gives "a%20b" and "è" gives "%C3%A8".
    std::string out;
    for (unsigned char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += static_cast<char>(c);
        } else {
            // Four bytes: "%", two hex digits and the terminating NUL.
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// A status of -1 stands for no answer at all.
struct Answer {
    int status = 0;
    std::string body;
};

Answer Get(int port, const std::string& target) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(20, 0);
    auto res = client.Get(target.c_str());
    if (!res) return Answer{-1, ""};
    return Answer{res->status, res->body};
}
Answer Get(const LyricsService& service, const std::string& target) { return Get(service.Port(), target); }

// The search request the player sends, and the answer's lines.
std::vector<std::string> Search(const LyricsService& service, const std::string& singer, const std::string& title,
                                const std::string& extra = "&count=15") {
    // Mirrors the player's request: lang=ENG, empty user and pass, and count=15 unless extra
    // overrides it ("" sends no count).
    Answer a = Get(service, "/search?singer=" + Escape(singer) + "&title=" + Escape(title) + "&lang=ENG&user=&pass=" + extra);
    EXPECT_EQ(a.status, 200) << a.body;
    std::vector<std::string> lines;
    size_t pos = 0;
    // Lines end with CRLF; a last line without one is still taken, while an empty body or a final
    // CRLF adds no empty line.
    while (pos < a.body.size()) {
        size_t end = a.body.find("\r\n", pos);
        if (end == std::string::npos) end = a.body.size();
        lines.push_back(a.body.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// "singer`song" of each line, without the address.
std::vector<std::string> Hits(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    // Each line is "singer`title`address"; cutting at the last grave accent works because names
    // arrive with their grave accents turned into apostrophes.
    for (const std::string& line : lines) out.push_back(line.substr(0, line.rfind('`')));
    return out;
}

std::string Address(const std::string& line) { return line.substr(line.rfind('`') + 1); }

// Polls every 50 ms and returns false once the time is up; done is checked before the clock, so a
// condition already true returns at once.
bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Defaults to one timed line, so the file counts as lyrics even when the test needs only the
// names.
std::string Lrc(const std::string& singer, const std::string& title, const std::string& lines = "[00:01.00]la\n") {
    return "[ar:" + singer + "]\n[ti:" + title + "]\n" + lines;
}

TEST(LyricsdIndexing, NamesComeFromTagsThenAudioThenFileName) {
    std::string dir = test::TempDir();
    std::string id3 = test::ReadFile(test::SourceDir() + "/tests/fixtures/id3v1.mp3");
    ASSERT_FALSE(id3.empty());
    const double kAudioSeconds = 2.052;  // the fixture's length as TagLib measures it
    struct Row {
        const char* name;
        std::string lrc;
        bool withAudio;
        const wchar_t *singer, *title, *album;
        double duration;
    };
    // " Singer " is trimmed and [length:03:25] is 205 s. Without tags, names and length come from
    // the .mp3 beside the file; "Singer - Song" names split at the first " - " (a tag's singer
    // wins and the rest is the title); a name without the separator is the title alone; -1 means
    // no known length.
    const Row rows[] = {
        {"tags.lrc", "[ar: Singer ]\n[ti:Song]\n[al:Album]\n[length:03:25]\n[00:01]x", true, L"Singer", L"Song", L"Album", 205},
        // Without [length:], the length of the audio file beside it.
        {"audio.lrc", "[00:01]x", true, L"Tagged Artist", L"Tagged Title", L"An Album", kAudioSeconds},
        {"title only.lrc", "[ti:Own Title]\n[00:01]x", true, L"Tagged Artist", L"Own Title", L"An Album", kAudioSeconds},
        {"Name Singer - Name Song.lrc", "[00:01]x", false, L"Name Singer", L"Name Song", L"", -1},
        {"A - B - C.lrc", "[ar:Tag Singer]", false, L"Tag Singer", L"B - C", L"", -1},
        {"Plain Name.lrc", "", false, L"", L"Plain Name", L"", -1},
    };
    for (const Row& row : rows) {
        std::string path = dir + "/" + row.name;
        ASSERT_TRUE(test::WriteFile(path, row.lrc));
        if (row.withAudio) {
            // The audio file shares the lyric file's stem.
            ASSERT_TRUE(test::WriteFile(path.substr(0, path.size() - 4) + ".mp3", id3));
        }
        // Asked of the file system, and looked up in the folder's names as a pass does.
        lyricsd::FolderNames names;
        for (const DirEntry& e : ListDirectory(WidePath(dir))) names.insert(NativePath(e.name));
        // The null way makes DescribeLyricFile ask the file system; the set makes it look the
        // names up as a pass does, and both must agree.
        const lyricsd::FolderNames* const ways[] = {nullptr, &names};
        for (const lyricsd::FolderNames* folder : ways) {
            lyricsd::SongRecord r;
            ASSERT_TRUE(lyricsd::DescribeLyricFile(path, r, folder)) << row.name;
            EXPECT_EQ(r.singer, row.singer) << row.name;
            EXPECT_EQ(r.title, row.title) << row.name;
            EXPECT_EQ(r.album, row.album) << row.name;
            EXPECT_NEAR(r.duration, row.duration, 0.01) << row.name;
        }
    }
    lyricsd::SongRecord r;
    // A missing file and a folder are both refused.
    EXPECT_FALSE(lyricsd::DescribeLyricFile(dir + "/missing.lrc", r));
    EXPECT_FALSE(lyricsd::DescribeLyricFile(dir, r));
}

TEST(LyricsdIndexing, FoldingDropsCaseAndAccents) {
    struct Row {
        const wchar_t *in, *key;
    };
    // Runs of spaces collapse, punctuation and dashes go, ß becomes ss, Œ oe and Ł l, combining
    // accents drop off; CJK text stays as is, and text of only punctuation folds to "".
    for (Row row : {Row{L"Frère  JACQUES!", L"frere jacques"}, Row{L"Straße, Œuvre", L"strasse oeuvre"},
                    Row{L"Łódź – Ångström", L"lodz angstrom"}, Row{L"e\u0301te\u0301", L"ete"},
                    Row{L"日本 の歌", L"日本 の歌"}, Row{L"...", L""}})
        EXPECT_EQ(FoldedKey(row.in), row.key) << WideToUtf8(row.in);
}

// The lyrics kept for the JSON answers are those of the file as indexed: a rewrite shows once
// the song comes with the file's new time and size (as the indexer gives them), without a look
// at the file before; a song whose file is gone, or a folder, has none. Over the budget nothing
// is kept and each answer reads the file.
TEST(LyricsdTexts, KeptTextsFollowTheIndexedFile) {
    const std::string dir = test::TempDir();
    const std::string a = dir + "/Singer - a.lrc";
    ASSERT_TRUE(test::WriteFile(a, "[00:01.00]first\n"));
    lyricsd::SongRecord before, after;
    ASSERT_TRUE(lyricsd::DescribeLyricFile(a, before));
    before.id = 7;
    // The second store is given a budget of 1, below any text's size, so it keeps nothing and
    // reads the file each time.
    lyricsd::LyricTexts texts, none(1);
    auto plain = [](lyricsd::LyricTexts& from, const lyricsd::SongRecord& song) {
        std::shared_ptr<const lyricsd::LyricText> t = from.Get(song);
        return t ? t->plain : std::string("(none)");
    };
    EXPECT_EQ(plain(texts, before), "first");
    // The synced text is the file as it is; the plain text above dropped the time tags.
    std::shared_ptr<const lyricsd::LyricText> t = texts.Get(before);
    EXPECT_EQ(t->synced, "[00:01.00]first\n");
    // The kept record is the same JSON SongJson builds for that song and text.
    EXPECT_EQ(t->record, lyricsd::SongJson(before, t.get()));
    // With no tags, name and trackName come from the part of the file name after "Singer - ", and
    // the id is the one given.
    EXPECT_NE(t->record.find(R"("id":7,"name":"a","trackName":"a","artistName":"Singer")"), std::string::npos) << t->record;

    ASSERT_TRUE(test::WriteFile(a, "[00:01.00]second\n[00:02.00]line\n"));
    ASSERT_TRUE(lyricsd::DescribeLyricFile(a, after));
    after.id = 7;
    // before still carries the old time and size, so the kept text is answered without a look at
    // the rewritten file.
    EXPECT_EQ(plain(texts, before), "first") << "kept while the index knows the file as it was";
    EXPECT_EQ(plain(none, before), "second\nline") << "nothing kept: read again";
    EXPECT_EQ(plain(texts, after), "second\nline");
    EXPECT_NE(texts.Get(after)->record.find(R"("plainLyrics":"second\nline")"), std::string::npos);

    ASSERT_EQ(unlink(a.c_str()), 0);
    // Changing the time makes the song differ from the kept one, so the store looks at the file
    // and finds it gone.
    after.mtime += 1;
    EXPECT_EQ(plain(texts, after), "(none)");
    lyricsd::SongRecord folder = after;
    folder.path = dir;
    EXPECT_EQ(plain(texts, folder), "(none)") << "a folder is not a lyric file";
}

// A catalogue large enough that the count cuts every tier: the answer must be the first hits of
// the whole order (tier, the singer's songs, title, singer, id), whatever shortcut the search
// takes, from the catalogue's own search and from the word index held in memory alike.
TEST(LyricsdCatalogue, SearchGivesTheFirstHitsOfTheWholeOrder) {
    lyricsd::Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(catalogue.Open(test::TempDir() + "/index.sqlite", true, &error)) << error;
    const std::vector<std::wstring> words = {L"rain", L"Rainbow", L"road", L"RIVER", L"red", L"Frère", L"日本", L"日"};
    const std::vector<std::wstring> singers = {L"Ann", L"Bob Ann", L"ann lee", L"Cat", L"日本", L"Red Road"};
    // A fixed seed, so every run builds the same 400 songs.
    std::mt19937 random(5);
    std::vector<lyricsd::SongRecord> songs;
    ASSERT_TRUE(catalogue.Begin());
    for (int i = 0; i < 400; ++i) {
        lyricsd::SongRecord r;
        r.path = "/lib/" + std::to_string(i) + ".lrc";
        // Each title is 1 to 3 words picked from the list, some repeated, such as "red red road".
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
            r.title += (r.title.empty() ? L"" : L" ") + words[random() % words.size()];
        r.singer = singers[random() % singers.size()];
        ASSERT_TRUE(catalogue.Put(r, "/lib"));
        songs.push_back(r);
    }
    ASSERT_TRUE(catalogue.Commit());
    lyricsd::WordIndex index;
    ASSERT_TRUE(index.Load(catalogue));
    // The word index must hold every song of the catalogue.
    EXPECT_EQ(index.Size(), songs.size());
    // Ids in the order of the definition, from every song (the fresh index numbers them from 1).
    auto expected = [&](const lyricsd::SearchQuery& query, size_t limit) {
        const std::wstring key = FoldedKey(query.title), own = FoldedKey(query.singer);
        const std::vector<std::wstring> want = lyricsd::FoldedWords(query.title);
        std::vector<std::tuple<int, int, std::string, std::string, int64_t>> hits;
        for (size_t i = 0; i < songs.size(); ++i) {
            const std::wstring t = FoldedKey(songs[i].title), s = FoldedKey(songs[i].singer);
            std::vector<std::wstring> has = lyricsd::FoldedWords(t);
            // With anyColumn, the singer's words may also satisfy the query's words.
            if (query.anyColumn)
                for (const std::wstring& w : lyricsd::FoldedWords(s)) has.push_back(w);
            bool all = true;
            for (size_t w = 0; w < want.size(); ++w) {
                // Every word but the last must appear whole; the last may be a word's start, so
                // "river r" matches "river road" and "red river".
                bool prefix = w + 1 == want.size();  // the last word may be the start of one
                all = all && std::any_of(has.begin(), has.end(), [&](const std::wstring& h) {
                          return prefix ? h.compare(0, want[w].size(), want[w]) == 0 : h == want[w];
                      });
            }
            if (!all) continue;
            // Tier 0 is a folded title equal to the query, 1 a title that starts with it, 2 any
            // other match: for "rain", "rain" is 0, "rainbow red" is 1 and "red rain" is 2.
            int tier = t == key ? 0 : t.compare(0, key.size(), key) == 0 ? 1 : 2;
            // The singer matches on whole words: "ann" finds "Ann", "Bob Ann" and "ann lee" but
            // not "Cat"; an empty singer prefers nobody.
            bool ofSinger = !own.empty() && (L" " + s + L" ").find(L" " + own + L" ") != std::wstring::npos;
            hits.emplace_back(tier, ofSinger ? 0 : 1, WideToUtf8(t), WideToUtf8(s), static_cast<int64_t>(i + 1));
        }
        std::sort(hits.begin(), hits.end());
        std::vector<int64_t> ids;
        // Cutting after sorting makes the limit take the first hits of the whole order, not the
        // first of each tier.
        for (size_t i = 0; i < hits.size() && i < limit; ++i) ids.push_back(std::get<4>(hits[i]));
        return ids;
    };
    auto ids = [](const std::vector<lyricsd::SongRecord>& records) {
        std::vector<int64_t> out;
        for (const lyricsd::SongRecord& r : records) out.push_back(r.id);
        return out;
    };
    size_t nonEmpty = 0;
    for (bool anyColumn : {false, true}) {
        for (const wchar_t* singer : {L"", L"ann", L"BOB", L"日本"}) {
            for (const wchar_t* title : {L"rain", L"RA", L"r", L"rain road", L"road rain", L"river r", L"frere", L"日",
                                         L"red red red", L"ann rain", L"red road ra", L"nothing", L"nothing r"}) {
                // Limits of 1, 4 and 30 cut inside tiers; 1000 is more than the 400 songs, so it
                // takes every hit.
                for (size_t limit : {1, 4, 30, 1000}) {
                    lyricsd::SearchQuery query{title, singer, anyColumn};
                    const std::vector<int64_t> want = expected(query, limit);
                    const std::string what = WideToUtf8(singer) + " / " + WideToUtf8(title) + " / " +
                                             std::to_string(limit) + (anyColumn ? " / any column" : "");
                    EXPECT_EQ(ids(catalogue.Search(query, static_cast<int>(limit))), want) << "catalogue: " << what;
                    EXPECT_EQ(ids(index.Search(query, static_cast<int>(limit))), want) << "word index: " << what;
                    // Counts the cases with at least one expected hit.
                    nonEmpty += !want.empty();
                }
            }
        }
    }
    // 2 × 4 × 13 × 4 = 416 cases; over 300 with hits means the comparison did not pass on empty
    // results.
    EXPECT_GT(nonEmpty, 300u);
}

class LyricsdTest : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = test::TempDir();
        // Seven files over three folder levels; g carries grave accents in both names to test how
        // answer lines are written.
        const std::pair<const char*, std::string> files[] = {
            {"a.lrc", Lrc("The Beatles", "Yesterday")},
            {"b.lrc", Lrc("Carpenters", "Yesterday Once More")},
            {"c.lrc", Lrc("Someone", "Yesterday")},
            {"d.lrc", Lrc("The Beatles", "All My Loving Yesterday")},
            {"e.lrc", Lrc("Versolune", "Fr\xC3\xA8re Jacques")},
            {"sub/f.lrc", Lrc("Carpenters", "Close to You")},
            {"sub/deeper/g.lrc", Lrc("Odd`Singer", "Yesterday`s Gone")},
        };
        // The subfolders must exist before their files are written.
        mkdir((library_ + "/sub").c_str(), 0755);
        mkdir((library_ + "/sub/deeper").c_str(), 0755);
        for (const auto& f : files) ASSERT_TRUE(test::WriteFile(library_ + "/" + f.first, f.second));
        // The secret lies in another temporary folder, outside the library.
        secret_ = test::TempDir() + "/secret.txt";
        ASSERT_TRUE(test::WriteFile(secret_, "not lyrics"));
    }
    std::string library_, secret_;
};

TEST_F(LyricsdTest, BootstrapSearchAndDownload) {
    LyricsService service(library_);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    // The first line the service prints names its own address.
    EXPECT_EQ(service.FirstLine(), "listening on " + service.Url());
    Answer boot = Get(service, "/songsearch.htm");
    EXPECT_EQ(boot.status, 200);
    // The bootstrap answer is exactly the search address, with nothing after it.
    EXPECT_EQ(boot.body, service.Url("/search")) << "the whole body is the address: no line end";

    std::vector<std::string> lines = Search(service, "", "Fr\xC3\xA8re Jacques");
    ASSERT_EQ(Hits(lines), std::vector<std::string>{"Versolune`Fr\xC3\xA8re Jacques"});
    std::string address = Address(lines[0]);
    ASSERT_EQ(address.compare(0, service.Url("/lrc/").size(), service.Url("/lrc/")), 0) << address;
    // The address is absolute; cutting off the service's base leaves the path to fetch.
    Answer file = Get(service, address.substr(service.Url().size()));
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, Lrc("Versolune", "Fr\xC3\xA8re Jacques"));

    // A grave accent in a name would split the line: it is written as an apostrophe.
    EXPECT_EQ(Hits(Search(service, "", "gone")), std::vector<std::string>{"Odd'Singer`Yesterday's Gone"});

    // With --public-url, answered addresses start from that base, so the trailing slash is not
    // doubled before "search".
    LyricsService published(library_, {"--public-url", "http://lyrics.example:9/base/"});
    ASSERT_TRUE(published.Started());
    EXPECT_EQ(Get(published, "/songsearch.htm").body, "http://lyrics.example:9/base/search");
    std::vector<std::string> far = Search(published, "", "close to you");
    ASSERT_EQ(far.size(), 1u);
    // The first 30 characters are the public base plus the "l" that starts the lyrics path.
    EXPECT_EQ(Address(far[0]).compare(0, 30, "http://lyrics.example:9/base/l"), 0) << far[0];
}

TEST_F(LyricsdTest, RankingByTierThenSinger) {
    LyricsService service(library_);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    struct Row {
        const char *singer, *title;
        std::vector<std::string> hits;
    };
    // Within a tier, equal titles sort by singer ("someone" before "the beatles") and titles sort
    // as folded text ("yesterday once more" before "yesterday s gone").
    const Row rows[] = {
        // exact titles, then titles that begin with it, then those that contain its words
        {"", "yesterday",
         {"Someone`Yesterday", "The Beatles`Yesterday", "Carpenters`Yesterday Once More",
          "Odd'Singer`Yesterday's Gone", "The Beatles`All My Loving Yesterday"}},
        // within a tier the singer's songs come first
        {"the beatles", "YESTERDAY",
         {"The Beatles`Yesterday", "Someone`Yesterday", "Carpenters`Yesterday Once More",
          "Odd'Singer`Yesterday's Gone", "The Beatles`All My Loving Yesterday"}},
        {"Beatles", "yesterday once", {"Carpenters`Yesterday Once More"}},
        {"", "yester",
         {"Someone`Yesterday", "The Beatles`Yesterday", "Carpenters`Yesterday Once More",
          "Odd'Singer`Yesterday's Gone", "The Beatles`All My Loving Yesterday"}},
        {"", "loving all", {"The Beatles`All My Loving Yesterday"}},
        // case and accents folded, in the query and in the index
        {"VERSOLUNE", "frere jacques", {"Versolune`Fr\xC3\xA8re Jacques"}},
        {"", "FR\xC3\x88RE", {"Versolune`Fr\xC3\xA8re Jacques"}},
        {"", "nothing like it", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(Hits(Search(service, row.singer, row.title)), row.hits) << row.title;
}

TEST_F(LyricsdTest, CountLimitsTheLines) {
    LyricsService service(library_);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    // count=0 gives no lines, no count gives all 5 matches, and an oversized count is accepted and
    // gives the same 5.
    EXPECT_EQ(Search(service, "", "yesterday", "&count=2").size(), 2u);
    EXPECT_EQ(Search(service, "", "yesterday", "&count=0").size(), 0u);
    EXPECT_EQ(Search(service, "", "yesterday", "").size(), 5u);
    EXPECT_EQ(Search(service, "", "yesterday", "&count=999999").size(), 5u);
}

// Lyric files in the encodings of their languages are indexed and answered as their text:
// a search in UTF-8 finds them, and the JSON answer carries their lines.
TEST_F(LyricsdTest, FilesInOtherEncodingsAreFoundAndAnsweredAsText) {
    struct Row {
        const char* charset;
        std::wstring title, artist, line;
        std::string query;  // UTF-8, escaped
    };
    const Row rows[] = {
        {"GB18030", L"月亮代表我的心", L"邓丽君", L"你问我爱你有多深 我爱你有几分 我的情也真 我的爱也真", Escape("月亮代表我的心")},
        {"BIG5", L"甜蜜蜜", L"鄧麗君", L"甜蜜蜜 你笑得甜蜜蜜 好像花兒開在春風裡 開在春風裡", Escape("甜蜜蜜")},
        {"SHIFT_JIS", L"さくら", L"森山直太朗", L"僕らはきっと待ってる 君とまた会える日々を さくら並木の道の上で", Escape("さくら")},
        {"WINDOWS-1251", L"Катюша", L"Народная", L"Расцветали яблони и груши, поплыли туманы над рекой", Escape("Катюша")},
    };
    // Each file is written in its named encoding, with the title and artist tags in it.
    for (const Row& row : rows) {
        const std::wstring text = L"[ti:" + row.title + L"]\n[ar:" + row.artist + L"]\n[00:01.00]" + row.line + L"\n";
        ASSERT_TRUE(test::WriteFile(library_ + "/" + row.charset + ".lrc", WideToCharset(row.charset, text)));
    }
    LyricsService service(library_);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    for (const Row& row : rows) {
        Answer a = Get(service, "/api/search?q=" + row.query);
        EXPECT_EQ(a.status, 200) << row.charset;
        // trackName and artistName sit side by side in the answer, so one search checks both.
        EXPECT_NE(a.body.find("\"trackName\":\"" + WideToUtf8(row.title) + "\",\"artistName\":\"" + WideToUtf8(row.artist)),
                  std::string::npos)
            << row.charset << ": " << a.body;
        EXPECT_NE(a.body.find("\"plainLyrics\":\"" + WideToUtf8(row.line) + "\""), std::string::npos)
            << row.charset << ": " << a.body;
    }
}

TEST_F(LyricsdTest, JsonEndpoints) {
    LyricsService service(library_);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    // The file is written after the start, so the service has to pick it up while running;
    // [length:2:05] is 125 s, and the artist's quotes and the literal backslash-n of the last line
    // test the JSON escaping.
    ASSERT_TRUE(test::WriteFile(library_ + "/h.lrc",
                                "[ar:Quote \"Me\"]\n[ti:Json Song]\n[al:Disc]\n[length:2:05]\n[00:01.00]one\n[00:02.00]two\\n"));
    // "[]", an empty result, is 2 bytes; anything longer means the new file is indexed.
    ASSERT_TRUE(WaitFor([&] { return Get(service, "/api/search?q=json").body.size() > 2; }));

    Answer search = Get(service, "/api/search?q=quote%20json");
    EXPECT_EQ(search.status, 200);
    const std::string record =
        "\"trackName\":\"Json Song\",\"artistName\":\"Quote \\\"Me\\\"\",\"albumName\":\"Disc\",\"duration\":125.000,"
        "\"instrumental\":false,\"plainLyrics\":\"one\\ntwo\\\\n\",\"syncedLyrics\":\"[00:01.00]one\\n[00:02.00]two\\\\n\\n\"}";
    ASSERT_NE(search.body.find(record), std::string::npos) << search.body;
    // The id is read from the answer, since the test cannot know which number the service gave.
    size_t idAt = search.body.find("{\"id\":") + 6;
    std::string id = search.body.substr(idAt, search.body.find(',', idAt) - idAt);

    struct Row {
        std::string target;
        int status;
        bool found;
    };
    // Names match without regard to case; a duration of 126 is close enough to 125 but 200 is not;
    // a given album must match, a partial title does not, an artist is required and a duration
    // must be a number; a search's artist_name that matches nobody still finds the track.
    const Row rows[] = {
        {"/api/get/" + id, 200, true},
        {"/api/get?track_name=json%20song&artist_name=QUOTE%20%22me%22", 200, true},
        {"/api/get?track_name=Json+Song&artist_name=Quote+%22Me%22&album_name=Disc&duration=126", 200, true},
        {"/api/get?track_name=Json+Song&artist_name=Quote+%22Me%22&duration=200", 404, false},
        {"/api/get?track_name=Json+Song&artist_name=Quote+%22Me%22&album_name=Other", 404, false},
        {"/api/get?track_name=Json&artist_name=Quote+%22Me%22", 404, false},
        {"/api/get?track_name=Json+Song", 400, false},
        {"/api/get?track_name=Json+Song&artist_name=x&duration=abc", 400, false},
        {"/api/get/999999", 404, false},
        {"/api/search?track_name=json&artist_name=nobody", 200, true},
        {"/api/search?q=%21%21", 400, false},
    };
    for (const Row& row : rows) {
        Answer a = Get(service, row.target);
        EXPECT_EQ(a.status, row.status) << row.target << " " << a.body;
        EXPECT_EQ(a.body.find(record) != std::string::npos, row.found) << row.target << " " << a.body;
        if (row.status != 200) {
            EXPECT_EQ(test::ErrorAnswerCode(a.body), row.status) << row.target << " " << a.body;
        }
    }
    // The error body's exact form.
    EXPECT_EQ(Get(service, "/api/get/999999").body,
              R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})");
}

// What LRCLIB's clients make of a record: lyrics without times are plain lyrics, not an
// instrumental; a timed record always has a length; the synced lyrics are timed lines only.
TEST_F(LyricsdTest, RecordsReadAsLrclibClientsReadThem) {
    struct Row {
        const char* title;
        std::string lines;  // after [ar:] and [ti:]
        const char* instrumental;
        const char* plain;   // JSON
        const char* synced;  // JSON
        const char* duration;
    };
    // Untimed: blank lines stay, brackets go, text after a grave accent goes, and there are no
    // synced lyrics or length. Timed: the length is the last time, 03:05.50 = 185.5 s. Offset: 500
    // ms moves 1.50 to 1.00 and the word tag 2.00 to 1.50, with the length 1.000. [length:04:00]
    // gives 240. A lone empty timed line under [au: Instrumental] is instrumental with length 0;
    // an empty file is instrumental with everything null.
    const Row rows[] = {
        {"Untimed", "first line\n\nsecond [x] line`zweite\n", "false", R"("first line\n\nsecond x line")", "null", "null"},
        {"Timed", "[00:01.00]one\n[03:05.50]two\n", "false", R"("one\ntwo")", R"("[00:01.00]one\n[03:05.50]two\n")",
         "185.500"},
        {"Offset", "[offset:500]\n[00:01.50]a <00:02.00>b\n", "false", R"("a b")", R"("[00:01.00]a <00:01.50>b\n")",
         "1.000"},
        {"Known Length", "[length:04:00]\n[00:01.00]x\n", "false", R"("x")", R"("[00:01.00]x\n")", "240.000"},
        {"Marked", "[au: Instrumental]\n[00:00.00]\n", "true", "null", "null", "0.000"},
        {"Nothing", "", "true", "null", "null", "null"},
    };
    for (const Row& row : rows)
        ASSERT_TRUE(test::WriteFile(library_ + "/rec " + row.title + ".lrc", Lrc("Rec", row.title, row.lines)));
    LyricsService service(library_);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    for (const Row& row : rows) {
        // The artist is asked as "rec" in lower case and still matches "Rec".
        Answer a = Get(service, "/api/get?artist_name=rec&track_name=" + Escape(row.title));
        EXPECT_EQ(a.status, 200) << row.title;
        const std::string want = std::string("\"duration\":") + row.duration + ",\"instrumental\":" + row.instrumental +
                                 ",\"plainLyrics\":" + row.plain + ",\"syncedLyrics\":" + row.synced + "}";
        EXPECT_NE(a.body.find(want), std::string::npos) << row.title << "\n want " << want << "\n got  " << a.body;
    }
}

TEST_F(LyricsdTest, OnlyIndexedFilesAreServed) {
    // The link ends in .lrc inside the library, so it is indexed even though its target lies
    // outside.
    symlink(secret_.c_str(), (library_ + "/secret.lrc").c_str());  // a link to a file outside is still a lyric file
    LyricsService service(library_);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    // Climbs up by dots, encoded dots and slashes, absolute paths, an address the service never
    // gave, a library file by its own name, and paths outside /lrc/: each must be refused without
    // the secret's text.
    const std::string targets[] = {
        "/lrc/../../../../../../.." + secret_,
        "/lrc/%2e%2e%2f%2e%2e%2f%2e%2e" + secret_,
        "/lrc/..%2F..%2F..%2F..%2Fetc%2Fpasswd",
        "/lrc/" + secret_,
        "/lrc//etc/passwd",
        "/lrc/0123456789abcdef.lrc",
        "/lrc/a.lrc",
        "/" + secret_,
        "/search/../" + secret_,
    };
    for (const std::string& target : targets) {
        Answer a = Get(service, target);
        EXPECT_GE(a.status, 400) << target;
        EXPECT_LT(a.status, 500) << target;
        EXPECT_EQ(a.body.find("not lyrics"), std::string::npos) << target;
    }
    // The linked file was indexed as a lyric file and is served by its own address only.
    std::vector<std::string> hits = Search(service, "", "secret");
    ASSERT_EQ(hits.size(), 1u);
    // The linked file's title comes from its name, "secret", and only the address from the search
    // serves it.
    EXPECT_EQ(Get(service, Address(hits[0]).substr(service.Url().size())).body, "not lyrics");
}

TEST_F(LyricsdTest, BadInputGetsA4xxAndTheServiceGoesOn) {
    LyricsService service(library_);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    // Bad and truncated escapes, a NUL byte, a missing title, a title without a letter or digit, a
    // bad or negative count, titles of 2000 and 9000 bytes, a flood of parameters and an unknown
    // path: each must get a 4xx, never a 5xx.
    const std::string targets[] = {
        "/search?title=%zz",
        "/search?title=a%0",
        "/search?title=a%00b",
        "/search?singer=x",
        "/search?title=%21%21",
        "/search?title=yesterday&count=abc",
        "/search?title=yesterday&count=-1",
        "/search?title=" + std::string(2000, 'a'),
        "/search?title=a" + std::string(40, '&') + "&a=1&b=1&c=1&d=1&e=1&f=1&g=1&h=1&i=1&j=1&k=1&l=1&m=1&n=1&o=1&p=1"
                                                   "&q=1&r=1&s=1&t=1&u=1&v=1&w=1&x=1&y=1&z=1&A=1&B=1&C=1&D=1&E=1&F=1",
        "/search?title=" + std::string(9000, 'a'),
        "/nothing-here",
    };
    for (const std::string& target : targets) {
        Answer a = Get(service, target);
        EXPECT_GE(a.status, 400) << target.substr(0, 80);
        EXPECT_LT(a.status, 500) << target.substr(0, 80);
    }
    // The Host header becomes part of the answered address: only a plain host name passes.
    httplib::Client client("127.0.0.1", service.Port());
    // A Host with a slash and a query would break the answered address, so it is refused with 400.
    auto bad = client.Get("/songsearch.htm", httplib::Headers{{"Host", "evil.example/x?"}});
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    // A host with a port is used as given.
    auto named = client.Get("/songsearch.htm", httplib::Headers{{"Host", "lyrics.lan:8731"}});
    ASSERT_TRUE(named);
    EXPECT_EQ(named->body, "http://lyrics.lan:8731/search");
    // After all the refusals, the service still answers searches.
    EXPECT_EQ(Search(service, "", "close to you").size(), 1u);
}

TEST_F(LyricsdTest, UsersFileMakesUserAndPassRequired) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    ASSERT_NE(crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof(salt)), nullptr);
    crypt_data data{};
    const char* hash = crypt_r("open sesame", salt, &data);
    ASSERT_NE(hash, nullptr);
    std::string users = test::TempDir() + "/users";
    // The users file may hold comment lines beside the accounts.
    ASSERT_TRUE(test::WriteFile(users, std::string("# accounts\nali:") + hash + "\n"));

    LyricsService open(library_);
    LyricsService guarded(library_, {"--users", users});
    ASSERT_TRUE(open.Started() && guarded.Started()) << guarded.FirstLine();
    struct Row {
        const LyricsService& service;
        const char* account;
        int status;
    };
    // The open service ignores user and pass; the guarded one refuses empty, wrong, unknown and
    // wrongly cased passes with 403, and the right pass works twice in a row.
    const Row rows[] = {
        {open, "user=&pass=", 200},
        {open, "user=x&pass=y", 200},
        {guarded, "user=&pass=", 403},
        {guarded, "user=ali&pass=open", 403},
        {guarded, "user=bob&pass=open%20sesame", 403},
        {guarded, "user=ali&pass=open%20sesame", 200},
        {guarded, "user=ali&pass=open%20sesame", 200},  // the remembered pass
        {guarded, "user=ali&pass=open%20sesamE", 403},
    };
    for (const Row& row : rows) {
        Answer a = Get(row.service, std::string("/search?singer=&title=Close%20to%20You&") + row.account);
        EXPECT_EQ(a.status, row.status) << row.account;
        EXPECT_EQ(a.body.find("Close to You") != std::string::npos, row.status == 200) << row.account;
    }
    // The JSON search is guarded too, but the bootstrap page stays open so the player can find the
    // search address.
    EXPECT_EQ(Get(guarded, "/api/search?q=close").status, 403);
    EXPECT_EQ(Get(guarded, "/songsearch.htm").status, 200);

    // A line with no hash makes the users file bad, so the service must stop with status 1 instead
    // of starting.
    ASSERT_TRUE(test::WriteFile(users, "ali\n"));
    std::string line;
    int pid = test::StartChild({test::BinaryDir() + "/versolune-lyricsd", "--library", library_, "--listen",
                                "127.0.0.1:0", "--db", test::TempDir() + "/x.sqlite", "--users", users},
                               line);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "a bad users file is refused";
}

// Waits at most ms for the child to end: its exit status, or -1 (then it is killed) when it ran on.
int ExitStatusWithin(int pid, int ms) {
    int status = 0;
    for (int waited = 0; waited <= ms; waited += 5) {
        // A child ended by a signal gives 128, which tests expecting 0 or 1 reject.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child still running when the time is up is killed and reaped, so the test leaves no
    // process behind.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Refused requests are logged by path and reason: neither a pass of the query nor the
// Authorization header reaches the log, whether the pass was right or wrong.
TEST_F(LyricsdTest, TheLogNamesPathAndReasonButNoPassword) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    ASSERT_NE(crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof(salt)), nullptr);
    crypt_data data{};
    const std::string top = test::TempDir();
    ASSERT_TRUE(test::WriteFile(top + "/users", std::string("ali:") + crypt_r("open sesame", salt, &data) + "\n"));
    const std::string log = top + "/log";
    LyricsService service(library_, {"--users", top + "/users", "--contributions", top + "/shared"}, log);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    // The right pass with a title that has no letter or digit is refused and logged, with the
    // query's pass in it.
    EXPECT_EQ(Get(service, "/search?title=%21%21&user=ali&pass=open%20sesame").status, 400);
    EXPECT_EQ(Get(service, "/api/search?q=close&user=ali&pass=guessed%20word").status, 403);
    httplib::Client client("127.0.0.1", service.Port());
    for (const char* pass : {"open sesame", "guessed word"}) {
        client.set_basic_auth("ali", pass);
        // The body "{" is not JSON, and the query carries a pass the publish path does not use;
        // neither must reach the log.
        auto res = client.Post("/api/publish?pass=guessed%20word", "{", "application/json");
        ASSERT_TRUE(res);
        // The right account reaches the JSON check and gets 400; the wrong one stops at the
        // account check with 401.
        EXPECT_EQ(res->status, std::string(pass) == "open sesame" ? 400 : 401);
    }
    service.Stop();
    const std::string logged = test::ReadFile(log);
    // "pass=" catches the query parameter whatever its value.
    for (const char* secret : {"sesame", "guessed", "YWhiHo6iTB9vy0RbXP0h", "YWipJdf1HDPoRIOzy39kWP==", "pass="})
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret << " in the log:\n" << logged;
    // Each refusal is logged as method, path, status and reason.
    for (const char* line : {"GET /search: 400 title needs a letter or digit", "GET /api/search: 403 user or pass not accepted",
                             "POST /api/publish: 400 not JSON", "POST /api/publish: 401 an account of the service is needed"})
        EXPECT_NE(logged.find(line), std::string::npos) << line << " not in the log:\n" << logged;
}

// A second service on an address in use stops at once with a clear message, instead of
// sharing the connections with the first.
TEST_F(LyricsdTest, AnAddressInUseIsRefused) {
    LyricsService first(library_);
    ASSERT_TRUE(first.Started()) << first.FirstLine();
    const std::string log = test::TempDir() + "/log";
    const std::string address = "127.0.0.1:" + std::to_string(first.Port());
    std::string line;
    // The second service's errors go to the log file, where the message is looked for.
    int pid = test::StartChild(test::WithErrorsTo(log, {test::BinaryDir() + "/versolune-lyricsd", "--library", library_,
                                                        "--listen", address, "--db", test::TempDir() + "/second.sqlite"}),
                               line);
    ASSERT_GT(pid, 0);
    // It must end by itself with status 1 within 10 s, never having printed a listening line.
    EXPECT_EQ(ExitStatusWithin(pid, 10000), 1) << line;
    EXPECT_EQ(line, "");
    EXPECT_NE(test::ReadFile(log).find("cannot listen on " + address + ": Address already in use"), std::string::npos)
        << test::ReadFile(log);
}

TEST_F(LyricsdTest, ChangedFilesArePickedUp) {
    // A fixed index file, so the restart at the end reuses what the first service indexed.
    const std::vector<std::string> index = {"--db", test::TempDir() + "/kept.sqlite"};
    LyricsService service(library_, index);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    auto titles = [&](const std::string& title) { return Hits(Search(service, "", title)); };
    // A new file, a new folder with a file, a changed file and a removed file.
    ASSERT_TRUE(test::WriteFile(library_ + "/new.lrc", Lrc("Newcomer", "Fresh Song")));
    EXPECT_TRUE(WaitFor([&] { return titles("fresh song") == std::vector<std::string>{"Newcomer`Fresh Song"}; }));
    mkdir((library_ + "/later").c_str(), 0755);
    ASSERT_TRUE(test::WriteFile(library_ + "/later/x.lrc", Lrc("Late", "Arrival")));
    EXPECT_TRUE(WaitFor([&] { return titles("arrival").size() == 1; }));
    ASSERT_TRUE(test::WriteFile(library_ + "/sub/f.lrc", Lrc("Carpenters", "Close to Me")));
    // The rewritten f.lrc keeps "close to" at one hit, and its new title must be found.
    EXPECT_TRUE(WaitFor([&] { return titles("close to").size() == 1 && titles("close to me").size() == 1; }));
    ASSERT_EQ(unlink((library_ + "/e.lrc").c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return titles("jacques").empty(); }));
    // Removing sub takes f.lrc and sub/deeper/g.lrc with it, so both of their titles must vanish.
    ASSERT_EQ(std::system(("rm -rf '" + library_ + "/sub'").c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return titles("close to me").empty() && titles("gone").empty(); }));

    // A restart over the same index sees what changed while it was away.
    service.Stop();
    // Written while no service runs, so only a check at the next start can find it.
    ASSERT_TRUE(test::WriteFile(library_ + "/away.lrc", Lrc("Absent", "While Away")));
    LyricsService again(library_, index);
    ASSERT_TRUE(again.Started());
    EXPECT_EQ(Hits(Search(again, "", "while away")), std::vector<std::string>{"Absent`While Away"});
}

TEST_F(LyricsdTest, ASignalRightAfterTheStartEndsTheService) {
    // The stop may come before the server runs: it must not be lost.
    const std::string db = test::TempDir() + "/signal.sqlite";
    // 25 starts alternating SIGINT and SIGTERM; each must end with status 0 within one second.
    for (int i = 0; i < 25; ++i) {
        std::string line;
        int pid = test::StartChild({test::BinaryDir() + "/versolune-lyricsd", "--library", library_, "--listen",
                                    "127.0.0.1:0", "--db", db},
                                   line);
        ASSERT_GT(pid, 0);
        // The child is signalled only after it has printed its listening line.
        ASSERT_EQ(line.rfind("listening on", 0), 0u) << line;
        kill(pid, i % 2 ? SIGINT : SIGTERM);
        EXPECT_EQ(ExitStatusWithin(pid, 1000), 0) << "try " << i;
    }
}

TEST(LyricsdIndexing, AStopDuringTheFirstPassKeepsWhatItIndexed) {
    // Enough files that the first pass takes a while.
    const std::string library = test::TempDir();
    // 40 × 200 = 8000 files.
    const int folders = 40, perFolder = 200;
    for (int f = 0; f < folders; ++f) {
        std::string dir = library + "/d" + std::to_string(f);
        mkdir(dir.c_str(), 0755);
        for (int i = 0; i < perFolder; ++i)
            ASSERT_TRUE(test::WriteFile(dir + "/" + std::to_string(i) + ".lrc",
                                        Lrc("Singer " + std::to_string(f), "Song " + std::to_string(i))));
    }
    const std::string db = test::TempDir() + "/first.sqlite";
    const std::vector<std::string> args = {test::BinaryDir() + "/versolune-lyricsd", "--library", library,
                                           "--listen", "127.0.0.1:0", "--db", db};
    // Counts the paths the index holds; an index that cannot be opened yet counts as 0.
    auto indexed = [&] {
        lyricsd::Catalogue reader;
        std::string error;
        return reader.Open(db, false, &error) ? reader.AllPaths().size() : 0u;
    };
    std::string line;
    int pid = test::StartChild(args, line, 1);
    ASSERT_GT(pid, 0);
    // The stop comes as soon as the index shows files: in the middle of the pass, when the pass
    // commits as it goes.
    EXPECT_TRUE(test::WaitUntil([&] { return indexed() > 0; }, 30000));
    kill(pid, SIGTERM);
    EXPECT_EQ(ExitStatusWithin(pid, 1000), 0);
    size_t kept = indexed();
    EXPECT_GT(kept, 0u) << "the pass cut short kept nothing";
    // Fewer than 8000 shows the pass really was cut short.
    EXPECT_LT(kept, static_cast<size_t>(folders * perFolder));
    // The next start goes on and completes the index, and its searches see all of it, not only
    // what the first pass kept.
    pid = test::StartChild(args, line);
    ASSERT_EQ(line.rfind("listening on", 0), 0u) << line;
    // The port is read after the last colon of the "listening on" line.
    Answer found = Get(std::atoi(line.substr(line.rfind(':') + 1).c_str()), "/search?singer=&title=Song+199&lang=ENG&user=&pass=&count=100");
    // Each of the 40 folders has one "Song 199", so 40 answer lines show the search covers the
    // whole index after the second pass.
    EXPECT_EQ(std::count(found.body.begin(), found.body.end(), '\n'), folders) << found.body;
    test::StopChild(pid);
    // After the second service stops, the index holds all 8000 files.
    EXPECT_EQ(indexed(), static_cast<size_t>(folders * perFolder));
}

}  // namespace
}  // namespace vl
