// UTF-8 to and from wide text: valid text both ways unchanged, and each byte that begins no
// valid sequence one U+FFFD (as the iconv conversions of the other code pages do).
#include <gtest/gtest.h>

#include <string>

#include "platform/printable_text.h"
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

// What reaches a terminal: no control character, no byte that is not UTF-8, and no text that
// reads as one of the escapes.
TEST(PrintableText, ControlsAndBrokenBytesAreEscapedAndTheRestStays) {
    const struct {
        const char* name;
        std::string text;
        std::string printed;
    } rows[] = {
        {"plain text", "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC - Song (1)", "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC - Song (1)"},
        {"line breaks and a tab", "a\nstate 0 ok\r\tb", "a\\nstate 0 ok\\r\\tb"},
        {"an escape sequence", "\x1B[2J\x1B]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7f"},
        {"C1 controls", "\xC2\x9B" "31m\xC2\x85", "\\u009b31m\\u0085"},
        {"bytes that are not UTF-8", "\x9B" "31m\xFF\xC3", "\\x9b31m\\xff\\xc3"},
        {"a backslash", "C:\\x1b", "C:\\\\x1b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PrintableText(row.text), row.printed);
    }
    EXPECT_EQ(PrintableText(std::wstring(L"\u00E9\n\u0085")), "\xC3\xA9\\n\\u0085");
    EXPECT_EQ(PrintableText(WidePath("bad\xFFname")), "bad\\xffname") << "a name's own byte shows as itself";
}

// File names are bytes: every name comes back from its wide form byte for byte, and shows readably.
TEST(PathText, EveryNameRoundTripsAndShowsReadably) {
    struct Row {
        const char* name;
        std::string native;
        std::wstring wide;
        std::wstring shown;
    } rows[] = {
        {"UTF-8", "Caf\xC3\xA9/\xF0\x9F\x8E\xB5.mp3", L"Caf\u00E9/\U0001F3B5.mp3", L"Caf\u00E9/\U0001F3B5.mp3"},
        {"Latin-1", "Caf\xE9 na\xEFve.mp3", L"Caf\xDCE9 na\xDCEFve.mp3", L"Caf\u00E9 na\u00EFve.mp3"},
        {"a lone 0xFF", "bad\xFFname.wav", L"bad\xDCFFname.wav", L"bad\u00FFname.wav"},
        {"Windows-1252 quotes", "\x93q\x94", L"\xDC93q\xDC94", L"\u201Cq\u201D"},
        {"UTF-8 of a reserved code point", "\xED\xB3\xBF", L"\xDCED\xDCB3\xDCBF", L"\u00ED\u00B3\u00BF"},
        {"cut sequence", "ab\xE2\x82", L"ab\xDCE2\xDC82", L"ab\u00E2\u201A"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WidePath(row.native), row.wide) << row.name;
        EXPECT_EQ(NativePath(row.wide), row.native) << row.name;
        EXPECT_EQ(DisplayPath(row.wide), row.shown) << row.name;
        EXPECT_EQ(HasRawPathBytes(row.wide), row.wide != row.shown) << row.name;
    }
    std::string every;
    for (int b = 1; b < 256; ++b) every.push_back(static_cast<char>(b));
    EXPECT_EQ(NativePath(WidePath(every)), every);
}

}  // namespace
}  // namespace vl
