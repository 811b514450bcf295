#include "lyrics/lyrics_model.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "lyrics/lyric_charset.h"
#include "lyrics/synced_lyrics.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vl {

namespace {

bool IsDelimiter(wchar_t c) { return c == L'[' || c == L']' || c == L'\r' || c == L'\n'; }
bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The leading decimal number of s (blanks skipped, reading stops at the first character that
// does not belong to the number; 0 when there is none). Independent of the user's locale,
// so "23.45" means the same everywhere.
double ReadDecimal(const wchar_t* s) {
    while (*s && IsBlank(*s)) ++s;
    std::string number;
    if (*s == L'+' || *s == L'-') number += static_cast<char>(*s++);
    size_t digits = 0;
    for (; IsDigit(*s); ++s, ++digits) number += static_cast<char>(*s);
    if (*s == L'.') {
        number += '.';
        for (++s; IsDigit(*s); ++s, ++digits) number += static_cast<char>(*s);
    }
    if (digits == 0) return 0.0;
    if (*s == L'e' || *s == L'E') {
        const wchar_t* e = s + 1;
        if (*e == L'+' || *e == L'-') ++e;
        if (IsDigit(*e)) {
            number += 'e';
            for (++s; *s == L'+' || *s == L'-' || IsDigit(*s); ++s) number += static_cast<char>(*s);
        }
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(number.c_str(), nullptr, cLocale);
}

// A NUL ends the text of a line, as in the C strings the format was made for.
std::wstring& CutAtNul(std::wstring& s) {
    size_t nul = s.find(L'\0');
    if (nul != std::wstring::npos) s.resize(nul);
    return s;
}

}  // namespace

double ParseLyricTime(const std::wstring& tag) {
    std::wstring buf = tag.substr(0, kTimeTagChars);
    CutAtNul(buf);
    size_t i = 0;
    while (i < buf.size() && (IsDigit(buf[i]) || buf[i] == L'.')) ++i;
    if (i == buf.size()) return 0.0;  // digits and dots only: a tag at 0 s
    if (buf[i] != L':') return -1.0;
    double base = ReadDecimal(buf.substr(0, i).c_str()) * 60.0;
    if (i + 1 >= buf.size()) return base;
    // "mm:ss:xx", written by some tools: a colon before the hundredths.
    size_t seconds = i + 1, colon = seconds;
    while (colon < buf.size() && IsDigit(buf[colon])) ++colon;
    if (colon > seconds && colon + 1 < buf.size() && buf[colon] == L':' && IsDigit(buf[colon + 1]))
        buf[colon] = L'.';
    return base + ReadDecimal(buf.c_str() + seconds);
}

LyricsModel::LyricsModel() = default;

LyricsModel::~LyricsModel() { Clear(); }

void LyricsModel::Clear() {
    tags.clear();
    lines.clear();
    idTags.clear();
    offset = 0.0;
    shifted = 0.0;
    loaded = 0;
    unsynced = 0;
    currentTag = -1;
    lastLineTimes.clear();
    window.fill(VisibleLine{});
}

std::wstring LyricsModel::LyricFileName(const std::wstring& musicPath) {
    size_t slash = musicPath.find_last_of(L'/');
    size_t dot = musicPath.find_last_of(L'.');
    // Only a dot in the file name starts an extension, not one in a folder name.
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        return musicPath.substr(0, dot) + L".lrc";
    return musicPath + L".lrc";
}

bool LyricsModel::Load(const std::wstring& musicPath) {
    std::string bytes;
    if (!ReadFileBytes(LyricFileName(musicPath), bytes, kMaxLyricFileBytes)) {
        Clear();
        tags.push_back(LyricTag{0, kLyricEndTime});
        return false;
    }
    LoadBytes(bytes);
    return true;
}

void LyricsModel::LoadBytes(const std::string& bytes) {
    // A byte-order mark, else UTF-8 or the encoding the bytes show, else the code page.
    if (bytes.size() <= kMaxLyricFileBytes) return LoadRead(bytes, ReadLyricFile(bytes));
    const std::string head = bytes.substr(0, kMaxLyricFileBytes);
    LoadRead(head, ReadLyricFile(head));
}

void LyricsModel::LoadRead(const std::string& bytes, const LyricFileReading& reading) {
    // Past the limit the reading is of more than LoadBytes reads.
    if (bytes.size() > kMaxLyricFileBytes) return LoadBytes(bytes);
    Clear();
    if (reading.inCodePage) LoadCodePage(bytes);
    else LoadWide(reading.text);
}

// The code page (set, or nothing could be told): pieces of bytes, converted a batch at a time
// (NUL-separated) rather than one conversion per line.
void LyricsModel::LoadCodePage(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = std::min(bytes.size(), kMaxLyricFileBytes);
    std::vector<std::string> batch;
    std::string joined;
    auto flush = [&]() {
        if (batch.empty()) return;
        std::wstring wide = AnsiToWide(joined);
        std::vector<std::wstring> converted;
        for (size_t start = 0;;) {
            size_t nul = wide.find(L'\0', start);
            converted.push_back(wide.substr(start, nul == std::wstring::npos ? std::wstring::npos : nul - start));
            if (nul == std::wstring::npos) break;
            start = nul + 1;
        }
        if (converted.size() == batch.size()) {
            for (const auto& piece : converted) HandleLine(piece);
        } else {
            // A code page that does not keep NUL bytes apart: convert piece by piece.
            for (const auto& piece : batch) HandleLine(AnsiToWide(piece));
        }
        batch.clear();
        joined.clear();
    };
    for (size_t i = 0; i < size;) {
        size_t end = i;
        while (end < size && end - i < kLyricPieceChars) {
            if (b[end++] == '\n') break;
        }
        std::string piece(bytes.data() + i, end - i);
        size_t nul = piece.find('\0');
        if (nul != std::string::npos) piece.resize(nul);
        if (!batch.empty()) joined.push_back('\0');
        joined += piece;
        batch.push_back(std::move(piece));
        if (joined.size() >= 65536) flush();
        i = end;
    }
    flush();
    FinishLoad();
}

void LyricsModel::LoadText(const std::wstring& text) {
    Clear();
    LoadWide(text);
}

void LyricsModel::LoadWide(const std::wstring& text) {
    const size_t size = std::min(text.size(), kMaxLyricFileBytes);
    std::wstring piece;
    for (size_t i = 0; i < size; ++i) {
        piece.push_back(text[i]);
        if (text[i] == L'\n' || piece.size() == kLyricPieceChars) {
            HandleLine(CutAtNul(piece));
            piece.clear();
        }
    }
    if (!piece.empty()) HandleLine(CutAtNul(piece));
    FinishLoad();
}

void LyricsModel::LoadTimedLines(const std::vector<TimedLine>& timed) {
    Clear();
    for (const TimedLine& t : timed) {
        if (!std::isfinite(t.time) || t.time >= kLyricEndTime || tags.size() >= kMaxLyricTags) continue;
        auto line = std::make_unique<LyricLine>();
        line->text = t.text.empty() ? std::wstring(L" ") : t.text.substr(0, kLyricPieceChars);
        for (const LyricWord& w : t.words)
            if (w.start + w.length <= line->text.size()) line->words.push_back(w);
        tags.push_back(LyricTag{static_cast<int32_t>(lines.size()), t.time});
        lines.push_back(std::move(line));
    }
    FinishLoad();
}

void LyricsModel::LoadUnsynced(const std::wstring& text) {
    Clear();
    const size_t size = std::min(text.size(), kMaxLyricFileBytes);
    for (size_t start = 0; start < size && lines.size() < kMaxLyricTags;) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos || end > size) end = size;
        std::wstring piece = text.substr(start, std::min(end - start, kLyricPieceChars));
        start = end + 1;
        CutAtNul(piece);
        while (!piece.empty() && IsBlank(piece.back())) piece.pop_back();
        if (piece.empty()) continue;
        auto line = std::make_unique<LyricLine>();
        line->text = ParseWordTimes(piece, nullptr);
        if (line->text.empty()) line->text = L" ";
        lines.push_back(std::move(line));
    }
    FinishLoad();
    unsynced = 1;
}

