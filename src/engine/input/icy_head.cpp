#include "engine/input/icy_head.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace vl {

namespace {

constexpr size_t kTextLimit = 4096;  // URL, proxy and agent, in bytes
constexpr size_t kValueLimit = 256;  // header values and the redirect target
constexpr char kPrefix[] = "http://";
constexpr size_t kPrefixLength = 7;
constexpr char kTlsPrefix[] = "https://";
constexpr size_t kTlsPrefixLength = 8;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasPrefix(const std::string& text) { return text.compare(0, kPrefixLength, kPrefix) == 0; }
bool HasTlsPrefix(const std::string& text) { return text.compare(0, kTlsPrefixLength, kTlsPrefix) == 0; }
size_t PrefixLength(const std::string& text) {
    return HasPrefix(text) ? kPrefixLength : HasTlsPrefix(text) ? kTlsPrefixLength : 0;
}

// A decimal number the way %d reads it: blanks, an optional sign, at least one digit. The value
// saturates instead of overflowing.
bool ReadInt(const char*& p, const char* end, long long& value) {
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p >= end || !IsDigit(*p)) return false;
    long long v = 0;
    while (p < end && IsDigit(*p)) {
        if (v < LLONG_MAX / 100) v = v * 10 + (*p - '0');
        ++p;
    }
    value = negative ? -v : v;
    return true;
}

// Up to kValueLimit bytes of a line: stops at CR, LF, a zero byte or the end.
std::string ReadLineValue(const char* p, const char* end) {
    const char* start = p;
    while (p < end && static_cast<size_t>(p - start) < kValueLimit && *p != '\r' && *p != '\n' && *p != 0)
        ++p;
    return std::string(start, static_cast<size_t>(p - start));
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of the header line `name` (any case) of a head, leading blanks skipped; false when
// no line carries it.
bool FindHeaderLine(std::string_view head, std::string_view name, std::string& value) {
    for (size_t line = head.find('\n'); line != std::string_view::npos; line = head.find('\n', line + 1)) {
        size_t start = line + 1;
        if (head.size() - start <= name.size() || head[start + name.size()] != ':') continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = Lower(head[start + i]) == Lower(name[i]);
        if (!same) continue;
        const char* p = head.data() + start + name.size() + 1;
        const char* end = head.data() + head.size();
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        value = ReadLineValue(p, end);
        return true;
    }
    return false;
}

}  // namespace

bool ParseIcyHostPort(const std::string& text, std::string& host, int& port) {
    const char* p = text.c_str();
    const char* end = p + text.size();
    p += PrefixLength(text);
    const char* start = p;
    if (p < end && *p == '[') {
        // An IPv6 address in brackets: its colons are not the port's.
        const char* close = static_cast<const char*>(memchr(p, ']', static_cast<size_t>(end - p)));
        if (!close) return false;
        host.assign(p + 1, static_cast<size_t>(close - p - 1));
        if (host.find_first_of("/[") != std::string::npos) return false;
        p = close + 1;
        if (p < end && *p != ':' && *p != '/') return false;
    } else {
        while (p < end && *p != ':' && *p != '/' && *p != 0) ++p;
        host.assign(start, static_cast<size_t>(p - start));
    }
    if (host.empty()) return false;
    port = HasTlsPrefix(text) ? 443 : 80;
    if (p < end && *p == ':') {
        ++p;
        long long value = 0;
        if (ReadInt(p, end, value)) {
            if (value < 1 || value > 65535) return false;
            port = static_cast<int>(value);
        }
    }
    return true;
}

