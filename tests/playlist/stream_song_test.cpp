// A station's title of its song, split into the artist and the title.
#include <gtest/gtest.h>

#include "ui/stream_song.h"

namespace vl {
namespace {

// Per the rows, both sides are trimmed and split at the first " - ", so "Band - Song - Live at
// Home" keeps "Song - Live at Home" whole. A hyphen without spaces does not split, and a dash with
// nothing on one side leaves the artist empty and the trimmed text as the title.
TEST(StreamSong, ArtistAndTitleAreSplitAtTheFirstDash) {
    struct Row {
        const wchar_t* text;
        const wchar_t* artist;
        const wchar_t* title;
    } rows[] = {
        {L"Some Artist - Some Song", L"Some Artist", L"Some Song"},
        {L"  Björk -  Café naïve ", L"Björk", L"Café naïve"},
        {L"Band - Song - Live at Home", L"Band", L"Song - Live at Home"},
        {L"Just a title", L"", L"Just a title"},
        {L"Well-Known Band", L"", L"Well-Known Band"},
        {L" - Song", L"", L"- Song"},
        {L"Artist - ", L"", L"Artist -"},
        {L"", L"", L""},
    };
    for (const Row& row : rows) {
        const StreamSong song = SplitStreamTitle(row.text);
        // The input text is printed with each failure so a bad row can be told apart.
        EXPECT_EQ(song.artist, row.artist) << "'" << testing::PrintToString(std::wstring(row.text)) << "'";
        EXPECT_EQ(song.title, row.title) << "'" << testing::PrintToString(std::wstring(row.text)) << "'";
    }
}

}  // namespace
}  // namespace vl
