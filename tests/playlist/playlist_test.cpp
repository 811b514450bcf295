// The playlist model: adding, duplicates, folders, editing, walking and its files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include "engine/player_engine.h"
#include "engine/input/plugin_host.h"
#include "support/engine_test_access.h"
#include "platform/files.h"
#include "platform/printable_text.h"
#include "platform/text.h"
#include "support/test_support.h"
#include "ui/playlist.h"

namespace vl {
namespace {

class PlaylistTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own temporary folder, and VERSOLUNE_HOME points there; the
        // default-playlist test relies on that. The hooks record each index opened, each stop with
        // its close flag, and a count of change reports.
        dir_ = WidePath(test::TempDir());
        setenv("VERSOLUNE_HOME", NativePath(dir_).c_str(), 1);
        SetAnsiCodePage("UTF-8");
        engine_ = CreateEngine();
        list_ = std::make_unique<Playlist>(engine_);
        PlaylistHooks hooks;
        hooks.openEntry = [this](int index) {
            opened_.push_back(index);
            return Open(index);
        };
        hooks.stopCurrent = [this](bool close) { stops_.push_back(close); };
        hooks.changed = [this] { ++changes_; };
        list_->SetHooks(hooks);
    }
    void TearDown() override {
        // The list is released before the engine it was given is destroyed, so the list never
        // outlives that engine.
        list_.reset();
        DestroyEngine(engine_);
        SetAnsiCodePage("");
    }

    // What the window's OpenEntry does to the model.
    bool Open(int index) {
        list_->SetCurrentIndex(index);
        list_->MarkOpened(index);
        // The hook's result is whether the index names an entry. For -1 or an index past the end
        // it is false.
        return list_->GetEntry(index) != nullptr;
    }
    // Creates an empty file (and its folders) under the test folder; its full path.
    std::wstring Touch(const std::wstring& relative) {
        std::wstring path = JoinPath(dir_, relative);
        // Folders are made only below the test folder, one at each '/'. For example, "a/b/c.mp3"
        // creates dir_/a and then dir_/a/b. The path is returned even if the write failed; only an
        // EXPECT records the failure.
        for (size_t i = dir_.size() + 1; i < path.size(); ++i)
            if (path[i] == L'/') MakeDirectory(path.substr(0, i));
        EXPECT_TRUE(test::WriteFile(NativePath(path), ""));
        return path;
    }
    std::vector<std::wstring> Paths() const {
        std::vector<std::wstring> out;
        for (int i = 0; i < list_->GetEntryCount(); ++i) out.push_back(list_->GetEntry(i)->path);
        return out;
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> out;
        // The test folder and its separator are cut from paths under it. URLs and paths outside it
        // are returned as they are.
        for (const auto& p : Paths()) out.push_back(p.compare(0, dir_.size(), dir_) == 0 ? p.substr(dir_.size() + 1) : p);
        return out;
    }
    void AddFiles(const std::vector<std::wstring>& names) {
        // On a refused add, the ASSERT leaves this helper only, so the calling test carries on.
        for (const auto& n : names) ASSERT_TRUE(list_->AddEntry(Touch(n))) << NativePath(n);
    }

    std::wstring dir_;
    PlayerEngine* engine_ = nullptr;
    std::unique_ptr<Playlist> list_;
    std::vector<int> opened_;
    std::vector<bool> stops_;
    int changes_ = 0;
};

TEST_F(PlaylistTest, AddEntryTestsPlayabilityAndOpensTheFirst) {
    std::wstring a = Touch(L"a.mp3");
    MakeDirectory(JoinPath(dir_, L"folder.mp3"));
    // A missing file is refused, and so is a folder even when its name ends in ".mp3". Nothing has
    // been accepted yet, so there is no current entry.
    EXPECT_FALSE(list_->AddEntry(JoinPath(dir_, L"missing.mp3")));
    EXPECT_FALSE(list_->AddEntry(JoinPath(dir_, L"folder.mp3")));
    EXPECT_EQ(list_->GetCurrentIndex(), -1);
    EXPECT_TRUE(list_->AddEntry(a));
    EXPECT_TRUE(list_->AddEntry(L"http://127.0.0.1:9/stream", L"Radio"));
    EXPECT_FALSE(list_->AddEntry(L"HTTP://127.0.0.1:9/other"));  // the scheme test is case-sensitive
    // Only the first accepted entry is opened through the hook. The URL is accepted without any
    // check for a file.
    EXPECT_EQ(opened_, std::vector<int>{0});
    EXPECT_EQ(list_->GetCurrentIndex(), 0);
    EXPECT_EQ(list_->GetEntry(1)->title, L"Radio");
    EXPECT_EQ(list_->GetEntry(2), nullptr);
    EXPECT_EQ(list_->GetEntry(-1), nullptr);

    Playlist noEngine(nullptr);
    // A list built without an engine refuses even a file that exists.
    EXPECT_FALSE(noEngine.AddEntry(a));
}