bool ResolveIcyTarget(const std::string& url, bool useProxy, const std::string& proxy,
                      IcyTarget& target) {
    std::string shortUrl = url.substr(0, kTextLimit);
    if (shortUrl.empty()) return false;
    // A control character (from a redirect or a playlist entry) would end the request line
    // early and let the server's text add lines of its own.
    for (const std::string* text : {&url, &proxy})
        for (char c : *text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    std::string shortProxy = proxy.substr(0, kTextLimit);
    target.tls = HasTlsPrefix(shortUrl);
    if (useProxy && !shortProxy.empty()) {
        if (target.tls) return false;
        target.requestTarget = shortUrl;
        return ParseIcyHostPort(shortProxy, target.host, target.port);
    }
    size_t slash = shortUrl.find('/', PrefixLength(shortUrl));
    target.requestTarget = slash == std::string::npos ? "/" : shortUrl.substr(slash);
    return ParseIcyHostPort(shortUrl, target.host, target.port);
}

std::string BuildIcyRequest(const IcyTarget& target, const std::string& userAgent) {
    // The port is part of the host name the server sees, unless it is the scheme's own.
    std::string host = target.host.find(':') == std::string::npos ? target.host : "[" + target.host + "]";
    if (target.port != (target.tls ? 443 : 80)) host += ":" + std::to_string(target.port);
    return "GET " + target.requestTarget + " HTTP/1.0\r\nHost: " + host +
           "\r\nAccept: */*\r\nIcy-MetaData:1\r\nUser-Agent: " + userAgent.substr(0, kTextLimit) +
           "\r\n\r\n";
}

int ParseIcyStatus(const char* data, size_t length) {
    // Text ends at the first zero byte, as for any C string reader.
    const char* p = data;
    const char* end = data + strnlen(data, length);
    while (p < end && IsSpace(*p)) ++p;
    const char* word = p;
    while (p < end && !IsSpace(*p)) ++p;
    if (p == word) return -1;
    long long code = 0;
    if (!ReadInt(p, end, code)) return -1;
    if (code < 0 || code > INT_MAX) return -1;
    return static_cast<int>(code);
}

size_t FindIcyHeadEnd(const char* data, size_t length) {
    std::string_view text(data, length);
    size_t at = text.find("\r\n\r\n");
    return at == std::string_view::npos ? 0 : at + 4;
}

void ParseIcyHeaders(const char* data, size_t length, IcyHead& head) {
    std::string_view text(data, length);
    const char* end = data + length;
    struct Field {
        const char* name;
        bool IcyHead::*has;
        std::string IcyHead::*value;
    };
    // The ice- names come after the icy- names so that their values win.
    static const Field kFields[] = {
        {"icy-name", &IcyHead::hasName, &IcyHead::name},   {"ice-name", &IcyHead::hasName, &IcyHead::name},
        {"icy-genre", &IcyHead::hasGenre, &IcyHead::genre}, {"ice-genre", &IcyHead::hasGenre, &IcyHead::genre},
        {"icy-url", &IcyHead::hasUrl, &IcyHead::url},      {"ice-url", &IcyHead::hasUrl, &IcyHead::url},
    };
    for (const Field& field : kFields) {
        size_t at = text.find(field.name);
        if (at == std::string_view::npos) continue;
        head.hasStationHeaders = true;
        const char* p = data + at + std::strlen(field.name);
        if (p >= end || *p != ':') continue;
        std::string value = ReadLineValue(p + 1, end);
        if (value.empty()) continue;
        size_t first = value.find_first_not_of(" \t");
        head.*field.value = first == std::string::npos ? std::string() : value.substr(first);
        head.*field.has = true;
    }

    head.metaInterval = 0;
    static const char kMetaInt[] = "icy-metaint:";
    size_t at = text.find(kMetaInt);
    if (at != std::string_view::npos) {
        const char* p = data + at + sizeof(kMetaInt) - 1;
        long long value = 0;
        // A negative interval means nothing sensible; such a stream is taken as plain audio.
        if (ReadInt(p, end, value) && value > 0) head.metaInterval = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }

    head.location.clear();
    FindHeaderLine(text, "Location", head.location);
    head.hasLocation = !head.location.empty();

    std::string value;
    head.contentLength = -1;
    if (FindHeaderLine(text, "Content-Length", value)) {
        const char* p = value.c_str();
        long long length = 0;
        if (ReadInt(p, p + value.size(), length) && length >= 0) head.contentLength = length;
    }
    head.contentType.clear();
    if (FindHeaderLine(text, "Content-Type", value)) {
        for (char c : value.substr(0, value.find(';'))) {
            if (c != ' ' && c != '\t') head.contentType += Lower(c);
        }
    }
}

bool IsIcyRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

IcyHeadReader::Step IcyHeadReader::Commit(size_t bytes) {
    if (bytes > SpaceLeft()) bytes = SpaceLeft();
    received_ += bytes;
    buffer_[received_] = 0;
    if (first_) {
        first_ = false;
        head_.status = ParseIcyStatus(buffer_, received_);
        std::string_view line(buffer_, strnlen(buffer_, received_));
        line = line.substr(0, std::min(line.find_first_of("\r\n"), size_t{64}));
        head_.icy = line.compare(0, 4, "ICY ") == 0;
        size_t word = line.find(' ');
        if (word != std::string_view::npos) {
            size_t first = line.find_first_not_of(' ', word);
            if (first != std::string_view::npos) head_.statusText.assign(line.substr(first));
        }
        if (head_.status != 200 && !IsIcyRedirect(head_.status)) return Step::Failed;
    }
    headLength_ = FindIcyHeadEnd(buffer_, received_);
    if (headLength_ == 0) {
        if (SpaceLeft() == 0) return Step::Failed;  // 2047 bytes and still no blank line
        return Step::NeedMore;
    }
    ParseIcyHeaders(buffer_, headLength_, head_);
    return Step::Done;
}

}  // namespace vl
