/*
 * Turns a published LRCLIB-style JSON record into an .lrc file in the user's folder under the
 * contributions directory, and indexes it at once. Publish first checks the record and builds the
 * file's text from the record's tags and lyrics. Then, under the mutex, it checks the folder, the
 * minute bound and the quota, writes the file and puts it into the writer catalogue, which is
 * opened on the first publish. The free helpers decode Basic authorization and shape names into
 * one path component that fits the file system's name length.
 */
#include "lyricsd/contributions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <set>

#include "lyricsd/indexer.h"
#include "platform/files.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace vl::lyricsd {

namespace {

// Counted in bytes of the UTF-8 JSON text, so 1024 bytes may be as few as 256 four-byte
// characters.
constexpr size_t kMaxNameBytes = 1024;
// Counted in wide characters, before the name becomes the file system's bytes.
constexpr size_t kMaxFileNameChars = 100;
// Each record must hold all six fields; the nullable ones may hold null.
const char* const kFields[] = {"trackName", "artistName", "albumName", "duration", "plainLyrics", "syncedLyrics"};

// The standard alphabet only: any other character, '-' and '_' included, gives -1 and makes the
// decode fail.
int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Every 4 digits give 24 bits, that is 3 bytes, and each final '=' drops one byte. Input must be
// non-empty with a length that is a multiple of 4, '=' may stand only in the last two places, and
// a digit after '=' fails. Bytes are appended to out.
bool DecodeBase64(const std::string& in, std::string& out) {
    if (in.empty() || in.size() % 4 != 0) return false;
    uint32_t bits = 0;
    int count = 0;
    size_t pad = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '=') {
            if (i + 2 < in.size() || ++pad > 2) return false;
            continue;
        }
        int d = Base64Digit(in[i]);
        if (d < 0 || pad) return false;
        // Only the low count bits still matter; older bits shift out of the 32-bit word or are
        // masked off.
        bits = (bits << 6) | static_cast<uint32_t>(d);
        if ((count += 6) >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return true;
}

// An identification tag line of the lyrics ("[ar:...]"), which the record's fields replace.
bool IsReplacedTagLine(const std::wstring& line) {
    // A line counts when it starts with one of these keys and holds a ']' anywhere; other tags,
    // such as an offset, stay in the lyrics.
    for (const wchar_t* key : {L"[ar:", L"[ti:", L"[al:", L"[length:"})
        if (line.compare(0, std::wcslen(key), key) == 0 && line.find(L']') != std::wstring::npos) return true;
    return false;
}

// Rounds to whole seconds and does not cap the minutes: 215.4 gives "03:35", 3600 gives "60:00".
std::wstring LengthTag(double seconds) {
    long total = std::lround(seconds);
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%02ld:%02ld", total / 60, total % 60);
    return buf;
}

// A field of the record: present, and a string (or null where null is allowed).
bool TextField(const JsonValue& r, const char* name, bool nullable, std::wstring& out, std::string& why) {
    // Find's result is dereferenced unchecked, so callers must first ensure the field is present,
    // as Publish does with kFields.
    const JsonValue& v = *r.Find(name);
    // A null in a field that is not nullable falls through to the string test and is refused.
    if (v.type == JsonValue::kNull && nullable) return true;
    if (v.type != JsonValue::kString) {
        why = std::string(name) + " must be a string";
        return false;
    }
    out = Utf8ToWide(v.text);
    return true;
}

}  // namespace

// Splits at the first colon: "a:b:c" gives user "a" and pass "b:c". An empty user is refused, an
// empty pass is taken, and a header of only "Basic " is refused.
bool ParseBasicAuthorization(const std::string& header, std::string& user, std::string& pass) {
    const std::string scheme = "Basic ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0) return false;
    std::string pair;
    if (!DecodeBase64(header.substr(scheme.size()), pair)) return false;
    size_t colon = pair.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    user = pair.substr(0, colon);
    pass = pair.substr(colon + 1);
    return true;
}

// Example: "../x" loses its leading dots and its '/' becomes '_', giving "_x". The cut at 100
// comes before the trailing blanks and dots are trimmed, so the result can be shorter.
std::wstring SafeFileName(const std::wstring& name) {
    std::wstring out;
    for (wchar_t c : name) {
        if (out.size() >= kMaxFileNameChars) break;
        if (c < 0x20 || c == 0x7F || c == L'/' || c == L'\\') c = L'_';
        if (out.empty() && (c == L'.' || c == L' ')) continue;
        out += c;
    }
    while (!out.empty() && (out.back() == L' ' || out.back() == L'.')) out.pop_back();
    return out.empty() ? L"_" : out;
}

