/*
 * Runs each request as one libcurl easy handle inside its own multi handle and drives it from the
 * caller's thread in rounds of at most 50 ms. HttpClient holds the agent, time-outs, cancel flag
 * and the last error, status and Retry-After, and every HttpRequest writes these back through its
 * reference to the client. OpenUrl builds a request whose Start pumps until the final answer's
 * head is in. Read then pumps further as the caller drains the body. OnHeader and OnBody run
 * inside curl_multi_perform, so they run on the thread that pumps.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <mutex>

#include "platform/text.h"

namespace vl {

namespace {

// Body bytes held before the transfer pauses until the reader caught up.
constexpr size_t kMaxPending = 64 * 1024;

// "Retry-After: 5" or "Retry-After: <HTTP date>" as seconds from now; -1 for another header.
double RetryAfterOf(const char* data, size_t n) {
    // The name is matched without regard to case, and n must be longer than it. Example:
    // "Retry-After:  120\r\n" loses its blanks and line end, and "120" is all digits, so the
    // result is 120.
    static const char kName[] = "retry-after:";
    const size_t nameLength = sizeof(kName) - 1;
    if (n <= nameLength || strncasecmp(data, kName, nameLength) != 0) return -1;
    std::string value(data + nameLength, n - nameLength);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t\r\n") + 1);
    if (value.empty()) return -1;
    // More than nine digits gives 1e9, so stol never gets a value too big for it.
    if (value.find_first_not_of("0123456789") == std::string::npos)
        return value.size() > 9 ? 1e9 : static_cast<double>(std::stol(value));
    // Any other text is read as a date by curl_getdate, which gives -1 when it cannot parse it. A
    // date already past gives 0.
    const time_t when = curl_getdate(value.c_str(), nullptr);
    if (when < 0) return -1;
    return std::max(0.0, std::difftime(when, std::time(nullptr)));
}
// The longest wait inside one round, so that a cancel is seen soon.
constexpr int kPollMs = 50;

// call_once runs curl_global_init only once per process, even when several threads open clients at
// the same time. Later calls return the remembered result and never retry.
bool StartLibrary() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

}  // namespace

// The destructor takes the easy handle out of the multi handle before cleaning up either one. It
// also copes with a Start that stopped after creating only one of the two.
struct HttpRequest::Curl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    ~Curl() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

// ---- HttpClient ----

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

// Only starts the library and keeps the agent. No connection is made here.
bool HttpClient::Open(const std::string& agent) {
    if (!StartLibrary()) {
        SetError("the HTTP library cannot start");
        return false;
    }
    agent_ = agent;
    open_ = true;
    return true;
}

// Only clears the flag, so that later OpenUrl calls fail. Requests already open keep working and
// still use this client.
void HttpClient::Close() { open_ = false; }

std::string HttpClient::LastError() const { return lastError_; }

void HttpClient::SetError(const std::string& error) { lastError_ = error; }

std::unique_ptr<HttpRequest> HttpClient::OpenUrl(const std::wstring& url) {
    if (!open_) {
        SetError("not open");
        return nullptr;
    }
    // Reset so that LastStatus and LastRetryAfter describe this request alone. A request that
    // fails before any answer leaves 0 and -1.
    lastStatus_ = 0;
    lastRetryAfter_ = -1;
    std::unique_ptr<HttpRequest> request(new HttpRequest(*this));
    // When Start fails, the request is destroyed here together with its handles. Start has already
    // set the error.
    if (!request->Start(WideToAnsi(url))) return nullptr;
    return request;
}

// ---- HttpRequest ----

HttpRequest::HttpRequest(HttpClient& client) : client_(client), curl_(std::make_unique<Curl>()) {}

HttpRequest::~HttpRequest() = default;

bool HttpRequest::Start(const std::string& url) {
    if (url.empty()) {
        client_.SetError("empty address");
        return false;
    }
    curl_->easy = curl_easy_init();
    curl_->multi = curl_multi_init();
    if (!curl_->easy || !curl_->multi) {
        client_.SetError("the HTTP library cannot start");
        return false;
    }
    CURL* e = curl_->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, client_.agent_.c_str());
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // direct, also against proxy variables
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, client_.timeouts_.connectMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, client_.timeouts_.totalMs);
    // Stops libcurl from using signals for its time-outs; requests may run on any thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
    // The static callbacks find their request through this pointer. The request lives on the heap
    // behind a unique_ptr, so the pointer stays valid.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    if (curl_multi_add_handle(curl_->multi, e) != CURLM_OK) {
        client_.SetError("the HTTP library cannot start");
        return false;
    }
    while (!headDone_ && !done_ && !failed_) Pump();
    if (failed_) return false;
    // Example: a final 404 sets LastStatus to 404 and LastError to "HTTP 404", and OpenUrl returns
    // null without reading the body.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status_);
    client_.lastStatus_ = status_;
    if (status_ < 200 || status_ > 299) {
        client_.SetError("HTTP " + std::to_string(status_));
        failed_ = true;
        return false;
    }
    return true;
}

// The cancel flag is tested before every round, so a Cancel from another thread takes effect
// within one poll.
bool HttpRequest::Pump() {
    if (client_.IsCancelled()) {
        client_.SetError("cancelled");
        failed_ = true;
        return false;
    }
    int running = 0;
    if (curl_multi_perform(curl_->multi, &running) != CURLM_OK) {
        client_.SetError("the HTTP transfer broke down");
        failed_ = true;
        return false;
    }
    int left = 0;
    // Collects the messages libcurl has queued. Only CURLMSG_DONE ends the transfer, and its
    // result decides whether it failed.
    while (CURLMsg* m = curl_multi_info_read(curl_->multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        done_ = true;
        if (m->data.result != CURLE_OK) {
            client_.SetError(curl_easy_strerror(m->data.result));
            failed_ = true;
        }
    }
    if (done_ || failed_) return false;
    // While paused, libcurl delivers nothing until Read resumes it, so the round returns at once
    // instead of waiting.
    if (!paused_) curl_multi_poll(curl_->multi, nullptr, 0, kPollMs, nullptr);
    return true;
}

// Called for each header line of every answer in a redirect chain, including status lines and the
// blank line that ends each head. It must return n, or libcurl aborts.
size_t HttpRequest::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<HttpRequest*>(self);
    size_t n = size * count;
    const double retryAfter = RetryAfterOf(data, n);
    if (retryAfter >= 0) r->client_.lastRetryAfter_ = retryAfter;
    // The blank line after the head of the final answer (not of a redirect or a 1xx).
    if ((n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n')) {
        long code = 0;
        curl_easy_getinfo(r->curl_->easy, CURLINFO_RESPONSE_CODE, &code);
        // Example: a 301 followed by a 200. The blank line after the 301 head is ignored, and the
        // one after the 200 ends the wait. Codes below 200 are skipped; 4xx and 5xx also end it,
        // so that Start can report them.
        if (code >= 200 && (code < 300 || code >= 400)) r->headDone_ = true;
    }
    return n;
}

// The first body bytes prove the head is over. The limit counts only unread bytes, so one chunk
// may take pending_ past 64 KiB; the next chunk pauses.
size_t HttpRequest::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<HttpRequest*>(self);
    size_t n = size * count;
    r->headDone_ = true;
    if (r->pending_.size() - r->pendingStart_ >= kMaxPending) {
        r->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;  // delivered again once unpaused
    }
    r->pending_.append(data, n);
    return n;
}

bool HttpRequest::Read(void* buffer, size_t size, size_t* got) {
    *got = 0;
    // The buffer is refilled only once it is fully drained. Clearing it then keeps read bytes from
    // piling up.
    while (pendingStart_ == pending_.size()) {
        pending_.clear();
        pendingStart_ = 0;
        if (failed_) return false;
        // Finished with nothing left is the end of the body: true with *got 0.
        if (done_) return true;
        if (paused_) {
            paused_ = false;
            // Resuming makes libcurl deliver the refused chunk again during the following Pump.
            curl_easy_pause(curl_->easy, CURLPAUSE_CONT);
        }
        Pump();
    }
    // A cancel is noticed here even when bytes are still waiting.
    if (client_.IsCancelled()) {
        client_.SetError("cancelled");
        failed_ = true;
        return false;
    }
    size_t n = std::min(size, pending_.size() - pendingStart_);
    std::memcpy(buffer, pending_.data() + pendingStart_, n);
    pendingStart_ += n;
    *got = n;
    return true;
}

}  // namespace vl
