/*
 * Speaks the classic lyrics protocol and stores what it finds. A search goes from the server's
 * bootstrap page (FetchSearchAddress) to a request built from escaped values (BuildSearchRequest).
 * That request is read through ReadBody and split by ParseSearchAnswer, while Search keeps the
 * address in the caller's searchUrl between calls. Every request of a LyricsSearchClient passes
 * OpenUrl, which applies the current timeouts and opens the shared HttpClient on first use; each
 * failure leaves its reason in error_. Downloads check the targets before fetching and write
 * through StoreLyricFile, which StoreFoundLyrics also uses.
 */
#include "lyrics/lyrics_search.h"

#include <cwchar>

#include "engine/input/tags.h"
#include "lyrics/lyrics_model.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/registry_keys.h"
#include "ui/string_table.h"

namespace vl {

namespace {

// Settings texts are read with the buffer "SearchURL" has.
constexpr uint32_t kAccountValueBytes = 2048;

// One table of setting names and member pointers, so that loading and saving walk the same three
// values.
const struct {
    const wchar_t* name;
    std::wstring LyricsAccount::*field;
} kAccountValues[] = {
    {L"LyricsServer", &LyricsAccount::server},
    {L"LyricsUser", &LyricsAccount::user},
    {L"LyricsPass", &LyricsAccount::pass},
};

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::string LyricsUserAgent() { return "Versolune " VERSOLUNE_VERSION " (+https://github.com/versolune/versolune)"; }

void LoadLyricsAccount(LyricsAccount& account) {
    RegKey key;
    // A key that cannot be opened leaves the account as it was, defaults included.
    if (!key.Open(HKEY_CURRENT_USER, kSettingsKey)) return;
    for (const auto& v : kAccountValues) {
        std::wstring text;
        // A value that cannot be read keeps the field's current text.
        if (key.QueryString(v.name, text, kAccountValueBytes)) account.*v.field = text;
    }
}

bool SaveLyricsAccount(const LyricsAccount& account) {
    RegKey key;
    if (!key.Create(HKEY_CURRENT_USER, kSettingsKey)) return false;
    for (const auto& v : kAccountValues) key.SetString(v.name, account.*v.field);
    return key.Close();
}

LyricsQuery QueryForEntry(const PlaylistEntry& entry, const std::wstring& fallbackTitle) {
    // The artist tag is taken even when empty; only the title falls back.
    LyricsQuery query{entry.tags.artist, entry.tags.title};
    if (query.title.empty()) query.title = fallbackTitle;
    return query;
}

std::wstring EscapeQueryValue(const std::wstring& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (wchar_t c : value) {
        // Each character is converted on its own and kept or dropped whole. Digits and spaces are
        // escaped too, so "AC/DC 2" gives "AC%2FDC%20%32".
        std::string piece;
        for (unsigned char b : WideToAnsi(std::wstring(1, c))) {
            if (IsAsciiLetter(b)) {
                piece += static_cast<char>(b);
            } else {
                piece += '%';
                piece += kHex[b >> 4];
                piece += kHex[b & 15];
            }
        }
        // Stops at the first character that would pass the limit: 100 characters that each escape
        // to 3 bytes keep 86 of them (258 bytes).
        if (out.size() + piece.size() > kMaxEscapedBytes) break;
        out += piece;
    }
    return AnsiToWide(out);
}

std::wstring BuildSearchRequest(const std::wstring& searchAddress, const std::wstring& singer,
                                const std::wstring& title, const LyricsAccount& account) {
    // user and pass are escaped like the other values, so that a '&' or '#' in them cannot
    // cut the request.
    std::wstring request = searchAddress + L"?singer=" + EscapeQueryValue(singer) +
                           L"&title=" + EscapeQueryValue(title) +
                           L"&lang=" + GetString(IDS_LYRICS_LANGUAGE) +
                           L"&user=" + EscapeQueryValue(account.user) +
                           L"&pass=" + EscapeQueryValue(account.pass) + L"&count=15";
    // The length is checked on the finished request, fixed parts and the unescaped lang value
    // included.
    if (request.size() > kMaxSearchRequestChars) return std::wstring();
    return request;
}

std::vector<LyricsHit> ParseSearchAnswer(const std::string& body) {
    std::vector<LyricsHit> hits;
    size_t pos = 0;
    while (pos < body.size()) {
        while (pos < body.size() && IsLineEnd(body[pos])) ++pos;
        size_t end = pos;
        while (end < body.size() && !IsLineEnd(body[end])) ++end;
        // After the run of line ends is skipped, an empty line can only mean the end of the body.
        if (end == pos) break;
        std::wstring line = AnsiToWide(body.data() + pos, end - pos);
        pos = end;
        // The cut comes before splitting, so a long line may lose the end of its address.
        if (line.size() > kMaxAnswerLineChars) line.resize(kMaxAnswerLineChars);
        size_t first = line.find(L'`');
        if (first == std::wstring::npos) continue;
        size_t second = line.find(L'`', first + 1);
        if (second == std::wstring::npos) continue;
        LyricsHit hit;
        hit.singer = line.substr(0, first);
        hit.song = line.substr(first + 1, second - first - 1);
        // Everything after the second accent, further accents included, is the address: "A`B`C`D"
        // gives singer A, song B and address "C`D".
        hit.address = line.substr(second + 1);
        hits.push_back(std::move(hit));
    }
    return hits;
}

// ---- LyricsSearchClient ----

LyricsOutcome LyricsSearchClient::Fail(const std::string& error) {
    error_ = error;
    return LyricsOutcome::kNoConnection;
}

std::unique_ptr<HttpRequest> LyricsSearchClient::OpenUrl(const std::wstring& url) {
    // Set on every request so that timeouts changed since the last one apply; the session is
    // opened once and then reused.
    http_.SetTimeouts(timeouts_);
    if (!http_.IsOpen() && !http_.Open(LyricsUserAgent())) {
        error_ = http_.LastError();
        return nullptr;
    }
    std::unique_ptr<HttpRequest> request = http_.OpenUrl(url);
    if (!request) error_ = http_.LastError() + " (" + WideToUtf8(url) + ")";
    return request;
}

bool LyricsSearchClient::ReadBody(HttpRequest& request, size_t limit, size_t piece, std::string& body,
                                  bool* tooLong) {
    body.clear();
    std::string buffer(piece, '\0');
    for (;;) {
        // Asks for at most what is left below limit; once limit is reached, one more byte is asked
        // for only to learn whether the answer goes on.
        size_t want = body.size() < limit ? std::min(piece, limit - body.size()) : 1;
        size_t got = 0;
        if (!request.Read(&buffer[0], want, &got)) {
            error_ = http_.LastError();
            return false;
        }
        if (got == 0) return true;
        if (body.size() >= limit) {
            if (tooLong) *tooLong = true;
            return true;
        }
        body.append(buffer, 0, got);
        // Without tooLong no probe is wanted, so reading stops here and the body is kept at limit
        // bytes.
        if (body.size() >= limit && !tooLong) return true;
    }
}

LyricsOutcome LyricsSearchClient::FetchSearchAddress(const std::wstring& server, std::wstring& address) {
    std::wstring base = server;
    while (!base.empty() && base.back() == L'/') base.pop_back();
    if (base.empty()) return Fail("no lyrics server is set");
    std::unique_ptr<HttpRequest> request = OpenUrl(base + kBootstrapPath);
    if (!request) return LyricsOutcome::kNoConnection;
    std::string body;
    // Limit and piece are equal, so one read can fill the whole page.
    if (!ReadBody(*request, kMaxSearchAddressBytes, kMaxSearchAddressBytes, body, nullptr))
        return LyricsOutcome::kNoConnection;
    if (body.empty()) return Fail("the server's search page address is empty");
    address = AnsiToWide(body);
    return LyricsOutcome::kOk;
}

LyricsOutcome LyricsSearchClient::SearchAt(const std::wstring& address, const std::wstring& singer,
                                 const std::wstring& title, const LyricsAccount& account,
                                 std::vector<LyricsHit>& hits) {
    hits.clear();
    std::wstring url = BuildSearchRequest(address, singer, title, account);
    if (url.empty()) return Fail("the search request would be longer than 1023 characters");
    std::unique_ptr<HttpRequest> request = OpenUrl(url);
    if (!request) return LyricsOutcome::kNoConnection;
    std::string body;
    if (!ReadBody(*request, kMaxAnswerBytes, kMaxAnswerBytes, body, nullptr)) return LyricsOutcome::kNoConnection;
    hits = ParseSearchAnswer(body);
    if (hits.empty()) {
        error_ = "no lyrics found";
        return LyricsOutcome::kNoHits;
    }
    return LyricsOutcome::kOk;
}

LyricsOutcome LyricsSearchClient::Search(const LyricsAccount& account, std::wstring& searchUrl,
                               const std::wstring& singer, const std::wstring& title,
                               std::vector<LyricsHit>& hits) {
    hits.clear();
    if (searchUrl.empty()) {
        LyricsOutcome result = FetchSearchAddress(account.server, searchUrl);
        if (result != LyricsOutcome::kOk) return result;
    }
    LyricsOutcome result = SearchAt(searchUrl, singer, title, account, hits);
    // Only a failed connection forgets the address; kNoHits keeps it, since the search page did
    // answer.
    if (result == LyricsOutcome::kNoConnection) searchUrl.clear();
    return result;
}

double LyricsSearchClient::BusyFor() const {
    if (http_.LastStatus() != 429) return -1;
    const double asked = http_.LastRetryAfter();
    // A 429 without a usable Retry-After counts as one second.
    return asked >= 0 ? asked : 1.0;
}

bool LyricsSearchClient::FetchBody(const std::wstring& url, size_t limit, std::string& body, long* status) {
    body.clear();
    std::unique_ptr<HttpRequest> request = OpenUrl(url);
    // Read right after opening and before the body, so the caller gets the status even when the
    // request or the read fails.
    if (status) *status = http_.LastStatus();
    if (!request) return false;
    bool tooLong = false;
    if (!ReadBody(*request, limit, kDownloadPieceBytes, body, &tooLong)) return false;
    if (tooLong) {
        body.clear();
        // limit >> 10 is whole kilobytes: 65536 gives "64 KB".
        error_ = "the answer is larger than " + std::to_string(limit >> 10) + " KB";
        return false;
    }
    return true;
}

LyricsOutcome LyricsSearchClient::FetchLyricFile(const std::wstring& address, std::string& bytes) {
    bytes.clear();
    if (address.empty()) return Fail("the hit has no lyric file address");
    if (!FetchBody(address, kMaxLyricFileBytes, bytes, nullptr)) {
        // The size refusal from FetchBody is told apart by its prefix and given the lyric file's
        // own wording.
        if (error_.rfind("the answer is larger", 0) == 0) error_ = "the lyric file is larger than 8 MB";
        return LyricsOutcome::kNoConnection;
    }
    return LyricsOutcome::kOk;
}

namespace {

// The folder of a later target (a fallback place) is made when it is missing.
bool TargetUsable(const std::vector<std::wstring>& targets, size_t i) {
    // The first target needs an existing writable folder. A later one may have a missing folder
    // when its parent can be written, since only that one level is made.
    std::wstring dir = DirName(targets[i]);
    return IsWritableDirectory(dir) || (i > 0 && !IsDirectory(dir) && IsWritableDirectory(DirName(dir)));
}

}  // namespace

bool CanStoreLyricFile(const std::vector<std::wstring>& targets) {
    for (size_t i = 0; i < targets.size(); ++i)
        if (TargetUsable(targets, i)) return true;
    return false;
}

LyricsOutcome StoreLyricFile(const std::string& bytes, const std::vector<std::wstring>& targets, std::wstring* stored,
                   std::string* error) {
    for (size_t i = 0; i < targets.size(); ++i) {
        if (!TargetUsable(targets, i)) continue;
        if (i > 0) MakeDirectory(DirName(targets[i]));
        // A write that fails moves on to the next usable target.
        if (WriteFileAtomic(targets[i], bytes)) {
            if (stored) *stored = targets[i];
            return LyricsOutcome::kOk;
        }
    }
    // The message names the first target, whichever later ones were tried.
    if (error)
        *error = targets.empty() ? std::string("no place for the lyric file") : "cannot write " + NativePath(targets[0]);
    return LyricsOutcome::kCannotStore;
}

LyricsOutcome LyricsSearchClient::Download(const std::wstring& address, const std::vector<std::wstring>& targets,
                                 std::wstring* stored) {
    // Checked before fetching so that nothing is downloaded that no place could take.
    if (!CanStoreLyricFile(targets)) {
        error_ = "cannot write in the folder of " + (targets.empty() ? std::string("the lyrics") : NativePath(targets[0]));
        return LyricsOutcome::kCannotStore;
    }
    std::string body;
    LyricsOutcome result = FetchLyricFile(address, body);
    if (result != LyricsOutcome::kOk) return result;
    // Store errors land in error_, so LastError reports them like fetch errors.
    return StoreLyricFile(body, targets, stored, &error_);
}

}  // namespace vl
