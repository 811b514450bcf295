// The format table answers every question about extensions and MIME types, whatever the case it
// is asked in, and a format added to it reaches every program part that lists or compares them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/input/file_formats.h"
#include "engine/input/source.h"
#include "engine/input/stream_playlist.h"
#include "engine/playable_extensions.h"
#include "engine/player_engine.h"
#include "lyrics/lyrics_tag_writer.h"
#include "platform/files.h"
#include "platform/text.h"
#include "settings/desktop_associations.h"
#include "settings/file_types.h"
#include "settings_fixture.h"
#include "ui/playlist.h"

namespace vl {
namespace {

bool Has(const std::vector<std::wstring>& list, const std::wstring& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(FileFormats, AnswerForAnExtensionInAnyCase) {
    struct Row {
        const wchar_t* extension;
        bool builtIn, playlist;
        const char* mimeType;
    };
    for (const Row& row : {Row{L"MP3", true, false, "audio/mpeg"}, Row{L"Ogg", true, false, "audio/ogg"},
                           Row{L"rMp", true, false, ""}, Row{L"OGA", false, false, "audio/ogg"},
                           Row{L"PLS", false, true, "audio/x-scpls"}, Row{L"FLAC", false, false, "audio/flac"},
                           Row{L"xyz", false, false, ""}, Row{L"", false, false, ""},
                           Row{L"mp3 ", false, false, ""}, Row{L"\u00d3gg", false, false, ""}}) {
        SCOPED_TRACE(NativePath(row.extension));
        EXPECT_EQ(IsBuiltInAudioExtension(row.extension), row.builtIn);
        EXPECT_EQ(IsPlaylistExtension(row.extension), row.playlist);
        EXPECT_EQ(MimeTypeOfExtension(row.extension), row.mimeType);
    }
}

// Two rows naming one type first make one type with both rows' extensions; the launcher lists
// every type and alias once.
TEST(FileFormats, TypesGatherTheirExtensionsAndAreListedOnce) {
    std::vector<MimeTypeExtensions> types = MainMimeTypes();
    auto ogg = std::find_if(types.begin(), types.end(), [](const MimeTypeExtensions& t) { return t.mimeType == "audio/ogg"; });
    ASSERT_NE(ogg, types.end());
    EXPECT_EQ(ogg->extensions, (std::vector<std::wstring>{L"ogg", L"oga"}));
    EXPECT_EQ(std::count_if(types.begin(), types.end(), [](const MimeTypeExtensions& t) { return t.mimeType == "audio/ogg"; }), 1);
    const std::string launcher = LauncherMimeTypes();
    for (const char* type : {"audio/mpeg;", "audio/x-mp3;", "audio/vorbis;", "audio/x-scpls;", "audio/x-matroska;"}) {
        const size_t at = launcher.find(type);
        EXPECT_NE(at, std::string::npos) << type;
        EXPECT_EQ(launcher.find(type, at + 1), std::string::npos) << type;
    }
    EXPECT_EQ(launcher.find("audio/ogg;", launcher.find("audio/ogg;") + 1), std::string::npos);
}

std::string Described(const FileFormat& row) {
    std::string text = row.name;
    for (const std::string& e : row.extensions) text += " ." + e;
    for (const std::string& m : row.mimeTypes) text += " " + m;
    text += " lyrics:" + std::to_string(static_cast<int>(row.lyricsTag)) + (row.takenByName ? " by name" : "");
    return text;
}

// The build copies the formats each input's file declares into the table, which the programs
// without decoders read: every declared format is there, as a built-in one, and nothing else is.
TEST(FileFormats, HoldTheFormatsEveryInputDeclares) {
    std::vector<std::string> declared, held;
    for (const SourceOps* input : InputRows())
        for (const FormatFacts& facts : input->formats) declared.push_back(Described(BuiltInFormat(facts)));
    for (const FileFormat& row : FileFormats())
        if (row.player == FormatPlayer::kBuiltIn) held.push_back(Described(row));
    std::sort(declared.begin(), declared.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, declared);
    EXPECT_TRUE(Has(ExtensionsOf({FormatPlayer::kBuiltIn}), L"wav"));
}

class NewFormat : public test::FreshHome {
protected:
    void SetUp() override {
        FreshHome::SetUp();
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (home + "/system").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
    }
};

// An input of a test: it takes the files that start with "VLX".
constexpr FormatFacts kTestFormats[] = {
    {.name = "Test format", .extensions = "vlx", .mimeTypes = "audio/x-vlx audio/vlx", .lyricsTag = LyricsTag::kId3v2,
     .takenByName = true},
};

const SourceOps kTestSource = {
    .name = "test",
    .formats = kTestFormats,
    .offersFiles = true,
    .open = [](InputPort&, InputState&, const std::wstring& path) {
        std::string head;
        return ReadFileBytes(path, head, 3) && head == "VLX";
    },
};

// A new input's row is all it takes: the engine offers it files, the folder scan adds its
// files, the file dialog offers them, its type becomes the desktop's default while it is ticked
// and the launcher lists it, lyrics go into its tags and the plug-ins leave its files alone; a
// new playlist row is read from disk and taken for a station's playlist.
TEST_F(NewFormat, IsSeenByEveryConsumer) {
    AddInput(kTestSource);
    AddFileFormat({"Test list", FormatPlayer::kPlaylist, {"vll"}, {"audio/x-vll"}, LyricsTag::kNone, false,
                   PlaylistSyntax::kM3u});

    EXPECT_TRUE(Has(PlayableExtensions(nullptr), L"vlx"));
    EXPECT_TRUE(Has(ExtensionsTakenByName(), L"vlx"));
    EXPECT_TRUE(CanWriteLyricsTags(L"/music/a.VLX"));
    EXPECT_TRUE(IsStreamPlaylist("audio/x-vll", "http://r/live"));
    EXPECT_TRUE(IsStreamPlaylist("", "http://r/live.VLL?x=1"));
    EXPECT_FALSE(IsStreamPlaylist("", "http://r/live.vlx"));
    EXPECT_EQ(MimeTypeOfExtension(L"VLX"), "audio/x-vlx");
    EXPECT_NE(LauncherMimeTypes().find("audio/x-vlx;audio/vlx;"), std::string::npos);

    const std::wstring folder = WidePath(home + "/music");
    MakeDirectory(folder);
    for (const char* name : {"a.VLX", "b.vlx", "c.vlxx", "d.txt"}) ASSERT_TRUE(test::WriteFile(home + "/music/" + name, "VLX"));
    ASSERT_TRUE(test::WriteFile(home + "/list.vll", "music/b.vlx\nmusic/a.VLX\n"));
    PlayerEngine* engine = CreateEngine();
    ASSERT_TRUE(engine->Open(WidePath(home + "/music/a.VLX")));
    EXPECT_STREQ(engine->GetSource().name, "test");
    engine->Close();
    {
        Playlist list(engine);
        list.AddFolder(folder);
        ASSERT_EQ(list.GetEntryCount(), 2);
        EXPECT_EQ(BaseName(list.GetEntry(0)->path), L"a.VLX");
        EXPECT_EQ(BaseName(list.GetEntry(1)->path), L"b.vlx");
        Playlist read(engine);
        ASSERT_TRUE(Playlist::IsPlaylistFile(WidePath(home + "/list.vll")));
        read.LoadPlaylist(WidePath(home + "/list.vll"));
        ASSERT_EQ(read.GetEntryCount(), 2);
        EXPECT_EQ(BaseName(read.GetEntry(0)->path), L"b.vlx");
    }
    DestroyEngine(engine);

    RegisterFileType(L"vlx", kAudioFileClass, kAudioFileDescription, kFileTypeIconIndex);
    ASSERT_TRUE(SyncDesktopDefaults());
    std::string mimeApps;
    ASSERT_TRUE(ReadFileBytes(WidePath(home + "/config/mimeapps.list"), mimeApps));
    EXPECT_EQ(mimeApps, "[Default Applications]\naudio/x-vlx=versolune.desktop\n");
}

}  // namespace
}  // namespace vl