std::vector<LrcToken> LrcLineTokens(const std::wstring& piece) {
    // Tokens split at the delimiters; the delimiter that ends a token is overwritten in the
    // working copy, so a '[' that closed the previous token does not open a tag.
    std::vector<LrcToken> tokens;
    std::wstring work = piece;
    const size_t n = work.size();
    size_t pos = 0;
    for (;;) {
        while (pos < n && IsDelimiter(work[pos])) ++pos;
        if (pos >= n) break;
        const size_t start = pos;
        while (pos < n && !IsDelimiter(work[pos])) ++pos;
        const size_t end = pos;
        const bool isTag = start > 0 && work[start - 1] == L'[' && end < n && piece[end] == L']';
        if (end < n) {
            work[end] = L'\0';
            pos = end + 1;
        }
        tokens.push_back(LrcToken{start, end - start, isTag});
    }
    return tokens;
}

bool IsOffsetTag(const std::wstring& lowerTag) { return lowerTag.find(L"offset:") != std::wstring::npos; }

double ReadOffsetTag(const std::wstring& lowerTag) { return ReadDecimal(lowerTag.c_str() + 7) * 0.001; }

namespace {

// "tr:" in any case, the bracket some sites write a line's translation in.
bool IsTranslationTag(const std::wstring& token) {
    return token.size() > 3 && (token[0] == L't' || token[0] == L'T') && (token[1] == L'r' || token[1] == L'R') &&
           token[2] == L':';
}

bool IsAllBlank(const std::wstring& s) { return s.find_first_not_of(L" \t\u3000") == std::wstring::npos; }

// "Hello {Hallo}": a translation in braces after a blank at the end of the text. Braces glued
// to a word ("歌{うた}") are a reading, not a translation, and stay text.
bool SplitBraces(std::wstring& text, std::wstring& second) {
    size_t end = text.find_last_not_of(L" \t\r\n");
    if (end == std::wstring::npos || text[end] != L'}') return false;
    size_t open = text.rfind(L'{', end);
    if (open == std::wstring::npos || open == 0 || !IsBlank(text[open - 1]) || open + 1 == end) return false;
    std::wstring inner = text.substr(open + 1, end - open - 1);
    std::wstring before = text.substr(0, open);
    while (!before.empty() && IsBlank(before.back())) before.pop_back();
    if (inner.find_first_of(L"{}") != std::wstring::npos || IsAllBlank(inner) || IsAllBlank(before)) return false;
    text = before;
    second = inner;
    return true;
}

}  // namespace

