// The terminal player end to end: a file plays whatever bytes its name holds, and a run that
// cannot play says why.
#include <gtest/gtest.h>

#include <string>

#include "support/shell_quote.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl::test;
using namespace std::string_literals;

namespace {

std::string Player(const std::string& home) {
    return "VERSOLUNE_HOME=" + ShellQuote(home) + " VERSOLUNE_PLUGIN_PATH=" + ShellQuote(BinaryDir()) + " " +
           BinaryDir() + "/versolune-play";
}

// Names copied from older systems keep their Latin-1 bytes; each plays as the file it names.
TEST(PlayCommand, EveryFileNamePlays) {
    const std::string dir = TempDir();
    ASSERT_EQ(RunCommand("sox -q -n -r 8000 -c 1 -b 16 " + dir + "/tone.wav synth 0.25 sine 440"), 0);
    PcmData source;
    ASSERT_TRUE(ReadWav(dir + "/tone.wav", source));
    for (const std::string name : {"bad\xFFname.wav", "Caf\xE9 na\xEFve.wav", "\xC3\xA9t\xC3\xA9.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        ASSERT_EQ(RunCommand("cp " + dir + "/tone.wav " + ShellQuote(path)), 0);
        const std::string out = dir + "/heard.wav";
        std::remove(out.c_str());
        int status = -1;
        const std::string said =
            CaptureCommand(Player(dir) + " -q --audio wav-fast:" + out + " " + ShellQuote(path) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << said;
        PcmData heard;
        ASSERT_TRUE(ReadWav(out, heard)) << said;
        EXPECT_EQ(heard.bytes, source.bytes);
    }
}

// A rate no sound device plays, from a decoder that does not resample it: the run says so.
TEST(PlayCommand, AFormatTheOutputCannotTakeIsNamed) {
    const std::string dir = TempDir();
    const std::string flac = dir + "/low.flac";
    ASSERT_EQ(RunCommand("sox -q -n -r 800 -c 1 -b 16 " + flac + " synth 0.1 sine 100"), 0);
    const std::string play = Player(dir) + " --audio null-fast ";
    int status = 0;
    const std::string printed = CaptureCommand(play + flac + " 2>/dev/null", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(printed.find("state 0 failed: the sound output plays 1000 to 384000 Hz, 1 to 8 channels, not 800 Hz, "
                           "1 channel, 16 bits"),
              std::string::npos)
        << printed;
    const std::string quiet = CaptureCommand(play + "-q " + flac + " 2>&1 >/dev/null", &status);
    EXPECT_NE(quiet.find("low.flac: the sound output plays 1000 to 384000 Hz"), std::string::npos) << quiet;
}

// --info of a file with no audio to play prints the tags it still has, or says it cannot open it.
TEST(PlayCommand, InfoOfAFileWithoutAudioPrintsItsTags) {
    const std::string dir = TempDir();
    auto frame = [](const std::string& id, const std::string& text) {
        const size_t size = text.size() + 1;
        return id + std::string{0, 0, 0, char(size)} + std::string(2, '\0') + '\0' + text;
    };
    const std::string frames = frame("TIT2", "Only Tags") + frame("TPE1", "Nobody") + frame("TALB", "Silence");
    const std::string tagOnly = "ID3\x04\0\0"s + std::string{0, 0, 0, char(frames.size())} + frames;
    struct Row {
        const char* name;
        std::string bytes;
        const char* printed;  // stdout; empty: nothing
        const char* said;     // on stderr
    } rows[] = {
        {"tags.mp3", tagOnly, "source=none title=\"Only Tags\" artist=\"Nobody\" album=\"Silence\"", "only tags"},
        {"noise.mp3", std::string(3000, 'x'), "", "cannot open"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir + "/" + row.name;
        ASSERT_TRUE(WriteFile(path, row.bytes));
        int status = 0;
        const std::string out = CaptureCommand(Player(dir) + " --info " + path + " 2>" + dir + "/err", &status);
        EXPECT_NE(status, 0);
        if (*row.printed) {
            EXPECT_EQ(out.rfind(row.printed, 0), 0u) << out;
        } else {
            EXPECT_EQ(out, "");
        }
        EXPECT_NE(ReadFile(dir + "/err").find(row.said), std::string::npos) << ReadFile(dir + "/err");
    }
}

}  // namespace
