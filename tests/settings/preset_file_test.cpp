/*
 * Tests the preset file module inside a temporary data folder named by VERSOLUNE_HOME. It covers
 * the folder and path rules, which names are accepted, the exact text format and its round trip,
 * reading of hand-written files, listing and deleting, and an overwrite that fails. The fixture
 * sets the environment before EnsurePresetFolder so that folder_ lies under this test's own temp
 * dir. Sample gives each field a distinct value, and Same compares the equalizer and each effect's
 * enable, delay and rate.
 */
#include "settings/preset_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace vl {
namespace {

class PresetFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = test::TempDir();
        // The folder is derived from this variable (FolderAndNames expects home_ + "/Presets"), so
        // it must be set before EnsurePresetFolder; the overwrite flag 1 replaces any value left
        // by an earlier test.
        setenv("VERSOLUNE_HOME", home_.c_str(), 1);
        ASSERT_TRUE(EnsurePresetFolder(folder_));
    }
    std::wstring Path(const std::wstring& name) {
        std::wstring path;
        // EXPECT instead of ASSERT because gtest's ASSERT only works in void functions; on failure
        // the test goes on with whatever path holds.
        EXPECT_TRUE(BuildPresetPath(name, path));
        return path;
    }
    std::string home_;
    std::wstring folder_;
};

PresetValues Sample() {
    PresetValues v;
    v.equalizer.enable = 1;
    v.equalizer.preamp = 20;
    // Bands run 10, 15, …, 55, so band 9 is 10 + 9 * 5 = 55, matching "9=55" in the expected text.
    for (int i = 0; i < 10; ++i) v.equalizer.band[i] = 10 + i * 5;
    // The braces fill enable, delay and rate in that order, as the expected text shows: Reverb {1,
    // 120, 30} gives Enable=1, Delay=120, Rate=30; Surround's delay is never written.
    v.effect[kEffectSurround] = {1, 0, 40};
    v.effect[kEffectChorus3D] = {0, 0, 55};
    v.effect[kEffectReverb] = {1, 120, 30};
    v.effect[kEffectEcho] = {1, 300, -7};
    v.effect[kEffectBassBoost].rate = 12;
    return v;
}

bool Same(const PresetValues& a, const PresetValues& b) {
    auto eff = [](const EffectParams& x, const EffectParams& y) {
        return x.enable == y.enable && x.delay == y.delay && x.rate == y.rate;
    };
    return a.equalizer.enable == b.equalizer.enable && a.equalizer.preamp == b.equalizer.preamp &&
           std::equal(a.equalizer.band, a.equalizer.band + 10, b.equalizer.band) && std::equal(a.effect, a.effect + kEffectKinds, b.effect, eff);
}

TEST_F(PresetFileTest, FolderAndNames) {
    EXPECT_EQ(folder_, WidePath(home_ + "/Presets"));
    EXPECT_TRUE(IsDirectory(folder_));
    EXPECT_EQ(Path(L"Rock"), folder_ + L"/Rock.EQF");
    // The name limit shrinks as the folder path grows: a folder of 40 characters leaves 254 - 40 =
    // 214.
    EXPECT_EQ(PresetNameLimit(folder_), 254 - static_cast<int>(folder_.size()));
    for (const wchar_t* bad : {L"a/b", L"a\\b", L"a:b", L"a,b", L"a;b", L"a*b", L"a?b", L"a\"b", L"<", L">", L"|"})
        EXPECT_FALSE(IsValidPresetName(bad)) << WideToUtf8(bad);
    EXPECT_TRUE(IsValidPresetName(L"My preset (live) #2"));
    // An empty name is valid, which ListAndDelete relies on when it saves a preset under "".
    EXPECT_TRUE(IsValidPresetName(L""));

    // A data folder whose path leaves no room is refused.
    std::string deep = home_ + "/" + std::string(255 - home_.size(), 'd');
    // deep is home_ + "/" + (255 - home_.size()) letters, 256 characters for any home_, so no
    // preset folder fits beneath it; creating it, building a path and listing must all fail.
    ASSERT_TRUE(MakeDirectory(WidePath(deep)));
    setenv("VERSOLUNE_HOME", deep.c_str(), 1);
    std::wstring folder;
    EXPECT_FALSE(EnsurePresetFolder(folder));
    EXPECT_FALSE(IsDirectory(WidePath(deep + "/Presets")));
    std::wstring path = L"stale";
    EXPECT_FALSE(BuildPresetPath(L"x", path));
    EXPECT_TRUE(ListPresets().empty());
}