LrcLine ReadLrcLine(const std::wstring& piece, double& offset, size_t maxTimes) {
    LrcLine read;
    std::wstring text;
    std::optional<std::wstring> translation;  // a [tr:...] of the line
    for (const LrcToken& span : LrcLineTokens(piece)) {
        std::wstring token = piece.substr(span.start, span.length);
        const size_t tokenEnd = span.start + span.length;
        const bool inBrackets =
            span.start > 0 && piece[span.start - 1] == L'[' && tokenEnd < piece.size() && piece[tokenEnd] == L']';
        if (inBrackets && IsTranslationTag(token) && !translation) {
            translation = token.substr(3);
            continue;
        }
        if (!span.isTag) {
            // A time in brackets after text, "[00:05.00] hello [00:06.00] world" as several
            // players write it, is a word time, as "<00:06.00>" is.
            const size_t end = span.start + span.length;
            const bool bracketed =
                span.start > 0 && piece[span.start - 1] == L'[' && end < piece.size() && piece[end] == L']';
            if (bracketed && !read.times.empty() && !token.empty() && IsDigit(token[0]) &&
                token.find(L':') != std::wstring::npos && ParseLyricTime(token) >= 0.0 &&
                text.find_first_not_of(L" \t") != std::wstring::npos)
                text += L"<" + token + L">";
            else
                text += token;
            continue;
        }
        read.tags.push_back(token);
        for (auto& c : token) c = static_cast<wchar_t>(std::towlower(c));
        if (IsOffsetTag(token)) {
            offset = ReadOffsetTag(token);
            continue;
        }
        double t = ParseLyricTime(token);
        if (t == -1.0) continue;
        read.tags.pop_back();
        double time = t - offset;
        if (!std::isfinite(time) || time >= kLyricEndTime || read.times.size() >= maxTimes) continue;
        read.times.push_back(time);
    }

    if (translation && read.times.empty()) read.tags.push_back(L"tr:" + *translation);  // no lyric line to belong to

    LyricLine& line = read.line;
    // The text splits at grave accents: first piece = text, second = second-language text.
    size_t first = text.find_first_not_of(L'`');
    if (first == std::wstring::npos) {
        line.text = L" ";  // only tags (or only grave accents): the display needs some text
    } else {
        size_t firstEnd = text.find(L'`', first);
        line.text = text.substr(first, firstEnd == std::wstring::npos ? std::wstring::npos : firstEnd - first);
        if (firstEnd != std::wstring::npos) {
            size_t second = text.find_first_not_of(L'`', firstEnd);
            if (second != std::wstring::npos) {
                size_t secondEnd = text.find(L'`', second);
                line.secondText =
                    text.substr(second, secondEnd == std::wstring::npos ? std::wstring::npos : secondEnd - second);
            }
        }
    }
    if (!line.secondText && translation && !IsAllBlank(*translation) && !read.times.empty()) {
        line.secondText = *translation;
        line.secondForm = SecondForm::kTrTag;
    } else if (!line.secondText && !read.times.empty()) {
        if (std::wstring second; SplitBraces(line.text, second)) {
            line.secondText = second;
            line.secondForm = SecondForm::kBraces;
        }
    }
    // Word times are kept apart from the text; in the second text they are only dropped.
    line.text = ParseWordTimes(line.text, &line.words);
    if (line.text.empty()) line.text = L" ";
    for (auto& word : line.words) word.time -= offset;
    if (line.secondText) line.secondText = ParseWordTimes(*line.secondText, nullptr);
    return read;
}