TEST_F(PlaylistTest, DuplicatesFollowAddExisting) {
    // lower and upper sit in different folders whose names differ only in case.
    std::wstring lower = Touch(L"Dir/song.mp3");
    std::wstring upper = Touch(L"dir/SONG.MP3");  // another file, the same path ignoring case
    struct Row {
        bool addExisting;
        size_t expected;
    };
    // With duplicates refused, the second lower is turned away but upper differs by case and gets
    // in, giving 2 entries. With duplicates allowed there are 3. The test expects IsInPlaylist to
    // report upper only while duplicates are refused.
    for (Row row : {Row{false, 2}, Row{true, 3}}) {
        list_->ClearPlaylist();
        list_->SetOptions(PlaylistOptions{RepeatMode::kNone, false, row.addExisting, false});
        list_->AddEntry(lower);
        list_->AddEntry(lower);
        list_->AddEntry(upper);
        EXPECT_EQ(Paths().size(), row.expected) << row.addExisting;
        EXPECT_EQ(list_->IsInPlaylist(upper), !row.addExisting);
    }
    // lower, lower, upper are in; with duplicates refused again, deleting one copy of lower
    // keeps the other known, and names that differ only in case never stand for each other.
    list_->SetOptions(PlaylistOptions{});
    // The list now holds lower, lower and upper. Deleting entry 0 leaves lower and upper.
    list_->DeleteEntry(0);
    EXPECT_TRUE(list_->IsInPlaylist(lower));
    EXPECT_FALSE(list_->AddEntry(lower));
    list_->DeleteEntry(0);
    EXPECT_FALSE(list_->IsInPlaylist(lower));
    EXPECT_TRUE(list_->IsInPlaylist(upper));
    EXPECT_TRUE(list_->AddEntry(lower));
    // This names the same file as upper ignoring case (it is rewritten). The test expects it not
    // to be found, so lookups compare case exactly.
    EXPECT_FALSE(list_->IsInPlaylist(Touch(L"dir/song.mp3")));
}

TEST_F(PlaylistTest, NextAndPreviousWithoutShuffle) {
    AddFiles({L"0.mp3", L"1.mp3", L"2.mp3"});
    struct Row {
        int repeat;
        int current;
        bool autoAdvance;
        bool noWrap;
        int next;
    };
    // Each row traces as repeat setting, current index, auto-advance, noWrap and the expected next
    // index. At the last index with setting 0, the end of a track (auto) gives -1 and the list
    // stops, while a manual next wraps to 0 unless noWrap is set. With no current entry, -1 is
    // returned.
    const Row rows[] = {
        {0, 0, true, false, 1},  {0, 1, false, false, 2}, {0, 2, true, false, -1}, {0, 2, false, false, 0},
        {0, 2, false, true, -1}, {1, 2, true, false, 0},  {1, 2, true, true, -1},  {1, 2, false, false, 0},
        {2, 2, true, false, 0},  {2, 1, true, true, 2},   {1, -1, false, false, -1},
    };
    for (const Row& r : rows) {
        list_->SetOptions(PlaylistOptions{RepeatFromSetting(r.repeat), false, false, false});
        list_->SetCurrentIndex(r.current);
        EXPECT_EQ(list_->GetNextIndex(r.autoAdvance, r.noWrap), r.next)
            << "repeat " << r.repeat << " current " << r.current << " auto " << r.autoAdvance << " noWrap " << r.noWrap;
    }
    // Going back from entry 0 wraps to the last one, 2. With no current entry the answer is -1.
    const int previous[][2] = {{-1, -1}, {0, 2}, {1, 0}, {2, 1}};
    for (const auto& p : previous) {
        list_->SetCurrentIndex(p[0]);
        EXPECT_EQ(list_->GetPreviousIndex(), p[1]) << "current " << p[0];
    }
}

TEST_F(PlaylistTest, ShufflePlaysEachOnceThenFollowsRepeat) {
    AddFiles({L"0.mp3", L"1.mp3", L"2.mp3", L"3.mp3"});
    struct Row {
        int repeat;
        bool autoAdvance;
        bool noWrap;
        bool continues;  // after a full pass
    };
    const Row rows[] = {
        {0, true, false, false}, {0, false, false, true}, {0, true, true, false}, {0, false, true, false},
        {1, true, false, true},  {1, false, false, true}, {1, true, true, false}, {2, true, false, true},
    };
    for (const Row& r : rows) {
        std::string label = "repeat " + std::to_string(r.repeat) + " auto " + std::to_string(r.autoAdvance) +
                            " noWrap " + std::to_string(r.noWrap);
        list_->SetOptions(PlaylistOptions{RepeatFromSetting(r.repeat), false, false, false});
        // Each row starts at 2 with shuffle on. The three steps must each give an index not seen
        // yet, and Open marks each one, so one pass visits all four entries.
        list_->SetCurrentIndex(2);
        list_->SetShuffle(true);
        std::set<int> seen{2};
        for (int step = 0; step < 3; ++step) {
            int next = list_->GetNextIndex(r.autoAdvance, r.noWrap);
            ASSERT_TRUE(next >= 0 && next < 4 && !seen.count(next)) << label << " step " << step << " gave " << next;
            seen.insert(next);
            Open(next);
        }
        // After a full pass, whether anything follows depends on the row. For example, with
        // setting 0 a track's end stops the list, while a manual next without noWrap goes on.
        int next = list_->GetNextIndex(r.autoAdvance, r.noWrap);
        if (r.continues) EXPECT_TRUE(next >= 0 && next < 4) << label;
        else EXPECT_EQ(next, -1) << label;
        // Every pass ends with all flags cleared.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(list_->GetEntry(i)->played, 0) << label;
        EXPECT_EQ(list_->GetPreviousIndex(), list_->GetCurrentIndex()) << label;
        list_->SetShuffle(false);
    }
}

