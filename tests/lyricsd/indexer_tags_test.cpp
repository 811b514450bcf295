// The names the lyrics service takes from the tags of the audio beside a lyric file that has none.
#include <gtest/gtest.h>

#include <string>

#include "lyricsd/catalogue.h"
#include "lyricsd/indexer.h"
#include "support/tag_fixtures.h"
#include "support/test_support.h"

namespace vl {
namespace {

TEST(LyricsdIndexing, NamesFromTheRichestTagOfTheAudioBeside) {
    ASSERT_FALSE(test::TagFixtures().empty());
    const std::string dir = test::TempDir();
    struct Row {
        const char* audio;
        const wchar_t *singer, *title;
    } rows[] = {
        {"v2_and_v1.mp3", L"V1 Artist", L"V2 Title"},  // ID3v2 first, ID3v1 fills the gaps
        {"ape_lyrics3_v1.mp3", L"APE Artist", L"APE Title"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.audio);
        const std::string stem = dir + "/" + row.audio;
        ASSERT_TRUE(test::WriteFile(stem, test::ReadFile(test::TagFixtures() + "/" + row.audio)));
        const std::string lrc = stem.substr(0, stem.size() - 4) + ".lrc";
        ASSERT_TRUE(test::WriteFile(lrc, "[00:01.00]la\n"));
        lyricsd::SongRecord record;
        ASSERT_TRUE(lyricsd::DescribeLyricFile(lrc, record));
        EXPECT_EQ(row.singer, record.singer);
        EXPECT_EQ(row.title, record.title);
    }
}

}  // namespace
}  // namespace vl