bool JoinTranslation(const std::vector<double>& beforeTimes, LyricLine& before, const LrcLine& next) {
    if (beforeTimes.empty() || next.times != beforeTimes || before.secondText || next.line.secondText) return false;
    if (IsAllBlank(next.line.text) || next.line.text == before.text) return false;
    before.secondText = next.line.text;
    before.secondForm = SecondForm::kSameTime;
    return true;
}

void LyricsModel::HandleLine(const std::wstring& piece) {
    if (piece.empty()) return;
    LrcLine read = ReadLrcLine(piece, offset, kMaxLyricTags - std::min(tags.size(), kMaxLyricTags));
    for (const std::wstring& tag : read.tags) KeepIdTag(tag);
    if (!lines.empty() && JoinTranslation(lastLineTimes, *lines.back(), read)) {
        lastLineTimes.clear();
        return;
    }
    lastLineTimes = read.times;
    if (read.times.empty()) return;
    for (double time : read.times) tags.push_back(LyricTag{static_cast<int32_t>(lines.size()), time});
    lines.push_back(std::make_unique<LyricLine>(std::move(read.line)));
}

void LyricsModel::KeepIdTag(const std::wstring& token) {
    size_t colon = token.find(L':');
    if (colon == std::wstring::npos || colon == 0 || colon > 16 || idTags.size() >= 32) return;
    std::wstring key = token.substr(0, colon);
    for (auto& c : key) {
        if (c > 0x7F || !std::iswalpha(c)) return;  // a time ("01:23") or not a name
        c = static_cast<wchar_t>(std::towlower(c));
    }
    if (idTags.count(key)) return;
    size_t start = token.find_first_not_of(L" \t", colon + 1);
    size_t end = token.find_last_not_of(L" \t");
    idTags[key] = start == std::wstring::npos ? std::wstring() : token.substr(start, end - start + 1);
}

std::wstring LyricsModel::GetIdTag(const std::wstring& key) const {
    auto it = idTags.find(key);
    return it == idTags.end() ? std::wstring() : it->second;
}

void LyricsModel::FinishLoad() {
    // Tags were collected in file order: a stable sort keeps equal times in that order.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const LyricTag& a, const LyricTag& b) { return a.time < b.time; });
    tags.push_back(LyricTag{0, kLyricEndTime});
    loaded = 1;
}

bool LyricsModel::Locate(double p, bool incremental, bool wholeWindow) {
    if (!loaded || tags.empty()) return false;
    auto later = [](double position, const LyricTag& tag) { return position < tag.time; };
    if (!incremental) {
        // The first tag never ends the search, so before the first tag its line is current.
        auto next = std::upper_bound(tags.begin() + 1, tags.end(), p, later);
        if (next == tags.end()) return false;
        FillWindow(static_cast<size_t>(next - tags.begin()) - 1, wholeWindow);
        return true;
    }
    auto next = std::upper_bound(tags.begin(), tags.end(), p, later);
    if (next == tags.end()) return false;
    if (next == tags.begin()) return true;
    FillWindow(static_cast<size_t>(next - tags.begin()) - 1, wholeWindow);
    return true;
}

int LyricsModel::NextTagAfter(double p) const {
    if (!loaded || tags.empty()) return -1;
    auto next = std::upper_bound(tags.begin(), tags.end() - 1, p,
                                 [](double position, const LyricTag& tag) { return position < tag.time; });
    return next == tags.end() - 1 ? -1 : static_cast<int>(next - tags.begin());
}

void LyricsModel::FillWindow(size_t current, bool wholeWindow) {
    currentTag = static_cast<int>(current);
    auto slot = [this](size_t i) {
        return VisibleLine{lines[static_cast<size_t>(tags[i].lineIndex)].get(), tags[i].time};
    };
    if (!wholeWindow) {
        window[kLyricCurrentSlot] = slot(current);
        return;
    }
    window.fill(VisibleLine{});
    window[kLyricCurrentSlot] = slot(current);
    const size_t marker = tags.size() - 1;
    for (size_t k = 1; k <= kLyricCurrentSlot; ++k) {
        if (current >= k) window[kLyricCurrentSlot - k] = slot(current - k);
        if (current + k < marker) window[kLyricCurrentSlot + k] = slot(current + k);
    }
}

void LyricsModel::ShiftTimes(double delta) {
    shifted += delta;
    for (auto& tag : tags) tag.time += delta;
    for (auto& line : lines)
        for (auto& word : line->words) word.time += delta;
}

const VisibleLine& LyricsModel::GetVisibleLine(int slot) const {
    static const VisibleLine kEmpty{};
    if (slot < 0 || slot >= kLyricWindowSlots) return kEmpty;
    return window[static_cast<size_t>(slot)];
}

}  // namespace vl