std::string FileNameWithin(const std::string& stem, const std::string& extension, size_t maxBytes) {
    if (stem.size() + extension.size() <= maxBytes) return stem + extension;
    // Hashes the whole stem, so two long stems that share the kept prefix still end in different
    // marks.
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : stem) hash = (hash ^ c) * 16777619u;
    char mark[16];
    std::snprintf(mark, sizeof(mark), "~%08x", hash);
    // The mark is 9 bytes. With maxBytes 223 and ".lrc", 223 - (4 + 9) = 210 bytes of stem stay.
    // When the extension and mark alone exceed maxBytes, keep is 0.
    size_t keep = maxBytes - std::min(maxBytes, extension.size() + std::strlen(mark));
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    return stem.substr(0, keep) + mark + extension;
}

Contributions::Contributions(std::string dir, std::string dbPath, PublishLimits limits)
    : dir_(std::move(dir)), dbPath_(std::move(dbPath)), limits_(limits), publishes_(limits.perMinute, std::chrono::minutes(1)) {}

bool Contributions::Prepare(std::string* error) {
    // Both must hold: the folder is made when missing and must then be a folder.
    if (!MakeDirectory(WidePath(dir_)) || !IsDirectory(WidePath(dir_))) {
        if (error) *error = "cannot use " + dir_ + " for contributions";
        return false;
    }
    return true;
}

