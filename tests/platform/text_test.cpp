// UTF-8 to and from wide text: valid text both ways unchanged, and each byte that begins no
// valid sequence one U+FFFD (as the iconv conversions of the other code pages do).
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace vl {
namespace {

TEST(Utf8Text, ValidTextRoundTripsAndBrokenBytesAreEachReplaced) {
    struct Row {
        const char* name;
        std::string utf8;
        std::wstring wide;
    } rows[] = {
        {"ascii and a NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"two, three, four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", L"\u00E9\u20AC\U0001F3B5"},
        {"the last scalar", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"overlong", "\xC0\x80x", L"\uFFFD\uFFFDx"},
        {"a surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"cut at the end", "ab\xE2\x82", L"ab\uFFFD\uFFFD"},
        {"a lone continuation", "\x80z", L"\uFFFDz"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a lead byte that never begins one", "\xF5\xBE\x8D\x91", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a sequence broken by ASCII", "\xE2\x82" "A", L"\uFFFD\uFFFDA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8ToWide(row.utf8), row.wide);
        std::wstring strict;
        const bool valid = row.wide.find(L'\uFFFD') == std::wstring::npos;
        EXPECT_EQ(StrictUtf8ToWide(row.utf8.data(), row.utf8.size(), strict), valid && row.wide.find(L'\0') == std::wstring::npos);
        if (valid) {
            EXPECT_EQ(WideToUtf8(row.wide), row.utf8);
        }
    }
    // Wide values that are no scalar values go out as '?'.
    EXPECT_EQ(WideToUtf8(std::wstring{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'b'}), "a??b");
}

}  // namespace
}  // namespace vl
