/*
 * Rewrites lyric files at the byte level. Split cuts the old bytes into physical lines in their
 * detected encoding, the offset edits change tokens of those lines through Replace, and Join
 * reassembles the file, re-encoding only the lines marked changed so untouched lines keep their
 * exact bytes. SaveLyricText instead encodes a whole new text in the old file's encoding and line
 * ends. Every write goes through SaveWithBackup, which first rotates the NAME.bak generations
 * through KeepBackup and then writes the file atomically; the path-taking entry points read the
 * old bytes with ReadOld first.
 */
#include "lyrics/lyric_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <vector>

#include "lyrics/lyric_charset.h"
#include "lyrics/lyrics_editor.h"
#include "lyrics/lyrics_model.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vl {

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";
const char kUtf16Bom[] = "\xFF\xFE";

// One physical line of a file: its bytes (line end included) and its text.
struct FileLine {
    std::string bytes;
    std::wstring text;
    bool clean = true;  // the text encodes back to exactly these bytes
    // Set by Replace or on an inserted line; only changed lines are re-encoded by Join.
    bool changed = false;
    // Join skips a removed line entirely, line end included.
    bool removed = false;
};

// A file cut into lines by Split; Join puts the mark and the lines back together in order.
struct SplitFile {
    LyricEncoding encoding = LyricEncoding::kCodePage;
    std::string charset;  // without a mark: the encoding it is read in ("" the code page)
    std::string mark;  // the byte-order mark
    std::vector<FileLine> lines;
};

// Sets clean by encoding the decoded text back and comparing it with the original bytes. Bytes the
// encoding cannot round-trip (for example invalid sequences turned into U+FFFD) mark the line
// unclean, and Join then refuses to rewrite it if it changes.
std::wstring Decode(LyricEncoding encoding, const std::string& charset, const std::string& bytes, bool& clean) {
    switch (encoding) {
    case LyricEncoding::kUtf16Le: return Utf16LeToWide(bytes, &clean);
    case LyricEncoding::kUtf8Bom: {
        std::wstring text = Utf8ToWide(bytes);
        clean = WideToUtf8(text) == bytes;
        return text;
    }
    // kCodePage goes on to the charset decode below.
    case LyricEncoding::kCodePage: break;
    }
    std::wstring text = CharsetToWide(charset, bytes);
    clean = WideToCharset(charset, text) == bytes;
    return text;
}

std::string Encode(LyricEncoding encoding, const std::string& charset, const std::wstring& text) {
    switch (encoding) {
    case LyricEncoding::kUtf16Le: return WideToUtf16Le(text);
    case LyricEncoding::kUtf8Bom: return WideToUtf8(text);
    case LyricEncoding::kCodePage: break;
    }
    return WideToCharset(charset, text);
}

// Each line ends after a '\n' (in UTF-16LE, after a "\n\0" unit), so its bytes include its line
// end, and the lines put together give back every byte after the mark.
SplitFile Split(const std::string& bytes) {
    SplitFile file;
    file.encoding = DetectLyricEncoding(bytes);
    const size_t unit = file.encoding == LyricEncoding::kUtf16Le ? 2 : 1;
    // Starts past the mark: 2 bytes for UTF-16LE, 3 for UTF-8 with its mark, 0 otherwise.
    size_t at = file.encoding == LyricEncoding::kUtf16Le ? 2 : file.encoding == LyricEncoding::kUtf8Bom ? 3 : 0;
    file.mark = bytes.substr(0, at);
    // The charset is detected once for the whole file, so every line is decoded the same way.
    if (file.encoding == LyricEncoding::kCodePage) file.charset = LyricFileCharset(bytes);
    while (at < bytes.size()) {
        size_t end = at;
        // Steps one code unit at a time from an even offset, so in UTF-16LE a '\n' byte at an odd
        // offset is never taken as a line end.
        while (end + unit <= bytes.size()) {
            bool newline = bytes[end] == '\n' && (unit == 1 || bytes[end + 1] == '\0');
            end += unit;
            if (newline) break;
        }
        // For example, in a UTF-16LE file with an odd byte count the inner loop stops one byte
        // short, and the last line is stretched to the end so no byte is lost.
        if (end + unit > bytes.size()) end = bytes.size();  // a stray byte stays with the last line
        FileLine line;
        line.bytes = bytes.substr(at, end - at);
        line.text = Decode(file.encoding, file.charset, line.bytes, line.clean);
        file.lines.push_back(std::move(line));
        at = end;
    }
    return file;
}

