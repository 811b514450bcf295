// versolune-play --download-lyrics against the scripted lyrics service and the real one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lyrics/lyrics_providers.h"
#include "lyrics/lyrics_search.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/lyrics_script_server.h"
#include "support/lyrics_service.h"
#include "support/shell_quote.h"
#include "support/test_support.h"
#include "support/wav_file.h"

namespace vl::test {
namespace {

// Served by the script server. Each test checks that kOldLyrics in kept.lrc survives unless a
// download replaces it.
const std::string kNewLyrics = "[00:01.00]new line\n";
const std::string kOldLyrics = "[00:01.00]old line\n";

struct CommandRun {
    std::string out, err;
    // Stays -1 unless CaptureCommand reports an exit status.
    int status = -1;
};

class DownloadLyricsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = TempDir();
        setenv("VERSOLUNE_HOME", home.c_str(), 1);
        // Each test gets its own settings home, discarded again in TearDown, so provider lists
        // saved by one test do not reach the next.
        Registry::Get(HKEY_CURRENT_USER).Discard();
        served = TempDir();
        // The script server is given this folder, and the answers refer to this file as
        // {base}/files/new.lrc.
        WriteFile(served + "/new.lrc", kNewLyrics);
        music = TempDir();
        // Its tags hold "Tagged Artist" and "Tagged Title", as the requests below show.
        WriteFile(music + "/tagged.mp3", ReadFile(SourceDir() + "/tests/fixtures/id3v1.mp3"));
        // A WAV without tags, so its title comes from the file name. The "2" shows up as %32 in
        // the search request.
        WriteWav(music + "/Plain Song 2.wav", MakeTone(8000, 1, 0.1));
        WriteWav(music + "/kept.wav", MakeTone(8000, 1, 0.1));
        // An existing .lrc beside kept.wav: without --replace the run reports "kept" and leaves it
        // alone.
        WriteFile(music + "/kept.lrc", kOldLyrics);
    }
    void TearDown() override { Registry::Get(HKEY_CURRENT_USER).Discard(); }

    CommandRun Download(const std::string& options, const std::vector<std::string>& paths) {
        CommandRun run;
        std::string command = ShellQuote(BinaryDir() + "/versolune-play") + " --download-lyrics " + options;
        for (const std::string& p : paths) command += " " + ShellQuote(p);
        // stderr goes to a file of its own, so out holds only the one report line per file.
        std::string errPath = TempDir() + "/err";
        run.out = CaptureCommand(command + " 2>" + ShellQuote(errPath), &run.status);
        run.err = ReadFile(errPath);
        return run;
    }

    std::string home, served, music;
};

TEST_F(DownloadLyricsCommandTest, FillsAFolderFromTheProvidersOfTheSettings) {
    // The classic service knows one song, the JSON one the other.
    LyricsScriptServer server("Someone`Plain Song 2`{base}/files/new.lrc\n", served, {},
                              R"([{"id":1,"trackName":"Tagged Title","artistName":"Tagged Artist","duration":3,)"
                              R"("instrumental":false,"plainLyrics":"new line","syncedLyrics":"[00:01.00]new line\n"}])");
    ASSERT_TRUE(server.Started());
    // Both providers point at the same server, with classic listed first, so classic is asked
    // first for every song.
    ASSERT_TRUE(SaveLyricsProviders({{L"classic", server.WideUrl("")},
                                     {L"lrclib", server.WideUrl("")}}));
    // Taken after saving the providers, to show later that the run itself writes nothing to the
    // settings.
    std::string settings = ReadFile(home + "/HKEY_CURRENT_USER.reg");

    CommandRun run = Download("", {music});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("kept " + music + "/kept.lrc\nlyrics " + music + "/Plain Song 2.lrc\nlyrics " + music + "/tagged.lrc\n",
              run.out);
    EXPECT_EQ(kNewLyrics, ReadFile(music + "/Plain Song 2.lrc"));
    // The JSON provider's lyrics are stored as UTF-16LE with a BOM, while the classic provider's
    // bytes are stored as served.
    EXPECT_EQ("\xFF\xFE" + WideToUtf16Le(Utf8ToWide(kNewLyrics)), ReadFile(music + "/tagged.lrc"));
    EXPECT_EQ(kOldLyrics, ReadFile(music + "/kept.lrc"));
    // One bootstrap for the run; titles from the tags, else from the file name; a provider
    // that has not got the song hands over to the next.
    std::vector<std::string> requests = server.Requests();
    // Five requests: the bootstrap, a classic search and download for Plain Song 2, a classic
    // search for tagged.mp3 that finds nothing, and the JSON lookup that serves it.
    ASSERT_EQ(5u, requests.size());
    EXPECT_EQ(0u, requests[0].find("GET /songsearch.htm "));
    EXPECT_EQ(0u, requests[1].find("GET /search?singer=&title=Plain%20Song%20%32&lang=ENG&user=&pass=&count=15 "));
    EXPECT_EQ(0u, requests[2].find("GET /files/new.lrc "));
    EXPECT_EQ(0u, requests[3].find("GET /search?singer=Tagged%20Artist&title=Tagged%20Title&lang=ENG&"));
    // The file's length is measured, so the JSON provider is asked for the exact record.
    EXPECT_EQ(0u, requests[4].find("GET /api/get?track_name=Tagged%20Title&artist_name=Tagged%20Artist&"
                                   "album_name=An%20Album&duration=2 "));
    // The search address is not kept.
    EXPECT_EQ(settings, ReadFile(home + "/HKEY_CURRENT_USER.reg"));

    // --lyrics-provider replaces the list for the run.
    run = Download("--replace --lyrics-provider lrclib=" + server.Url(""), {music + "/tagged.mp3"});
    EXPECT_EQ(0, run.status) << run.err;
    // Exactly one more request, and it goes to /api/get, so the classic provider is not asked in
    // this run.
    EXPECT_EQ(6u, server.Requests().size());
    EXPECT_EQ(0u, server.Requests()[5].find("GET /api/get?"));
    run = Download("--lyrics-provider bogus=http://127.0.0.1:1", {music});
    // An unknown provider name ends the run with status 2, apart from the status 1 of a file
    // without lyrics.
    EXPECT_EQ(2, run.status);
}

