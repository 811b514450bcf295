#pragma once
// Text without the white space at its ends.
#include <cwctype>
#include <string>

namespace vl {

inline std::wstring Trimmed(const std::wstring& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::iswspace(s[a])) ++a;
    while (b > a && std::iswspace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

}  // namespace vl
