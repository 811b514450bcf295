// Fixture files made once per build tree: made again only when their recipe changes, and a
// failed recipe leaves nothing behind that a later run would take for made.
#include "support/files_made_once.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/shell_quote.h"
#include "support/test_support.h"

namespace vl::test {
namespace {

TEST(FilesMadeOnce, MadeAgainOnlyForAnotherRecipeAndNeverKeptWhenTheyFailed) {
    const std::string scratch = TempDir();
    setenv("VERSOLUNE_FILES_MADE_ONCE", (scratch + "/kept").c_str(), 1);
    const std::string runs = scratch + "/runs", input = scratch + "/input";
    // Each run counts itself outside $OUT and writes the input's text into its file.
    const std::string make = "echo run >> " + ShellQuote(runs) + " && cat " + ShellQuote(input) + " > \"$OUT/made\"";
    const std::string fail = "echo run >> " + ShellQuote(runs) + " && echo half > \"$OUT/made\" && false";
    auto runCount = [&] { return ReadFile(runs).size() / 4; };

    ASSERT_TRUE(WriteFile(input, "first"));
    ASSERT_TRUE(MakeFilesOnce(make, scratch + "/a", {input}));
    ASSERT_TRUE(MakeFilesOnce(make, scratch + "/b", {input}));
    EXPECT_EQ(runCount(), 1u);
    EXPECT_EQ(ReadFile(scratch + "/a/made"), "first");
    EXPECT_EQ(ReadFile(scratch + "/b/made"), "first");

    ASSERT_TRUE(WriteFile(input, "second"));
    ASSERT_TRUE(MakeFilesOnce(make, scratch + "/c", {input}));
    EXPECT_EQ(runCount(), 2u);
    EXPECT_EQ(ReadFile(scratch + "/c/made"), "second");

    for (const char* into : {"/d", "/e"}) {
        EXPECT_FALSE(MakeFilesOnce(fail, scratch + into));
        EXPECT_EQ(ReadFile(scratch + into + "/made"), "") << into;
    }
    EXPECT_EQ(runCount(), 4u);
}

}  // namespace
}  // namespace vl::test