TEST_F(PlaylistTest, SortKeepsTheCurrentEntry) {
    AddFiles({L"z/b.mp3", L"a/C.mp3", L"y/a.mp3"});
    ASSERT_TRUE(list_->AddEntry(L"http://127.0.0.1/zzz"));
    list_->SetCurrentIndex(1);  // a/C.mp3
    // The sort is by base name, ignoring case. With exact case "C.mp3" would come before "a.mp3".
    // The current entry moves from 1 to 2 along with a/C.mp3.
    list_->SortPlaylist(0);
    // By name; a URL sorts by its whole text ("h...") rather than by what follows its last '/'.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"y/a.mp3", L"z/b.mp3", L"a/C.mp3", L"http://127.0.0.1/zzz"}));
    EXPECT_EQ(list_->GetCurrentIndex(), 2);
    // This sort goes by the whole path, checked with the same case-insensitive order wcscasecmp
    // gives. After either sort, no entry keeps a currentMark.
    list_->SortPlaylist(1);
    std::vector<std::wstring> byPath = Paths();
    EXPECT_TRUE(std::is_sorted(byPath.begin(), byPath.end(), [](const std::wstring& a, const std::wstring& b) {
        return wcscasecmp(a.c_str(), b.c_str()) < 0;
    }));
    EXPECT_EQ(list_->GetEntry(list_->GetCurrentIndex())->path, JoinPath(dir_, L"a/C.mp3"));
    for (int i = 0; i < list_->GetEntryCount(); ++i) EXPECT_EQ(list_->GetEntry(i)->currentMark, 0);
}

TEST_F(PlaylistTest, DeleteKeepsOrReopensTheCurrentEntry) {
    AddFiles({L"0.mp3", L"1.mp3", L"2.mp3", L"3.mp3"});
    opened_.clear();
    list_->SetCurrentIndex(2);
    // An index at or past the count, or a negative one, is refused.
    EXPECT_FALSE(list_->DeleteEntry(4));
    EXPECT_FALSE(list_->DeleteEntry(-1));
    EXPECT_TRUE(list_->DeleteEntry(0));  // before the current one
    EXPECT_EQ(list_->GetCurrentIndex(), 1);
    EXPECT_TRUE(stops_.empty());
    // Deleting the current entry first stops it with close=false. Then the entry that slid into
    // its index is opened.
    EXPECT_TRUE(list_->DeleteEntry(1));  // the current one: the entry now at its place opens
    EXPECT_EQ(opened_, std::vector<int>{1});
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"1.mp3", L"3.mp3"}));
    EXPECT_EQ(list_->GetCurrentIndex(), 1);
    EXPECT_TRUE(list_->DeleteEntry(1));  // the current, last one: entry 0 opens
    EXPECT_EQ(opened_, (std::vector<int>{1, 0}));
    EXPECT_EQ(list_->GetCurrentIndex(), 0);
    // Deleting the only entry stops the track with close=true and leaves no current entry. That
    // makes the three stops false, false, true.
    EXPECT_TRUE(list_->DeleteEntry(0));  // the only one: the track closes
    EXPECT_EQ(list_->GetCurrentIndex(), -1);
    EXPECT_EQ(stops_, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(list_->GetEntryCount(), 0);
}

TEST_F(PlaylistTest, MovesAndInsertsKeepTheCurrentEntry) {
    AddFiles({L"0.mp3", L"1.mp3", L"2.mp3"});
    list_->SetCurrentIndex(1);
    // Moving up the first entry, down the last one, or any index out of range is refused.
    EXPECT_FALSE(list_->MoveUp(0));
    EXPECT_FALSE(list_->MoveDown(2));
    EXPECT_FALSE(list_->MoveUp(3));
    // The list was 0 1 2 and becomes 1 0 2; the current "1.mp3" moves to index 0. MoveDown(1) then
    // gives 1 2 0 without touching index 0.
    EXPECT_TRUE(list_->MoveUp(1));
    EXPECT_EQ(list_->GetCurrentIndex(), 0);
    EXPECT_TRUE(list_->MoveDown(1));  // two neighbours of the current entry swap
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"1.mp3", L"2.mp3", L"0.mp3"}));
    EXPECT_EQ(list_->GetCurrentIndex(), 0);
    EXPECT_TRUE(list_->MoveDown(0));
    EXPECT_EQ(list_->GetCurrentIndex(), 1);
    // The list 2 1 0 becomes new 2 1 0, so the current "1.mp3" shifts from 1 to 2.
    EXPECT_TRUE(list_->InsertEntry(Touch(L"new.mp3"), 0));
    EXPECT_EQ(list_->GetCurrentIndex(), 2);
    EXPECT_EQ(list_->GetEntry(2)->path, JoinPath(dir_, L"1.mp3"));
    // Inserting at the count (4) appends. Inserting at 6, past the count, is refused.
    EXPECT_TRUE(list_->InsertEntry(JoinPath(dir_, L"new.mp3"), 4));  // no duplicate test
    EXPECT_FALSE(list_->InsertEntry(JoinPath(dir_, L"new.mp3"), 6));
    EXPECT_EQ(list_->GetCurrentIndex(), 2);
    EXPECT_EQ(list_->GetEntryCount(), 5);
}

