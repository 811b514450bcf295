#pragma once
// Text from outside the program (file names, tags, station titles, lyrics, what a server says)
// in the form a terminal shows harmlessly: a control character cannot start a line of its own
// nor an escape sequence. C0 controls and DEL become \n, \r, \t or \xNN, C1 controls \u0085,
// bytes that are not UTF-8 \xNN, and a backslash is doubled so that no text reads as an escape.
#include <string>

namespace vl {

std::string PrintableText(const std::string& utf8);
std::string PrintableText(const std::wstring& text);

}  // namespace vl