PublishResult Contributions::Publish(const std::string& user, const std::string& body, const std::string& rateKey) {
    PublishResult result;
    // Returns a copy of result with status and message set, so anything set earlier, such as path
    // or retryAfter, goes along.
    auto fail = [&result](int status, const std::string& why) {
        result.status = status;
        result.message = why;
        return result;
    };
    if (body.size() > kMaxPublishBytes) return fail(413, "the record is larger than 1 MB");
    JsonValue record;
    std::string why;
    if (!ParseJson(body, record, &why)) return fail(400, "not JSON: " + why);
    if (record.type != JsonValue::kObject) return fail(400, "the record must be a JSON object");
    std::set<std::string> names;
    for (const auto& member : record.members)
        if (!names.insert(member.name).second) return fail(400, "the field " + member.name + " comes twice");
    for (const char* field : kFields)
        if (!record.Find(field)) return fail(400, std::string("missing field ") + field);

    std::wstring track, artist, album, plain, synced;
    if (!TextField(record, "trackName", false, track, why) || !TextField(record, "artistName", false, artist, why) ||
        !TextField(record, "albumName", true, album, why) || !TextField(record, "plainLyrics", true, plain, why) ||
        !TextField(record, "syncedLyrics", true, synced, why))
        return fail(400, why);
    for (const char* field : {"trackName", "artistName", "albumName"})
        if (record.Find(field)->text.size() > kMaxNameBytes) return fail(400, std::string(field) + " is longer than 1 KB");
    auto blank = [](const std::wstring& s) { return s.find_first_not_of(L" \t\r\n") == std::wstring::npos; };
    if (blank(track) || blank(artist)) return fail(400, "trackName and artistName must not be empty");
    // Text of only blanks, tabs and line breaks counts as blank, as a null does, since null leaves
    // the text empty.
    if (blank(plain) && blank(synced)) return fail(400, "plainLyrics or syncedLyrics must hold the lyrics");
    const JsonValue& duration = *record.Find("duration");
    // Both 0 and 86400 are taken; 0 passes but writes no length tag.
    if (duration.type != JsonValue::kNull &&
        (duration.type != JsonValue::kNumber || !(duration.number >= 0 && duration.number <= 86400)))
        return fail(400, "duration must be seconds (0 to 86400) or null");

    // The file: the record's tags, then the lyrics without tags of their own for these.
    auto oneLine = [](std::wstring s) {
        for (wchar_t& c : s)
            if (c == L'\r' || c == L'\n' || c == L'[' || c == L']') c = L' ';
        return s;
    };
    std::wstring text = L"[ar:" + oneLine(artist) + L"]\n[ti:" + oneLine(track) + L"]\n";
    if (!blank(album)) text += L"[al:" + oneLine(album) + L"]\n";
    if (duration.type == JsonValue::kNumber && duration.number > 0) text += L"[length:" + LengthTag(duration.number) + L"]\n";
    // Synced lyrics win when both are given.
    const std::wstring& lyrics = blank(synced) ? plain : synced;
    // Lyrics ending in '\n' add no empty last line, because start then equals the size.
    for (size_t start = 0; start < lyrics.size();) {
        size_t end = lyrics.find(L'\n', start);
        if (end == std::wstring::npos) end = lyrics.size();
        std::wstring line = lyrics.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // The record's own tags already lead the text, so the lyrics' ar, ti, al and length lines
        // are dropped.
        if (!IsReplacedTagLine(line)) text += line + L"\n";
    }
    std::string bytes = WideToAnsi(text);
    // What the service's code page cannot hold goes out as UTF-16 with its mark.
    if (AnsiToWide(bytes) != text) bytes = std::string("\xFF\xFE", 2) + WideToUtf16Le(text);

    // One publish at a time: the quota counts what the folder holds, and the index takes one
    // writer.
    std::lock_guard<std::mutex> lock(mutex_);
    // The user's name passes through SafeFileName, so "../x" becomes the folder "_x" one level
    // below dir_.
    const std::string folder = dir_ + "/" + NativePath(SafeFileName(Utf8ToWide(user)));
    struct stat st;
    // lstat does not follow links, so a link in the folder's place is not S_ISDIR and is refused;
    // mkdir runs only when nothing has the name.
    if (lstat(folder.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : mkdir(folder.c_str(), 0755) != 0)
        return fail(500, "the user's folder cannot be used");
    // Room in the name for the temporary file's suffix while it is written.
    long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    // Used when the system gives no limit for the folder.
    if (nameMax <= 0) nameMax = 255;
    // The name keeps room for the suffix: with nameMax 255, 255 - min(127, 32) = 223 bytes remain.
    result.path = folder + "/" +
                  FileNameWithin(NativePath(SafeFileName(oneLine(artist) + L" - " + oneLine(track))), ".lrc",
                                 static_cast<size_t>(nameMax) - std::min<size_t>(static_cast<size_t>(nameMax) / 2, 32));
    if (lstat(result.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail(500, "something else has the file's name");
    // The size of the file this publish overwrites, or -1 when the name is new.
    const int64_t replaced = lstat(result.path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    const std::string& counted = rateKey.empty() ? user : rateKey;
    // Wait gives the seconds to wait, zero when another publish is allowed now.
    if (long wait = publishes_.Wait(counted)) {
        result.retryAfter = wait;
        return fail(429, "more than " + std::to_string(limits_.perMinute) + " publishes a minute: try again in " +
                             std::to_string(wait) + " s");
    }
    // Counted before the quota check and the write, so a publish that then fails still uses one of
    // the minute's allowance.
    publishes_.Add(counted);
    int64_t heldBytes = 0, heldFiles = 0;
    // Sums every entry that is not a folder and that lstat can read; subfolders are neither
    // entered nor counted.
    for (const DirEntry& e : ListDirectory(WidePath(folder))) {
        if (e.isDirectory || lstat((folder + "/" + NativePath(e.name)).c_str(), &st) != 0) continue;
        heldBytes += static_cast<int64_t>(st.st_size);
        ++heldFiles;
    }
    // The old file gives way to the new one: with 5000 files held and a limit of 5000, replacing
    // one checks 4999 + 1 and passes.
    if (replaced >= 0) {
        heldBytes -= replaced;
        --heldFiles;
    }
    if (heldFiles + 1 > limits_.files || heldBytes + static_cast<int64_t>(bytes.size()) > limits_.bytes)
        return fail(507, "the account's quota of " + std::to_string(limits_.bytes >> 20) + " MB and " +
                             std::to_string(limits_.files) + " files is used up");
    // Once written, the file stays even when indexing below fails.
    if (!WriteFileAtomic(WidePath(result.path), bytes)) return fail(500, "the file could not be written");

    SongRecord song;
    std::string error;
    // A failed open is tried again on the next publish; once open, the writer stays open.
    if (!writerOpen_) writerOpen_ = writer_.Open(dbPath_, true, &error);
    if (!writerOpen_ || !DescribeLyricFile(result.path, song) || !writer_.Begin()) return fail(500, "not indexed " + error);
    const bool put = writer_.Put(song, folder);
    // Commit runs even after a failed Put, so the transaction is always ended before the answer.
    if (!writer_.Commit() || !put) return fail(500, "not indexed");
    // Runs under the mutex, before the id is looked up.
    if (afterIndexed_) afterIndexed_(writer_);
    SongRecord stored;
    // The id the index gave the file (the same as before when it replaced one).
    for (const SongRecord& hit : writer_.Search(SearchQuery{song.title, song.singer, false}, 50))
        if (hit.path == result.path) stored = hit;
    result.id = stored.id;
    result.status = 201;
    return result;
}

}  // namespace vl::lyricsd
