// The terminal player end to end: a file plays whatever bytes its name holds.
#include <gtest/gtest.h>

#include <string>

#include "support/shell_quote.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl::test;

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

}  // namespace
