#pragma once
// One HTTP POST answered in full, on libcurl: synchronous on the calling thread, direct (no
// proxy), http and https only, no redirects (a body is never sent twice), the time-outs of
// HttpTimeouts. With a user, the request carries "Authorization: Basic"; headers are further
// "Name: value" lines (a User-Agent among them replaces libcurl's). A cancel flag, set from any
// thread, ends the request within 50 ms with the error "cancelled".
#include <atomic>
#include <string>
#include <vector>

#include "platform/http_client.h"

namespace vl {

struct HttpPostResult {
    long status = 0;      // the answer's status; 0 when none came
    std::string body;     // the answer's body (at most 64 KB kept)
    std::string error;    // why no answer came, for people
};

// True when an answer came (any status); false with result.error set otherwise.
bool HttpPost(const std::string& url, const std::string& contentType, const std::string& body,
              const std::string& user, const std::string& pass, HttpPostResult& result,
              const HttpTimeouts& timeouts = HttpTimeouts{}, const std::vector<std::string>& headers = {},
              const std::atomic<bool>* cancel = nullptr);

}  // namespace vl