// Starts from the mark and appends each kept line: unchanged lines as their original bytes,
// changed ones re-encoded. On failure out is only partly built and must not be written.
bool Join(const SplitFile& file, std::string& out, std::string* error) {
    out = file.mark;
    for (const FileLine& line : file.lines) {
        if (line.removed) continue;
        if (!line.changed) {
            out += line.bytes;
            continue;
        }
        if (!line.clean) {
            if (error) *error = "a line of the file is not valid text in its encoding, so it cannot be rewritten as it was";
            return false;
        }
        out += Encode(file.encoding, file.charset, line.text);
    }
    return true;
}

// Lets tags be matched whatever their case, so [OFFSET:...] is handled like [offset:...].
std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// A time in the form the tag had ("mm:ss.xx", three decimals when it was written with
// milliseconds), without brackets.
std::wstring FormatTagTime(double seconds, const std::wstring& original) {
    // Counts the digits after the first '.' of the original tag. "01:02.345" has three, so 62.3456
    // seconds becomes 01:02.346; "01:02.34" keeps FormatLrcTime's form with its brackets stripped.
    size_t dot = original.find(L'.');
    size_t digits = 0;
    while (dot != std::wstring::npos && dot + 1 + digits < original.size() && std::iswdigit(original[dot + 1 + digits]))
        ++digits;
    std::wstring bracketed = FormatLrcTime(seconds);
    if (digits < 3) return bracketed.substr(1, bracketed.size() - 2);
    // Negative, zero or non-finite times become 00:00.000. Minutes are not wrapped, so 3600
    // seconds gives 60:00.000.
    long long ms = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 1000.0) : 0;
    wchar_t buf[48];
    std::swprintf(buf, 48, L"%02lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
    return buf;
}

// An empty line, or one holding only whitespace and its line end, counts as blank; edits that
// leave such a line delete it.
bool IsBlankLine(const std::wstring& text) { return text.find_first_not_of(L" \t\r\n") == std::wstring::npos; }

// Replaces spans of a line's text, given in ascending order and not overlapping.
struct Replacement {
    size_t start, length;
    std::wstring with;
};
// Applies the spans from last to first, so the start positions of earlier spans stay valid when
// later spans change length.
void Replace(FileLine& line, const std::vector<Replacement>& replacements) {
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it)
        line.text.replace(it->start, it->length, it->with);
    // Marks the line changed even when the new text is the same; ApplyLyricOffset compares the
    // text and clears the flag.
    if (!replacements.empty()) line.changed = true;
}

// Word times ("<mm:ss.xx>") inside a text token, as the model reads them.
void FindWordTimes(const std::wstring& text, size_t from, size_t to, double shift, std::vector<Replacement>& out) {
    // Looks only inside [from, to) of a text token. A tag must start with '<' and a digit, close
    // within the token, hold at most 16 characters and contain ':'.
    for (size_t i = from; i + 1 < to; ++i) {
        if (text[i] != L'<' || !std::iswdigit(text[i + 1])) continue;
        size_t close = text.find(L'>', i + 1);
        if (close == std::wstring::npos || close >= to || close - i - 1 > 16) continue;
        std::wstring inner = text.substr(i + 1, close - i - 1);
        if (inner.find(L':') == std::wstring::npos) continue;
        double t = ParseLyricTime(inner);
        if (t < 0.0 || !std::isfinite(t)) continue;
        // The replacement covers the angle brackets and keeps the tag's number of decimals. i
        // jumps to '>', so the scan resumes after the tag.
        out.push_back({i, close + 1 - i, L"<" + FormatTagTime(t + shift, inner) + L">"});
        i = close;
    }
}

// NAME.bak, NAME.bak1, NAME.bak2: the newest backup first.
std::wstring BackupName(const std::wstring& path, int generation) {
    // Generation 0 gives NAME.bak, and generation 2 gives NAME.bak2.
    return path + L".bak" + (generation > 0 ? std::to_wstring(generation) : std::wstring());
}