TEST_F(PlaylistTest, AddFolderSortsAndDescends) {
    for (const wchar_t* n : {L"root/b.mp3", L"root/A.ogg", L"root/c.txt", L"root/d.WAV", L"root/noext", L"root/e.mp3x",
                             L"root/sub1/x.mp3", L"root/sub2/y.rmp", L"root/sub2/deeper/z.mpa", L"root/sub2/deeper/w.mp2"})
        Touch(n);
    MakeDirectory(JoinPath(dir_, L"root/dir.mp3"));
    // The first pass does not descend into subfolders. Only known audio extensions are taken, in
    // any case, sorted case-insensitively. The .txt file, the name without an extension, ".mp3x"
    // and the folder named "dir.mp3" are all left out.
    list_->AddFolder(JoinPath(dir_, L"root"));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"root/A.ogg", L"root/b.mp3", L"root/d.WAV"}));
    EXPECT_EQ(changes_, 1) << "one report for the whole folder";

    list_->ClearPlaylist();
    // With the last option set and a trailing '/', subfolders are read too. The root's own files
    // come first, a folder's files come before its subfolders, and .rmp, .mpa and .mp2 files are
    // accepted.
    list_->SetOptions(PlaylistOptions{RepeatMode::kNone, false, false, true});
    list_->AddFolder(JoinPath(dir_, L"root") + L"/");
    std::vector<std::wstring> names = Names();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(std::vector<std::wstring>(names.begin(), names.begin() + 3),
              (std::vector<std::wstring>{L"root/A.ogg", L"root/b.mp3", L"root/d.WAV"}));
    auto at = [&](const wchar_t* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at(L"root/sub2/y.rmp"), at(L"root/sub2/deeper/w.mp2"));
    EXPECT_EQ(at(L"root/sub2/deeper/w.mp2") + 1, at(L"root/sub2/deeper/z.mpa"));
    EXPECT_LT(at(L"root/sub1/x.mp3"), 7);
}

// A decoder record that reports extensions: a new one, a built-in one in capitals, an empty one.
int32_t TestExtensionCount() { return 3; }
// The index is expected to be 0 to 2, and both texts are copied into the caller's buffers. The
// empty extension matches no file, neither "p/e" nor "d.xy".
int32_t TestExtension(int32_t index, wchar_t* extension, wchar_t* description) {
    const wchar_t* const names[] = {L"xyz", L"MP3", L""};
    wcscpy(extension, names[index]);
    wcscpy(description, L"test");
    return 1;
}

TEST_F(PlaylistTest, AddFolderTakesPluginExtensions) {
    VlDecoderRecord record{};
    record.GetExtensionCount = TestExtensionCount;
    record.GetExtension = TestExtension;
    // Two plug-ins claim the same extension: its files are still added once.
    std::vector<PluginEntry>& plugins = EngineTestAccess::Plugins(*engine_);
    for (int i = 0; i < 2; ++i) {
        PluginEntry entry;
        entry.record = &record;
        plugins.push_back(entry);
    }
    for (const wchar_t* n : {L"p/a.xyz", L"p/B.XyZ", L"p/c.mp3", L"p/d.xy", L"p/e"}) Touch(n);
    // Duplicates are allowed, so a file added once per claiming record would show up twice. "xyz"
    // matches "B.XyZ" in any case, and "MP3" only repeats a built-in extension.
    list_->SetOptions(PlaylistOptions{RepeatMode::kNone, false, true, false});
    list_->AddFolder(JoinPath(dir_, L"p"));
    // The entries point at the local record, so they are removed before it goes out of scope and
    // before TearDown destroys the engine.
    plugins.clear();
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"p/a.xyz", L"p/B.XyZ", L"p/c.mp3"}));
}