TEST_F(DownloadLyricsCommandTest, FilesWithoutLyricsAreNamedAndFailTheRun) {
    int closedPort;
    {
        LyricsScriptServer gone("", served);
        // The port of a server that has gone out of scope stands for an address where no service
        // answers.
        closedPort = gone.Port();
    }
    struct Case {
        const char* name;
        std::string answer;
        bool reachable;
        std::string options;
        std::string file;
    } cases[] = {
        {"cut download", "A`kept`{base}/files/new.lrc?cut=5\n", true, "--replace", "kept.wav"},
        {"no hit", "\n", true, "--replace", "kept.wav"},
        {"no service", "", false, "", "tagged.mp3"},
    };
    for (const Case& c : cases) {
        LyricsScriptServer server(c.answer, served);
        ASSERT_TRUE(server.Started());
        // Only the "no service" case points at the closed port; the others reach a live server
        // that answers badly or not at all.
        std::string url = c.reachable ? server.Url("") : "http://127.0.0.1:" + std::to_string(closedPort);
        CommandRun run = Download("--lyrics-server " + url + " " + c.options, {music + "/" + c.file});
        // Each failure still gives one "no-lyrics" line on stdout and names the file on stderr.
        EXPECT_EQ(1, run.status) << c.name;
        EXPECT_EQ("no-lyrics " + music + "/" + c.file + "\n", run.out) << c.name;
        EXPECT_NE(std::string::npos, run.err.find(c.file)) << c.name << ": " << run.err;
        // Even with --replace, a cut download or an empty answer must not touch the existing
        // kept.lrc.
        EXPECT_EQ(kOldLyrics, ReadFile(music + "/kept.lrc")) << c.name;
    }
    EXPECT_FALSE(FileExists(WidePath(music + "/tagged.lrc")));
}

TEST_F(DownloadLyricsCommandTest, TheFilesLengthChoosesAmongTheVersionsOfASong) {
    // The search answers the long version first; only the one of the file's length may be taken.
    LyricsScriptServer server("", served, {},
                              R"([{"id":1,"trackName":"Song","artistName":"Band","duration":210,)"
                              R"("instrumental":false,"plainLyrics":"long","syncedLyrics":"[00:01.00]long\n"},)"
                              R"({"id":2,"trackName":"Song","artistName":"Band","duration":6,)"
                              R"("instrumental":false,"plainLyrics":"short","syncedLyrics":"[00:01.00]short\n"}])");
    ASSERT_TRUE(server.Started());
    const std::string file = music + "/Band - Song (Remastered 2011).wav";
    // Six seconds long, so the measured length picks the 6-second record over the 210-second one
    // listed first.
    WriteWav(file, MakeTone(8000, 1, 6.0));
    CommandRun run = Download("--lyrics-provider lrclib=" + server.Url(""), {file});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("\xFF\xFE" + WideToUtf16Le(L"[00:01.00]short\n"), ReadFile(music + "/Band - Song (Remastered 2011).lrc"));
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    // The exact lookup uses the whole file-name title with "(Remastered 2011)". It misses, and the
    // search that follows drops the bracket.
    EXPECT_EQ(0u, requests[0].find("GET /api/get?track_name=Song%20%28Remastered%202011%29&artist_name=Band&"
                                   "album_name=&duration=6 "));
    EXPECT_EQ(0u, requests[1].find("GET /api/search?track_name=Song&artist_name=Band "));
}

