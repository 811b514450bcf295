// The desktop side of the file associations: the user's mimeapps.list follows the registered
// extensions, and the defaults it had come back exactly.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "engine/input/file_formats.h"
#include "platform/files.h"
#include "platform/text.h"
#include "settings/desktop_associations.h"
#include "settings/file_types.h"
#include "settings_fixture.h"

namespace vl {
namespace {

// Points all three XDG directory variables into the fresh home, so each test reads and writes its
// own mimeapps.list and launcher files.
class DesktopAssociationsTest : public test::FreshHome {
protected:
    void SetUp() override {
        FreshHome::SetUp();
        config = home + "/config";
        data = home + "/data";
        // Only the config directory is made here. Nothing is created under data or system.
        MakeDirectory(WidePath(config));
        // The final argument of 1 overwrites any value inherited from the environment the tests
        // run in.
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_DATA_DIRS", (home + "/system").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
    }
    // The result of the read is not checked. Tests compare the returned text itself.
    std::string MimeApps() const {
        std::string text;
        ReadFileBytes(WidePath(config + "/mimeapps.list"), text);
        return text;
    }
    void WriteMimeApps(const std::string& text) const {
        // ASSERT_TRUE can only be used in a function returning void, which this helper is.
        ASSERT_TRUE(WriteFileAtomic(WidePath(config + "/mimeapps.list"), text));
    }
    // Stands for the user ticking or unticking an extension's box. SyncDesktopDefaults then turns
    // the registered set into mimeapps.list entries.
    static void Tick(const wchar_t* extension, bool on) {
        if (on) RegisterFileType(extension, kAudioFileClass, kAudioFileDescription, kFileTypeIconIndex);
        else UnregisterFileType(extension, kAudioFileClass);
    }
    std::string config, data;
};

// Has a comment, three sections, an audio/mpeg default naming two launchers and a text/plain line
// without a trailing ';'. The tests require every byte of it back.
const char kOriginal[] =
    "# mine\n"
    "[Added Associations]\n"
    "audio/mpeg=other.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "audio/mpeg=other.desktop;second.desktop;\n"
    "text/plain=editor.desktop\n"
    "\n"
    "[Removed Associations]\n"
    "audio/ogg=bad.desktop\n";

// mp3 and mp2 share audio/mpeg. The type stays ours until both are unticked.
TEST_F(DesktopAssociationsTest, TypeIsOursWhileAnyExtensionIsTickedThenGivenBackExactly) {
    WriteMimeApps(kOriginal);
    Tick(L"mp3", true);
    Tick(L"mp2", true);
    ASSERT_TRUE(SyncDesktopDefaults());
    std::string text = MimeApps(), value;
    ASSERT_TRUE(GetDefaultApplication(text, "audio/mpeg", value));
    EXPECT_EQ(value, "versolune.desktop");
    // audio/ogg appears only under [Removed Associations], so no default is reported for it.
    EXPECT_FALSE(GetDefaultApplication(text, "audio/ogg", value));
    ASSERT_TRUE(GetDefaultApplication(text, "text/plain", value));
    EXPECT_EQ(value, "editor.desktop");
    EXPECT_NE(text.find("[Added Associations]\naudio/mpeg=other.desktop;\n"), std::string::npos);
    // No launcher installed: a user copy that starts this executable.
    std::string launcher;
    ASSERT_TRUE(ReadFileBytes(WidePath(data + "/applications/versolune.desktop"), launcher));
    // The Exec line quotes the executable's native path and passes %F, the desktop entry code for
    // a list of files.
    EXPECT_NE(launcher.find("Exec=\"" + NativePath(GetExecutablePath()) + "\" %F"), std::string::npos);

    // One of the two extensions unticked: still ours.
    Tick(L"mp3", false);
    ASSERT_TRUE(SyncDesktopDefaults());
    // While mp2 is still ticked, a sync must leave the file byte for byte as it was.
    EXPECT_EQ(MimeApps(), text);
    Tick(L"mp2", false);
    Restart();
    ASSERT_TRUE(SyncDesktopDefaults());
    // The last sync runs after Restart(), and the earlier defaults still come back exactly,
    // including the two-launcher value.
    EXPECT_EQ(MimeApps(), kOriginal);
}

TEST_F(DesktopAssociationsTest, AddedWhereverTheFileLacksItAndRemovedAgain) {
    struct Row {
        const char* before;
        const char* whileOurs;
    };
    // A null before means there is no file. A null whileOurs leaves the written text unchecked for
    // the unparsable row.
    const Row rows[] = {
        {nullptr, "[Default Applications]\naudio/ogg=versolune.desktop\n"},
        {"[Other]\nx=y", "[Other]\nx=y\n\n[Default Applications]\naudio/ogg=versolune.desktop\n"},
        {"[Default Applications]\ntext/plain=a\n\n", "[Default Applications]\ntext/plain=a\naudio/ogg=versolune.desktop\n\n"},
        {"\x01\xff garbage\n[Default Applications\n=\n", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.before ? row.before : "no file");
        // Each row starts with no file, so nothing is left over from the previous row.
        DeleteFile(WidePath(config + "/mimeapps.list"));
        if (row.before) WriteMimeApps(row.before);
        Tick(L"ogg", true);
        ASSERT_TRUE(SyncDesktopDefaults());
        // The expected texts show where the key goes. After "x=y" a line end and a blank line come
        // before the new section. In an existing section, the key goes after its last key and
        // before the trailing blank line.
        if (row.whileOurs) {
            EXPECT_EQ(MimeApps(), row.whileOurs);
        }
        Tick(L"ogg", false);
        ASSERT_TRUE(SyncDesktopDefaults());
        std::string value;
        EXPECT_FALSE(GetDefaultApplication(MimeApps(), "audio/ogg", value));
        // Every byte that was there is still there.
        if (row.before) {
            // This is a prefix check: what the sync appended may stay, but none of the original
            // bytes may change.
            EXPECT_EQ(MimeApps().substr(0, std::string(row.before).size()), row.before);
        }
    }
}

TEST_F(DesktopAssociationsTest, AnotherApplicationThatTookTheTypeOverKeepsIt) {
    WriteMimeApps("[Default Applications]\naudio/x-wav=old.desktop\n");
    Tick(L"wav", true);
    ASSERT_TRUE(SyncDesktopDefaults());
    // Another application replaces our default while the type is still ticked.
    WriteMimeApps("[Default Applications]\naudio/x-wav=newer.desktop\n");
    Tick(L"wav", false);
    ASSERT_TRUE(SyncDesktopDefaults());
    // The current default is not ours, so unticking leaves it alone instead of putting old.desktop
    // back.
    EXPECT_EQ(MimeApps(), "[Default Applications]\naudio/x-wav=newer.desktop\n");
    // The backup is gone: ticking again takes the current default as the one to give back.
    Tick(L"wav", true);
    ASSERT_TRUE(SyncDesktopDefaults());
    Tick(L"wav", false);
    ASSERT_TRUE(SyncDesktopDefaults());
    EXPECT_EQ(MimeApps(), "[Default Applications]\naudio/x-wav=newer.desktop\n");
}

TEST_F(DesktopAssociationsTest, ReadOnlyFileIsLeftAloneAndNothingIsRecorded) {
    WriteMimeApps(kOriginal);
    std::string path = config + "/mimeapps.list";
    // A read-only file makes the sync fail and leaves the file unchanged.
    chmod(path.c_str(), 0444);
    Tick(L"mp3", true);
    EXPECT_FALSE(SyncDesktopDefaults());
    EXPECT_EQ(MimeApps(), kOriginal);
    // Once writable, the type becomes ours and is given back as it was.
    chmod(path.c_str(), 0644);
    // mp3 is still ticked from before, so this sync makes audio/mpeg ours and records kOriginal's
    // defaults.
    ASSERT_TRUE(SyncDesktopDefaults());
    Tick(L"mp3", false);
    ASSERT_TRUE(SyncDesktopDefaults());
    EXPECT_EQ(MimeApps(), kOriginal);
}

TEST_F(DesktopAssociationsTest, InstalledLauncherIsUsedAndRmpHasNoType) {
    std::string system = home + "/system/applications";
    MakeDirectory(WidePath(home + "/system"));
    MakeDirectory(WidePath(system));
    // A launcher found under XDG_DATA_DIRS/applications is used, so no user copy is written.
    ASSERT_TRUE(WriteFileAtomic(WidePath(system + "/versolune.desktop"), "[Desktop Entry]\n"));
    // rmp has no MIME type, so ticking it adds no line.
    Tick(L"rmp", true);
    Tick(L"pls", false);
    // pls is first unregistered from the audio class, then registered under the playlist class. It
    // still gets the audio/x-scpls default.
    RegisterFileType(L"pls", kPlaylistClass, kPlaylistDescription, kFileTypeIconIndex);
    ASSERT_TRUE(SyncDesktopDefaults());
    EXPECT_EQ(MimeApps(), "[Default Applications]\naudio/x-scpls=versolune.desktop\n");
    EXPECT_FALSE(FileExists(WidePath(data + "/applications/versolune.desktop")));
    // The lookup ignores case: RMP gives empty text and MPA gives audio/mpeg.
    EXPECT_EQ(MimeTypeOfExtension(L"RMP"), "");
    EXPECT_EQ(MimeTypeOfExtension(L"MPA"), "audio/mpeg");
}

// The shipped plug-ins' extensions are audio files with types of their own.
TEST_F(DesktopAssociationsTest, PluginExtensionsBecomeTheirTypes) {
    Tick(L"m4a", true);
    Tick(L"opus", true);
    ASSERT_TRUE(SyncDesktopDefaults());
    EXPECT_EQ(MimeApps(), "[Default Applications]\naudio/mp4=versolune.desktop\naudio/x-opus+ogg=versolune.desktop\n");
    EXPECT_EQ(MimeTypeOfExtension(L"WMA"), "audio/x-ms-wma");
    Tick(L"m4a", false);
    Tick(L"opus", false);
    ASSERT_TRUE(SyncDesktopDefaults());
    // After both are unticked, no line names the launcher. The file is printed if this fails.
    EXPECT_EQ(MimeApps().find("versolune"), std::string::npos) << MimeApps();
}

}  // namespace
}  // namespace vl