TEST_F(PresetFileTest, FormatAndRoundTrip) {
    const PresetValues v = Sample();
    // Default flags write every section, each after a blank line; Surround and 3D Chorus have no
    // Delay key and BassBoost has only Rate.
    EXPECT_EQ(FormatPreset(v, PresetFlags{}),
              "[Versolune]\nVersion=100\n"
              "\n[Versolune Equalizer]\nEnable=1\nPreamp=20\n0=10\n1=15\n2=20\n3=25\n4=30\n5=35\n6=40\n7=45\n8=50\n9=55\n"
              "\n[Versolune Surround]\nEnable=1\nRate=40\n"
              "\n[Versolune 3D Chorus]\nEnable=0\nRate=55\n"
              "\n[Versolune Reverb]\nEnable=1\nDelay=120\nRate=30\n"
              "\n[Versolune Echo]\nEnable=1\nDelay=300\nRate=-7\n"
              "\n[Versolune BassBoost]\nRate=12\n");
    ASSERT_TRUE(WritePresetFile(Path(L"All"), v, PresetFlags{}));
    PresetValues back;
    ASSERT_TRUE(ReadPresetFile(Path(L"All"), back));
    EXPECT_TRUE(Same(back, v));

    // Sections left out keep the reader's values.
    PresetFlags some;
    // Clearing saveEffect for four kinds leaves the equalizer and BassBoost sections, the only
    // ones the expected values below take from v.
    for (int kind : {kEffectSurround, kEffectChorus3D, kEffectReverb, kEffectEcho}) some.saveEffect[kind] = 0;
    EXPECT_EQ(FormatPreset(v, some).find("Surround"), std::string::npos);
    ASSERT_TRUE(WritePresetFile(Path(L"Some"), v, some));
    PresetValues mixed;
    ASSERT_TRUE(ReadPresetFile(Path(L"Some"), mixed));
    // mixed started as default values, so any section not in the file must still hold default
    // values after the read.
    PresetValues expected;
    expected.equalizer = v.equalizer;
    expected.effect[kEffectBassBoost] = v.effect[kEffectBassBoost];
    EXPECT_TRUE(Same(mixed, expected));
}

TEST_F(PresetFileTest, ReadingHandWrittenFiles) {
    const PresetValues start = Sample();
    // Each row gives the file text, whether ReadPresetFile accepts it, and the changes the file
    // must make to Sample's values. A missing or different Version, or a version key in another
    // case, rejects the whole file. A section name in another case is skipped, yet the file is
    // still accepted. Numbers are read up to the first non-digit, so "-25ms" gives -25 and an
    // overflowing value is clamped to INT32_MAX.
    const struct {
        const char* name;
        std::string text;
        bool accepted;
        void (*change)(PresetValues&);
    } rows[] = {
        {"version only re-applies", "[Versolune]\nVersion=100\n", true, [](PresetValues&) {}},
        {"another version is ignored", "[Versolune]\nVersion=101\n[Versolune BassBoost]\nRate=3\n", false,
         [](PresetValues&) {}},
        {"no version", "[Versolune BassBoost]\nRate=3\n", false, [](PresetValues&) {}},
        {"version key case", "[Versolune]\nversion=100\n[Versolune BassBoost]\nRate=3\n", false, [](PresetValues&) {}},
        {"one band only", "[Versolune]\nVersion=100\n[Versolune Equalizer]\n3=40\n", true,
         [](PresetValues& v) { v.equalizer.band[3] = 40; }},
        {"section case differs", "[Versolune]\nVersion=100\n[versolune equalizer]\n3=40\n", true, [](PresetValues&) {}},
        {"wcstol reading, 32-bit range", "[Versolune]\nVersion= 100x\n[Versolune Echo]\nDelay=-25ms\nRate=99999999999\n",
         true, [](PresetValues& v) { v.effect[kEffectEcho].delay = -25; v.effect[kEffectEcho].rate = INT32_MAX; }},
        {"CR LF file", "[Versolune]\r\nVersion=100\r\n\r\n[Versolune Surround]\r\nEnable=0\r\nRate=7\r\n", true,
         [](PresetValues& v) { v.effect[kEffectSurround].enable = 0; v.effect[kEffectSurround].rate = 7; }},
        {"garbage", std::string("\0\xFF[Versolune\n=\n", 14), false, [](PresetValues&) {}},
    };
    for (const auto& r : rows) {
        std::string file = home_ + "/hand.EQF";
        ASSERT_TRUE(test::WriteFile(file, r.text));
        // got and want both start from Sample, so a rejected file, or a section that is skipped,
        // must leave every field unchanged.
        PresetValues got = start, want = start;
        r.change(want);
        EXPECT_EQ(ReadPresetFile(WidePath(file), got), r.accepted) << r.name;
        EXPECT_TRUE(Same(got, want)) << r.name;
    }
    PresetValues untouched = start;
    // A file that does not exist returns false and leaves the values as they were.
    EXPECT_FALSE(ReadPresetFile(WidePath(home_ + "/missing.EQF"), untouched));
    EXPECT_TRUE(Same(untouched, start));
}