// A library the real service indexes: the tagged file's song by its singer, and the same title
// by another singer, which must rank after it.
std::string LyricsLibrary() {
    std::string library = TempDir();
    WriteFile(library + "/one.lrc", "[ar:Tagged Artist]\n[ti:Tagged Title]\n[00:01.00]from the service\n");
    // Same title under another singer; the service must rank it after one.lrc, so its text never
    // lands in tagged.lrc.
    WriteFile(library + "/two.lrc", "[ar:Someone Else]\n[ti:Tagged Title]\n[00:01.00]not this one\n");
    return library;
}

TEST_F(DownloadLyricsCommandTest, RealServiceFindsByTagsAndKeepsOrReplaces) {
    std::string library = LyricsLibrary();
    LyricsService service(library);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    const std::string options = "--lyrics-server " + service.Url();
    const std::string lrc = music + "/tagged.lrc";
    const std::string expected = ReadFile(library + "/one.lrc");

    CommandRun run = Download(options, {music + "/tagged.mp3"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("lyrics " + lrc + "\n", run.out);
    EXPECT_EQ(expected, ReadFile(lrc));

    // A different .lrc now exists, so the next run without --replace must keep it.
    WriteFile(lrc, kOldLyrics);
    run = Download(options, {music + "/tagged.mp3"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("kept " + lrc + "\n", run.out);
    EXPECT_EQ(kOldLyrics, ReadFile(lrc));

    // --replace overwrites the old file with the service's lyrics again.
    run = Download(options + " --replace", {music + "/tagged.mp3"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("lyrics " + lrc + "\n", run.out);
    EXPECT_EQ(expected, ReadFile(lrc));
}

TEST_F(DownloadLyricsCommandTest, ReadOnlyMusicFolderSendsLyricsToTheLyricsFolder) {
    std::string library = LyricsLibrary();
    LyricsService service(library);
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    // Root writes anywhere: the command then runs as another user, for whom the music folder
    // is read-only and the program's folder writable.
    std::string runAs;
    if (geteuid() == 0) {
        // Root ignores folder permissions, so the command runs as uid/gid 65534 for the read-only
        // music folder to matter.
        runAs = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        // That user must be able to create the lyrics folder under the settings home.
        ASSERT_EQ(0, chmod(home.c_str(), 0777));
    }
    ASSERT_EQ(0, chmod(music.c_str(), 0555));
    // The name follows the folder pattern "Artist - Title.lrc" from the tags.
    const std::string lrc = home + "/lyrics/Tagged Artist - Tagged Title.lrc";
    std::string command = runAs + ShellQuote(BinaryDir() + "/versolune-play") + " --download-lyrics --lyrics-server " +
                          service.Url() + " " + ShellQuote(music + "/tagged.mp3") + " 2>&1";
    int status = -1;
    std::string out = CaptureCommand(command, &status);
    EXPECT_EQ(0, status) << out;
    EXPECT_EQ("lyrics " + lrc + "\n", out);
    EXPECT_EQ(ReadFile(library + "/one.lrc"), ReadFile(lrc));
    EXPECT_FALSE(FileExists(WidePath(music + "/tagged.lrc")));
    // A second run finds the file in the lyrics folder and keeps it.
    out = CaptureCommand(command, &status);
    EXPECT_EQ("kept " + lrc + "\n", out);
    // The lyrics chain reads it from there.
    out = CaptureCommand(ShellQuote(BinaryDir() + "/versolune-play") + " --lrc --lrc-source " +
                         ShellQuote(music + "/tagged.mp3"), &status);
    // The output must start with the folder source and its path, so playback finds the file
    // written there.
    EXPECT_EQ(0u, out.find("source folder " + lrc + "\n")) << out;
    // Write access is given back to the music folder at the end.
    chmod(music.c_str(), 0755);
}

}  // namespace
}  // namespace vl::test