TEST_F(PlaylistTest, AddFolderSurvivesLoopsDeepTreesAndUnreadableFolders) {
    std::wstring deep = L"root";
    for (int i = 0; i < 200; ++i) deep += L"/d";
    Touch(deep + L"/bottom.mp3");
    Touch(L"root/top.mp3");
    Touch(L"root/locked/hidden.mp3");
    std::wstring root = JoinPath(dir_, L"root");
    // root/loop points back at the root, and d/d/up points at its parent's parent. Either would
    // repeat the tree if followed without a check. The dangling link has an audio extension but
    // names no file.
    ASSERT_EQ(symlink(NativePath(root).c_str(), NativePath(root + L"/loop").c_str()), 0);
    ASSERT_EQ(symlink("..", NativePath(root + L"/d/d/up").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", NativePath(root + L"/dangling.mp3").c_str()), 0);
    chmod(NativePath(root + L"/locked").c_str(), 0);
    // Duplicates allowed: a folder entered twice would show up twice.
    list_->SetOptions(PlaylistOptions{RepeatMode::kNone, false, true, true});
    list_->AddFolder(root);
    // The folder's permissions are restored right after the scan, before any checks run.
    chmod(NativePath(root + L"/locked").c_str(), 0755);
    std::multiset<std::wstring> names;
    for (const auto& p : Paths()) names.insert(BaseName(p));
    // When the test runs as root, permissions do not stop reading, so the hidden file is expected
    // too.
    bool rootReadsAnything = geteuid() == 0;  // root reads folders without permission
    std::multiset<std::wstring> want{L"top.mp3", L"bottom.mp3"};
    if (rootReadsAnything) want.insert(L"hidden.mp3");
    EXPECT_EQ(names, want);
}

TEST_F(PlaylistTest, EntryTitles) {
    AddFiles({L"My.Band - Song.mp3", L".mp3"});
    ASSERT_TRUE(list_->AddEntry(Touch(L"t.ogg"), L"Given"));
    ASSERT_TRUE(list_->AddEntry(L"http://127.0.0.1:9/live"));
    ASSERT_TRUE(list_->AddEntry(L"http://127.0.0.1:9/named", L"Station"));
    PlaylistEntry* tagged = list_->GetEntry(2);
    std::wstring title;
    // Only the last extension is cut, so "My.Band - Song.mp3" gives "My.Band - Song". ".mp3" is
    // kept whole.
    EXPECT_TRUE(list_->GetEntryTitle(0, title));
    EXPECT_EQ(title, L"My.Band - Song");
    EXPECT_EQ(list_->GetEntry(0)->title, L"My.Band - Song");  // cached
    EXPECT_TRUE(list_->GetEntryTitle(1, title));
    EXPECT_EQ(title, L".mp3");
    EXPECT_TRUE(list_->GetEntryTitle(2, title));
    EXPECT_EQ(title, L"Given");
    // A tag title replaces the given title. With an artist as well, the two are joined as "artist
    // - title".
    tagged->tags.title = L"Tagged";
    EXPECT_TRUE(list_->GetEntryTitle(2, title));
    EXPECT_EQ(title, L"Tagged");
    tagged->tags.artist = L"Artist";
    EXPECT_TRUE(list_->GetEntryTitle(2, title));
    EXPECT_EQ(title, L"Artist - Tagged");
    // A URL without a title shows in full, and an index past the end gives false.
    EXPECT_TRUE(list_->GetEntryTitle(3, title));
    EXPECT_EQ(title, L"http://127.0.0.1:9/live");
    EXPECT_TRUE(list_->GetEntryTitle(4, title));
    EXPECT_EQ(title, L"Station");
    EXPECT_FALSE(list_->GetEntryTitle(5, title));
}

TEST_F(PlaylistTest, TagsAreReadOnlyWithoutAGivenTitle) {
    std::string tagged = test::ReadFile(test::SourceDir() + "/tests/fixtures/id3v1.mp3");
    ASSERT_FALSE(tagged.empty());
    std::wstring a = Touch(L"a.mp3");
    std::wstring b = Touch(L"b.mp3");
    test::WriteFile(NativePath(a), tagged);
    test::WriteFile(NativePath(b), tagged);
    ASSERT_TRUE(list_->AddEntry(a));
    ASSERT_TRUE(list_->AddEntry(b, L"From the list"));
    std::wstring title;
    // With no given title, the ID3v1 tag is read and gives "artist - title". For the entry with a
    // given title the tags are never read, and its tag title stays empty.
    EXPECT_TRUE(list_->GetEntryTitle(0, title));
    EXPECT_EQ(title, L"Tagged Artist - Tagged Title");
    EXPECT_TRUE(list_->GetEntryTitle(1, title));
    EXPECT_EQ(title, L"From the list");
    EXPECT_TRUE(list_->GetEntry(1)->tags.title.empty());
}

TEST_F(PlaylistTest, ReadsM3uAndPlsRelativeToTheirFolder) {
    std::wstring a = Touch(L"lists/a.mp3");
    Touch(L"lists/sub dir/b.ogg");
    Touch(L"lists/sub dir/c d.wav");
    std::wstring other = Touch(L"elsewhere/e.mp3");
    // The M3U has CRLF line ends and a Windows separator. "sub dir\b.ogg" resolves to the file in
    // "sub dir". An absolute path is kept, missing.mp3 is skipped and the URL is kept.
    std::string m3u = "#EXTM3U\r\n#EXTINF:10,  Song A\r\na.mp3\r\n#EXTINF:-1\r\nsub dir\\b.ogg\r\n" +
                      NativePath(other) + "\r\nmissing.mp3\r\nhttp://127.0.0.1:9/s\r\n";
    test::WriteFile(NativePath(JoinPath(dir_, L"lists/list.M3U")), m3u);
    list_->LoadPlaylist(JoinPath(dir_, L"lists/list.M3U"));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"lists/a.mp3", L"lists/sub dir/b.ogg", L"elsewhere/e.mp3",
                                                  L"http://127.0.0.1:9/s"}));
    // The two blanks before "Song A" are dropped. "#EXTINF:-1" has no comma, so it leaves no
    // title.
    EXPECT_EQ(list_->GetEntry(0)->title, L"Song A");
    EXPECT_EQ(list_->GetEntry(1)->title, L"");
    EXPECT_EQ(changes_, 1);

    list_->ClearPlaylist();
    // File4 is missing, so File5 is never read. The relative and absolute names of a.mp3 are both
    // added, since duplicates are not refused by default here.
    std::string pls = "[playlist]\nFile1=sub dir/c d.wav\nTitle1=C\nFile2=" + NativePath(a) +
                      "\nFile3=sub dir\\b.ogg\nFile5=a.mp3\n";
    test::WriteFile(NativePath(JoinPath(dir_, L"lists/list.pls")), pls);
    list_->LoadPlaylist(JoinPath(dir_, L"lists/list.pls"));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"lists/sub dir/c d.wav", L"lists/a.mp3", L"lists/sub dir/b.ogg"}));
    EXPECT_EQ(list_->GetEntry(0)->title, L"C");

    // Relative entries name files beside the playlist, never files of the working folder.
    list_->ClearPlaylist();
    Touch(L"a.mp3");
    Touch(L"only-here.mp3");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // The working folder becomes the test folder, where a.mp3 and only-here.mp3 exist. Only
    // lists/a.mp3 lies beside the playlist, so it is the only entry. The old folder is restored
    // before the check so later tests run from it.
    ASSERT_EQ(chdir(NativePath(dir_).c_str()), 0);
    test::WriteFile(NativePath(JoinPath(dir_, L"lists/cwd.m3u")), "a.mp3\nonly-here.mp3\n");
    list_->LoadPlaylist(JoinPath(dir_, L"lists/cwd.m3u"));
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(Paths(), std::vector<std::wstring>{a});

    list_->ClearPlaylist();
    // A .txt list is not read, and playlists that do not exist load nothing.
    test::WriteFile(NativePath(JoinPath(dir_, L"lists/list.txt")), "a.mp3\n");
    list_->LoadPlaylist(JoinPath(dir_, L"lists/list.txt"));
    list_->LoadPlaylist(JoinPath(dir_, L"lists/none.m3u"));
    list_->LoadPlaylist(JoinPath(dir_, L"lists/none.pls"));
    EXPECT_EQ(list_->GetEntryCount(), 0);
}