TEST_F(PresetFileTest, ListAndDelete) {
    ASSERT_TRUE(WritePresetFile(Path(L"Rock"), Sample(), PresetFlags{}));
    ASSERT_TRUE(WritePresetFile(Path(L""), Sample(), PresetFlags{}));  // an empty name is a preset too
    ASSERT_TRUE(WritePresetFile(Path(L"Jazz.live"), Sample(), PresetFlags{}));
    // A lowercase .eqf file is listed (as "old"), a .txt file is not, and a folder named like a
    // preset is left out. "Jazz.live" keeps its inner dot, because only the extension is removed.
    ASSERT_TRUE(test::WriteFile(WideToUtf8(folder_) + "/old.eqf", "[Versolune]\nVersion=100\n"));
    ASSERT_TRUE(test::WriteFile(WideToUtf8(folder_) + "/notes.txt", "x"));
    ASSERT_TRUE(MakeDirectory(folder_ + L"/Folder.EQF"));
    std::vector<std::wstring> names = ListPresets();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"", L"Jazz.live", L"Rock", L"old"}));

    EXPECT_TRUE(DeletePreset(L"Rock"));
    // The second delete finds no file and returns false.
    EXPECT_FALSE(DeletePreset(L"Rock"));
    names = ListPresets();
    EXPECT_EQ(std::count(names.begin(), names.end(), L"Rock"), 0);
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(PresetFileTest, FailedWriteKeepsTheOldPreset) {
    const std::wstring path = Path(L"Keep");
    const PresetValues good = Sample();
    ASSERT_TRUE(WritePresetFile(path, good, PresetFlags{}));
    const std::string before = test::ReadFile(WideToUtf8(path));
    // Overwriting succeeds without leaving anything beside the preset.
    ASSERT_TRUE(WritePresetFile(path, good, PresetFlags{}));
    // After an overwrite the folder holds only Keep.EQF, so no temporary file is left behind.
    EXPECT_EQ(ListDirectory(folder_).size(), 1u);

    // Block the temporary file with a folder of its name: the write must fail and leave the
    // good preset as it was.
    std::string blocker = WideToUtf8(path) + ".tmp" + std::to_string(getpid());
    ASSERT_TRUE(MakeDirectory(WidePath(blocker)));
    PresetValues other;
    EXPECT_FALSE(WritePresetFile(path, other, PresetFlags{}));
    // The old preset must be byte-for-byte what was there before the failed write.
    EXPECT_EQ(test::ReadFile(WideToUtf8(path)), before);
    PresetValues back;
    ASSERT_TRUE(ReadPresetFile(path, back));
    EXPECT_TRUE(Same(back, good));
}

}  // namespace
}  // namespace vl
