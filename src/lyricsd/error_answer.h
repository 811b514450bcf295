#pragma once
// The body of an error answer, as LRCLIB's clients read it:
// {"code":404,"name":"TrackNotFound","message":"..."}.
#include <string>

namespace vl::lyricsd {

// The name of an error status in the answers ("BadRequest", "TooManyRequests", ...).
const char* ErrorName(int status);
std::string ErrorJson(int status, const std::string& message, const char* name = nullptr);

}  // namespace vl::lyricsd