TEST_F(PlaylistTest, SavesRelativePathsAndReadsThemBack) {
    AddFiles({L"music/a.mp3", L"music/sub/b.mp3", L"other/c.mp3"});
    ASSERT_TRUE(list_->AddEntry(L"http://127.0.0.1:9/s", L"Radio"));
    // 61999 ms is written as 61 seconds, so the fraction is cut, not rounded. Entries without a
    // known length get -1, and titles come from the file names.
    list_->GetEntry(0)->trackInfo.duration = 61999;
    std::wstring file = JoinPath(dir_, L"music/list.m3u");
    ASSERT_TRUE(list_->SavePlaylist(file));
    // c.mp3 lies outside the playlist's folder, so it is saved with its absolute path.
    EXPECT_EQ(test::ReadFile(NativePath(file)),
              "#EXTM3U\n#EXTINF:61,a\na.mp3\n#EXTINF:-1,b\nsub/b.mp3\n#EXTINF:-1,c\n" +
                  NativePath(JoinPath(dir_, L"other/c.mp3")) + "\n#EXTINF:-1,Radio\nhttp://127.0.0.1:9/s\n");

    Playlist again(engine_);
    again.ReadM3u(file);
    ASSERT_EQ(again.GetEntryCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(again.GetEntry(i)->path, list_->GetEntry(i)->path);
    EXPECT_EQ(again.GetEntry(3)->title, L"Radio");

    list_->ClearPlaylist();
    EXPECT_TRUE(list_->SavePlaylist(file));
    // Saving an empty list succeeds and removes the file. Saving again, with no file there, still
    // succeeds.
    EXPECT_LT(GetFileSize(file), 0) << "an empty playlist leaves no file";
    EXPECT_TRUE(list_->SavePlaylist(file));
}

// Names copied from older systems are not UTF-8: each is listed, found, saved and found again.
TEST_F(PlaylistTest, NamesThatAreNotUtf8AreKeptByteForByte) {
    const std::string folder = NativePath(JoinPath(dir_, L"old"));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The first name is Latin-1, the second holds a lone 0xFF, and the third is valid UTF-8.
    for (const char* name : {"Caf\xE9.mp3", "bad\xFFname.wav", "\xC3\xA9t\xC3\xA9.mp3"})
        ASSERT_TRUE(test::WriteFile(folder + "/" + name, ""));
    list_->AddFolder(WidePath(folder));
    ASSERT_EQ(list_->GetEntryCount(), 3);
    std::set<std::wstring> titles;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(FileExists(list_->GetEntry(i)->path)) << PrintableText(list_->GetEntry(i)->path);
        std::wstring title;
        list_->GetEntryTitle(i, title);
        titles.insert(title);
    }
    // Bytes that are not UTF-8 show as the Latin-1 characters of the same value. For example, 0xFF
    // shows as ÿ.
    EXPECT_EQ(titles, (std::set<std::wstring>{L"Caf\u00E9", L"bad\u00FFname", L"\u00E9t\u00E9"}));

    const std::wstring file = JoinPath(dir_, L"list.m3u");
    ASSERT_TRUE(list_->SavePlaylist(file));
    // The raw 0xFF byte is written unchanged into the file, and reading it back gives identical
    // paths.
    EXPECT_NE(test::ReadFile(NativePath(file)).find("old/bad\xFFname.wav\n"), std::string::npos);
    Playlist again(engine_);
    again.ReadM3u(file);
    ASSERT_EQ(again.GetEntryCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(again.GetEntry(i)->path, list_->GetEntry(i)->path);
}

TEST_F(PlaylistTest, FailedSaveKeepsTheOldFile) {
    AddFiles({L"a.mp3"});
    std::wstring file = JoinPath(dir_, L"gone/list.m3u");  // its folder does not exist
    EXPECT_FALSE(list_->SavePlaylist(file));
    std::wstring kept = JoinPath(dir_, L"kept.m3u");
    test::WriteFile(NativePath(kept), "old");
    // A folder takes the name of the temporary file, which is the list's name plus ".tmp" and the
    // process id. Writing it fails, so the old file must keep its content.
    MakeDirectory(JoinPath(dir_, L"kept.m3u.tmp" + std::to_wstring(getpid())));  // the temporary file cannot be made
    EXPECT_FALSE(list_->SavePlaylist(kept));
    EXPECT_EQ(test::ReadFile(NativePath(kept)), "old");
}

TEST_F(PlaylistTest, StreamStatusFollowsTheStreamState) {
    const std::pair<int, const wchar_t*> rows[] = {
        {kStreamNone, L""}, {kStreamIdle, L""}, {kStreamConnecting, L"Connecting..."},
        {kStreamBuffering, L"Buffering...   0%"}, {kStreamReceiving, L""}};
    // Status starts as "old" to show that the states mapping to empty text clear it.
    std::wstring status = L"old";
    for (const auto& row : rows) {
        EngineTestAccess::StreamState(*engine_) = row.first;
        list_->GetStreamStatus(status);
        EXPECT_EQ(status, row.second) << "state " << row.first;
    }
    EngineTestAccess::StreamState(*engine_) = kStreamNone;
}

TEST_F(PlaylistTest, NothingOpensWhileOpeningIsHeld) {
    AddFiles({L"a.mp3", L"b.mp3"});
    std::wstring file = JoinPath(dir_, L"list.m3u");
    ASSERT_TRUE(list_->SavePlaylist(file));
    list_->ClearPlaylist();
    opened_.clear();
    list_->SetOptions(PlaylistOptions{RepeatMode::kNone, true, false, false});
    // While opening is held, loading a list opens nothing, sets no current entry and marks nothing
    // played. EnsureCurrent afterwards opens entry 0.
    list_->HoldOpening(true);
    list_->LoadPlaylist(file);
    list_->HoldOpening(false);
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(list_->GetCurrentIndex(), -1);
    EXPECT_EQ(list_->GetEntry(0)->played, 0);
    list_->EnsureCurrent();
    EXPECT_EQ(opened_, std::vector<int>{0});
}

TEST_F(PlaylistTest, AHundredThousandEntriesLoadCompactlyAndFast) {
    // Entries keep their tags compactly: fixed text buffers of 255 characters would take 5.9 KB
    // each (588 MB here).
    constexpr int kEntries = 100000;
    std::string text = "#EXTM3U\n";
    // The entries are URLs, so no file is touched, and holding opening keeps the load from opening
    // the first one.
    for (int i = 0; i < kEntries; ++i)
        text += "#EXTINF:200,Artist " + std::to_string(i) + " - Title\nhttp://127.0.0.1:9/" + std::to_string(i) + ".mp3\n";
    const std::string file = NativePath(JoinPath(dir_, L"big.m3u"));
    ASSERT_TRUE(test::WriteFile(file, text));
    list_->HoldOpening(true);
    // The growth of heap bytes in use across the load is measured. The limit of 100 << 20 bytes is
    // about 1048 bytes per entry.
    const size_t before = mallinfo2().uordblks;
    const auto start = std::chrono::steady_clock::now();
    list_->LoadPlaylist(WidePath(file));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t bytes = mallinfo2().uordblks - before;
    ASSERT_EQ(list_->GetEntryCount(), kEntries);
    std::printf("[ load ] %d entries: %.0f bytes each, %.2f s\n", kEntries, double(bytes) / kEntries, seconds);
    EXPECT_LT(bytes, 100u << 20);
    EXPECT_LT(seconds, 3.0 * test::kSpeedBoundScale);  // 1 s alone on the machine; slack for a loaded one
    EXPECT_EQ(list_->GetEntry(kEntries - 1)->title, L"Artist 99999 - Title");
}

TEST_F(PlaylistTest, UndoAndRedoWalkEveryEditBackAndForth) {
    AddFiles({L"c.mp3", L"a.mp3", L"d.mp3", L"b.mp3"});
    list_->KeepHistory(true);
    struct Edit {
        const wchar_t* name;
        std::function<void()> run;
    };
    const std::vector<Edit> edits = {
        {L"Remove", [&] { ASSERT_TRUE(list_->DeleteEntry(1)); }},                 // c d b
        {L"Move", [&] { ASSERT_TRUE(list_->MoveUp(2)); }},                        // c b d
        {L"Add", [&] { ASSERT_TRUE(list_->InsertEntry(Touch(L"e.mp3"), 0)); }},  // e c b d
        {L"Move", [&] { list_->SortPlaylist(0); }},                               // b c d e
        {L"Remove", [&] { list_->ClearPlaylist(); }},                             // (none)
    };
    std::vector<std::vector<std::wstring>> states{Names()};
    for (const Edit& edit : edits) {
        edit.run();
        states.push_back(Names());
        EXPECT_EQ(edit.name, list_->History()->UndoName());
    }
    EXPECT_FALSE(list_->Redo());
    // Undoing step i must bring back states[i], the list as it was before that edit. Redo walks
    // forward again, and at either end the call fails.
    for (size_t i = edits.size(); i-- > 0;) {
        ASSERT_TRUE(list_->Undo());
        EXPECT_EQ(states[i], Names()) << "undo of step " << i;
    }
    EXPECT_FALSE(list_->Undo());
    for (size_t i = 1; i <= edits.size(); ++i) {
        ASSERT_TRUE(list_->Redo());
        EXPECT_EQ(states[i], Names()) << "redo of step " << i;
    }
}

TEST_F(PlaylistTest, UndoKeepsTheCurrentEntryAndFreesWhatCanNeverComeBack) {
    AddFiles({L"a.mp3", L"b.mp3", L"c.mp3", L"d.mp3"});
    ASSERT_TRUE(Open(3));
    list_->KeepHistory(true);
    // Deleting b moves the current d from 3 to 2. The removed entry is kept for redo, which gives
    // a count of 1. Undo puts it back, and d is current at 3 again.
    ASSERT_TRUE(list_->DeleteEntry(1));
    EXPECT_EQ(2, list_->GetCurrentIndex());
    EXPECT_EQ(1, list_->History()->KeptCount());
    ASSERT_TRUE(list_->Undo());
    EXPECT_EQ(3, list_->GetCurrentIndex());
    EXPECT_EQ(0, list_->History()->KeptCount());
    // Redo and undo again, then a new edit: the removed entry can come back no more.
    ASSERT_TRUE(list_->Redo());
    ASSERT_TRUE(list_->Undo());
    // A new edit after an undo drops the redo step, and with it the kept entry.
    ASSERT_TRUE(list_->MoveUp(1));
    EXPECT_FALSE(list_->Redo());
    EXPECT_EQ(0, list_->History()->KeptCount());
    // Undoing the add of the current entry takes it away: the entry in its place opens.
    ASSERT_TRUE(list_->InsertEntry(Touch(L"e.mp3"), 4));
    ASSERT_TRUE(Open(4));
    opened_.clear();
    // The added entry was the last one, so undoing its add leaves no entry at its index. Entry 0
    // opens instead, as when the last entry is deleted.
    ASSERT_TRUE(list_->Undo());
    EXPECT_EQ(std::vector<int>({0}), opened_);
    EXPECT_EQ(0, list_->GetCurrentIndex());
    EXPECT_EQ(4, list_->GetEntryCount());
}

TEST_F(PlaylistTest, TheNextEntryPassesOverMissingFilesWhenAsked) {
    struct Case {
        const char* name;
        bool skip;
        RepeatMode repeat;
        std::vector<int> missing;
        // This is the index expected from entry 0 at a track's end.
        int next;  // from entry 0 at a track's end
    };
    const Case cases[] = {
        {"kept in the order", false, RepeatMode::kNone, {1, 2}, 1},
        {"passed over", true, RepeatMode::kNone, {1, 2}, 3},
        {"none left, no repeat", true, RepeatMode::kNone, {1, 2, 3}, -1},
        {"none left, the list repeats", true, RepeatMode::kAll, {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        list_->ClearPlaylist();
        AddFiles({L"a.mp3", L"b.mp3", L"c.mp3", L"d.mp3"});
        // The files are removed after being added, since AddEntry refuses missing files.
        for (int i : c.missing) ASSERT_EQ(0, std::remove(NativePath(list_->GetEntry(i)->path).c_str()));
        ASSERT_TRUE(Open(0));
        PlaylistOptions options;
        options.skipMissing = c.skip;
        options.repeat = c.repeat;
        list_->SetOptions(options);
        // With skip off, the missing entry 1 is still next. With skip on, 1 and 2 are passed over.
        // When nothing else is left and the list repeats, the answer is the current entry 0
        // itself, and asking never moves the current index.
        EXPECT_EQ(c.next, list_->GetNextIndex(true, false)) << c.name;
        EXPECT_EQ(0, list_->GetCurrentIndex()) << c.name;
    }
}

TEST_F(PlaylistTest, DefaultPlaylistLivesInTheDataFolder) {
    // The default playlist lives in the VERSOLUNE_HOME folder set in SetUp.
    EXPECT_EQ(Playlist::GetDefaultPlaylistPath(), JoinPath(dir_, L"versolune.m3u"));
}

}  // namespace
}  // namespace vl