// The file a save replaces becomes the newest backup; the older ones move down a place and the
// oldest goes. Bytes the same as the newest backup's add no generation.
bool KeepBackup(const std::wstring& path, const std::string& oldBytes, std::string* error) {
    std::string newest;
    // If the newest backup already holds exactly the old bytes, for example when the same file is
    // saved twice, no generation is added.
    if (ReadFileBytes(BackupName(path, 0), newest, oldBytes.size() + 1) && newest == oldBytes) return true;
    // With kLyricBackups at 3, .bak1 moves to .bak2 (replacing the oldest) and then .bak moves to
    // .bak1. Going oldest first means no backup is overwritten before it has moved.
    for (int generation = kLyricBackups - 1; generation > 0; --generation)
        if (FileExists(BackupName(path, generation - 1))) RenameFile(BackupName(path, generation - 1), BackupName(path, generation));
    if (!WriteFileAtomic(BackupName(path, 0), oldBytes)) {
        if (error) *error = "cannot keep the old file as " + NativePath(BackupName(path, 0)) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// A null oldBytes means no file existed, so no backup is made. The backup is written before the
// new file, so a failed backup leaves the file untouched.
bool SaveWithBackup(const std::wstring& path, const std::string* oldBytes, const std::string& newBytes,
                    std::string* error) {
    if (oldBytes && !KeepBackup(path, *oldBytes, error)) return false;
    if (!WriteFileAtomic(path, newBytes)) {
        if (error) *error = "cannot write " + NativePath(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReadOld(const std::wstring& path, std::string& bytes, std::string* error) {
    // Refuses a path that is not a regular file, such as a folder.
    if (!IsRegularFile(path) || !ReadFileBytes(path, bytes)) {
        if (error) *error = "cannot read " + NativePath(path);
        return false;
    }
    return true;
}

}  // namespace

// Only the marks decide. A string shorter than a mark never matches it, so a 1-byte file is
// kCodePage.
LyricEncoding DetectLyricEncoding(const std::string& bytes) {
    if (bytes.compare(0, 2, kUtf16Bom) == 0) return LyricEncoding::kUtf16Le;
    if (bytes.compare(0, 3, kUtf8Bom) == 0) return LyricEncoding::kUtf8Bom;
    return LyricEncoding::kCodePage;
}

bool SaveLyricText(const std::wstring& path, const std::wstring& text, std::string* error) {
    std::string old;
    const bool exists = IsRegularFile(path) && ReadFileBytes(path, old);
    // A path that exists but cannot be read as a regular file is refused rather than replaced; a
    // missing path is created.
    if (!exists && FileExists(path)) {
        if (error) *error = NativePath(path) + " is not a file that can be replaced";
        return false;
    }
    // A new file starts in the code page; an existing one keeps the encoding its mark shows.
    LyricEncoding encoding = exists ? DetectLyricEncoding(old) : LyricEncoding::kCodePage;
    std::wstring body;
    // CRLF is used when the old file contains any CRLF, and then each '\n' of the text gets a '\r'
    // before it. In UTF-16LE the search looks for the four bytes of "\r\n" as two code units.
    const bool crlf = exists && old.find(encoding == LyricEncoding::kUtf16Le ? std::string("\r\0\n\0", 4) : "\r\n") !=
                                    std::string::npos;
    for (wchar_t c : text) {
        if (c == L'\n' && crlf) body += L'\r';
        body += c;
    }
    std::string bytes;
    if (encoding == LyricEncoding::kCodePage) {
        // In the old file's encoding; what that cannot hold goes out as UTF-8 with its mark.
        const std::string charset = exists ? LyricFileCharset(old) : std::string();
        bool lossless = false;
        // Both the reported loss and a decode back are checked. For example, Chinese text saved
        // into a Windows-1252 file fails the check, and the file becomes UTF-8 with a mark.
        bytes = WideToCharset(charset, body, &lossless);
        if (!lossless || CharsetToWide(charset, bytes) != body) encoding = LyricEncoding::kUtf8Bom;
    }
    if (encoding == LyricEncoding::kUtf8Bom) bytes = kUtf8Bom + WideToUtf8(body);
    if (encoding == LyricEncoding::kUtf16Le) bytes = std::string(kUtf16Bom, 2) + WideToUtf16Le(body);
    // The old bytes, when the file existed, become the backup.
    return SaveWithBackup(path, exists ? &old : nullptr, bytes, error);
}

bool SetLyricOffset(const std::string& oldBytes, int offsetMs, std::string& newBytes, std::string* error) {
    SplitFile file = Split(oldBytes);
    // For example, offsetMs -250 gives the tag [offset:-250].
    const std::wstring tag = L"[offset:" + std::to_wstring(offsetMs) + L"]";
    bool sawTime = false, placed = false;
    for (FileLine& line : file.lines) {
        std::vector<Replacement> edits;
        for (const LrcToken& t : LrcLineTokens(line.text)) {
            if (!t.isTag) continue;
            std::wstring lower = Lower(line.text.substr(t.start, t.length));
            if (IsOffsetTag(lower)) {
                // The first one before any time keeps its place; the others go.
                edits.push_back({t.start - 1, t.length + 2, !placed && !sawTime ? tag : std::wstring()});
                placed = true;
            } else if (ParseLyricTime(lower) != -1.0) {
                sawTime = true;
            }
        }
        Replace(line, edits);
        // A line left blank by removing its offset tag is dropped together with its line end.
        if (line.changed && IsBlankLine(line.text)) line.removed = true;
    }
    // Also adds the tag at the top when the only offset tags came after a time (all removed) or
    // when the line holding the new tag was itself removed.
    if (!placed || std::none_of(file.lines.begin(), file.lines.end(), [&](const FileLine& l) {
            return !l.removed && l.text.find(tag) != std::wstring::npos;
        })) {
        // On a line of its own at the top, ended as the file's first line is.
        FileLine top;
        // The line end is judged from the decoded first line: "[ar:x]\r\n" makes the new line end
        // in "\r\n", and an empty file gets "\n".
        const bool crlf = !file.lines.empty() && file.lines[0].text.size() >= 2 &&
                          file.lines[0].text.compare(file.lines[0].text.size() - 2, 2, L"\r\n") == 0;
        top.text = tag + (crlf ? L"\r\n" : L"\n");
        // An inserted line has no bytes, so changed makes Join encode it; clean stays true.
        top.changed = true;
        file.lines.insert(file.lines.begin(), top);
    }
    return Join(file, newBytes, error);
}

bool ApplyLyricOffset(const std::string& oldBytes, double extraSeconds, std::string& newBytes, std::string* error) {
    SplitFile file = Split(oldBytes);
    // The offset in force carries across lines and changes at each offset tag, so every time tag
    // uses the last offset tag before it.
    double offset = 0.0;
    for (FileLine& line : file.lines) {
        std::vector<Replacement> edits;
        std::vector<LrcToken> textTokens;
        for (const LrcToken& t : LrcLineTokens(line.text)) {
            if (!t.isTag) {
                textTokens.push_back(t);
                continue;
            }
            std::wstring token = line.text.substr(t.start, t.length);
            std::wstring lower = Lower(token);
            if (IsOffsetTag(lower)) {
                offset = ReadOffsetTag(lower);
                edits.push_back({t.start - 1, t.length + 2, std::wstring()});
                continue;
            }
            double time = ParseLyricTime(lower);
            if (time == -1.0 || !std::isfinite(time)) continue;
            // For example, [01:00.00] with no offset tag before it and extraSeconds 1.5 becomes
            // [01:01.50].
            edits.push_back({t.start, t.length, FormatTagTime(time - offset + extraSeconds, token)});
        }
        // Word times take the offset in force at the end of the line, as the model reads them.
        for (const LrcToken& t : textTokens) FindWordTimes(line.text, t.start, t.start + t.length, extraSeconds - offset, edits);
        // Tag edits and word-time edits are collected in two passes, so they are sorted by start
        // to give Replace spans in ascending order.
        std::sort(edits.begin(), edits.end(), [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
        const std::wstring before = line.text;
        Replace(line, edits);
        // A tag rewritten to the same text, as with extraSeconds 0 and no offset, leaves the line
        // unchanged, so its original bytes are kept even when the line is unclean.
        if (line.text == before) line.changed = false;
        if (line.changed && IsBlankLine(line.text)) line.removed = true;
    }
    return Join(file, newBytes, error);
}

bool SaveLyricOffset(const std::wstring& path, int offsetMs, std::string* error) {
    std::string old, bytes;
    // Each step runs only if the one before it succeeded; the old bytes read once serve both for
    // the edit and for the backup.
    return ReadOld(path, old, error) && SetLyricOffset(old, offsetMs, bytes, error) &&
           SaveWithBackup(path, &old, bytes, error);
}

bool ApplyLyricOffsetToTimes(const std::wstring& path, double extraSeconds, std::string* error) {
    std::string old, bytes;
    return ReadOld(path, old, error) && ApplyLyricOffset(old, extraSeconds, bytes, error) &&
           SaveWithBackup(path, &old, bytes, error);
}

}  // namespace vl
