/*
 * Sends one POST with a single easy handle held in a private multi handle. This splits the wait
 * into rounds of at most 50 ms, and the cancel flag is tested between rounds. Unique pointers own
 * the easy handle, the header list and the multi handle, so every early return frees them.
 * OnAnswer collects the answer straight into result.body. The status is read only when libcurl
 * reports that the transfer succeeded.
 */
#include "platform/http_post.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace vl {

namespace {

constexpr size_t kMaxAnswerBytes = 64 * 1024;
// The longest wait inside one round, so that a cancel is seen soon.
constexpr int kPollMs = 50;

// Keeps the first 64 KiB and drops the rest, but always returns n, because a shorter count would
// abort the transfer. Example: with 65000 bytes held and 1000 arriving, 536 are appended.
size_t OnAnswer(char* data, size_t size, size_t count, void* self) {
    auto* out = static_cast<std::string*>(self);
    size_t n = size * count;
    if (out->size() < kMaxAnswerBytes) out->append(data, std::min(n, kMaxAnswerBytes - out->size()));
    return n;
}

}  // namespace

bool HttpPost(const std::string& url, const std::string& contentType, const std::string& body,
              const std::string& user, const std::string& pass, HttpPostResult& result,
              const HttpTimeouts& timeouts, const std::vector<std::string>& extraHeaders,
              const std::atomic<bool>* cancel) {
    // Cleared first, so that no field from an earlier call survives.
    result = HttpPostResult{};
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.error = "the HTTP library cannot start";
        return false;
    }
    CURL* c = curl.get();
    std::string header = "Content-Type: " + contentType;
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(curl_slist_append(nullptr, header.c_str()),
                                                               curl_slist_free_all);
    for (const std::string& line : extraHeaders) {
        curl_slist* more = curl_slist_append(headers.get(), line.c_str());
        if (!more) {
            result.error = "the HTTP library cannot start";
            return false;
        }
        // curl_slist_append returns the head of the list it was given, the same pointer headers
        // holds. Releasing first keeps reset from freeing that list.
        headers.release();
        headers.reset(more);
    }
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeouts.totalMs);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // libcurl does not copy POSTFIELDS, and body lives through this whole call. The explicit size
    // lets the body contain NUL bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnAnswer);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &result.body);
    // libcurl writes its detailed message here. It is preferred over the generic text of
    // curl_easy_strerror.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    if (!user.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pass.c_str());
    }
    std::unique_ptr<CURLM, void (*)(CURLM*)> multi(curl_multi_init(), [](CURLM* m) { curl_multi_cleanup(m); });
    if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) {
        result.error = "the HTTP library cannot start";
        return false;
    }
    CURLcode code = CURLE_OK;
    // running starts at 1, so the loop is entered. Each round tests the cancel flag, performs, and
    // then polls for up to 50 ms while the transfer runs.
    for (int running = 1; running;) {
        if (cancel && *cancel) {
            // The handle is taken out of the multi handle before the unique_ptrs clean up both.
            curl_multi_remove_handle(multi.get(), c);
            result.error = "cancelled";
            return false;
        }
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            // A failing perform is reported as a send error, because libcurl gives no transfer
            // result for it.
            code = CURLE_SEND_ERROR;
            break;
        }
        if (running) curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi.get(), &left))
        if (m->msg == CURLMSG_DONE) code = m->data.result;
    curl_multi_remove_handle(multi.get(), c);
    if (code != CURLE_OK) {
        result.error = error[0] ? error : curl_easy_strerror(code);
        return false;
    }
    // Any status counts as an answer: a 401 returns true with status 401.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    return true;
}

}  // namespace vl
