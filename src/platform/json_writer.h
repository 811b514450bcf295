#pragma once
// Writing JSON texts: strings from UTF-8 with the escapes JSON needs.
#include <string>

namespace vl {

// Appends utf8 as a JSON string (quotes, escapes for '"', '\\' and control characters).
void AppendJsonString(std::string& out, const std::string& utf8);

}  // namespace vl
