/*
 * Maps HTTP statuses to the error names of the answers, and builds the JSON error body from a
 * status, a message and an optional name.
 */
#include "lyricsd/error_answer.h"

#include "platform/json_writer.h"

namespace vl::lyricsd {

const char* ErrorName(int status) {
    switch (status) {
        case 400: return "BadRequest";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "NotFound";
        case 408: return "RequestTimeout";
        case 411: return "LengthRequired";
        case 413: return "PayloadTooLarge";
        case 415: return "UnsupportedMediaType";
        case 429: return "TooManyRequests";
        case 431: return "RequestHeaderFieldsTooLarge";
        case 503: return "ServiceUnavailable";
        case 507: return "InsufficientStorage";
        // Unlisted statuses fall back by class: 500 or 502 give InternalServerError, any other,
        // such as 405, gives BadRequest.
        default: return status >= 500 ? "InternalServerError" : "BadRequest";
    }
}

// A given name replaces the one from ErrorName: ErrorJson(404, "no such song") gives
// {"code":404,"name":"NotFound","message":"no such song"}.
std::string ErrorJson(int status, const std::string& message, const char* name) {
    std::string out = "{\"code\":" + std::to_string(status) + ",\"name\":";
    AppendJsonString(out, name ? name : ErrorName(status));
    out += ",\"message\":";
    AppendJsonString(out, message);
    out += '}';
    return out;
}

}  // namespace vl::lyricsd
