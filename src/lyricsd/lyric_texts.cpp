/*
 * Turns a lyric file's bytes into the texts the answers carry, and keeps them in a bounded cache.
 * LyricTextOf decodes the bytes and sorts each line into timed lines, with times shifted by the
 * file's offset, or untimed lyric lines. It takes the plain text from the parsed model when the
 * file has times. SongJson builds a song's record around those texts. LyricTexts::Get looks a song
 * up by id under a lock, reads and parses outside the lock on a miss, and keeps the result in a
 * least-recently-used list whose summed costs stay within the budget.
 */
#include "lyricsd/lyric_texts.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "lyrics/lrclib_record.h"
#include "lyrics/lyric_charset.h"
#include "lyrics/lyrics_model.h"
#include "lyricsd/indexer.h"
#include "platform/files.h"
#include "platform/json_writer.h"
#include "platform/text.h"

namespace vl::lyricsd {

namespace {

std::wstring Trimmed(const std::wstring& s) {
    size_t a = s.find_first_not_of(L" \t");
    if (a == std::wstring::npos) return std::wstring();
    return s.substr(a, s.find_last_not_of(L" \t") - a + 1);
}

// The file's lines one by one, without their line ends.
template <typename Take>
void ForEachLine(const std::wstring& text, Take take) {
    // A final line without a line end is still taken, and a text ending in a line end yields no
    // empty line after it. Lines ending in CR LF lose the CR.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        take(line);
        start = end + 1;
    }
}

bool IsTimeTag(const std::wstring& token) { return ParseLyricTime(token) >= 0.0; }

std::wstring FormatTime(double seconds) {
    // Rounded to hundredths and clamped at zero: 83.456 s gives 8346 hundredths and "01:23.46".
    // Minutes past 99 print with more digits.
    const long hundredths = std::lround(std::max(0.0, seconds) * 100.0);
    wchar_t buf[40];
    std::swprintf(buf, 40, L"%02ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return buf;
}

// The line with every time in it ("[mm:ss.xx]" and the word times "<mm:ss.xx>") moved by
// -offset, as the lines are shown.
std::wstring ShiftedLine(const std::wstring& line, double offset) {
    std::wstring out;
    for (size_t at = 0; at < line.size();) {
        const wchar_t open = line[at];
        const wchar_t close = open == L'[' ? L']' : open == L'<' ? L'>' : 0;
        // Only a bracket followed by a digit is looked at, so tags such as "[ar:" are copied as
        // they are.
        const size_t end = close && at + 1 < line.size() && std::iswdigit(line[at + 1]) ? line.find(close, at) : std::wstring::npos;
        if (end != std::wstring::npos) {
            const std::wstring inner = line.substr(at + 1, end - at - 1);
            if (IsTimeTag(inner)) {
                // With offset 0.5, "[00:12.00]" becomes "[00:11.50]". A time moved below zero
                // becomes 00:00.00.
                out += open + FormatTime(ParseLyricTime(inner) - offset) + close;
                at = end + 1;
                continue;
            }
        }
        out += open;
        ++at;
    }
    return out;
}

}  // namespace

LyricText LyricTextOf(const std::string& bytes) {
    LyricText t;
    const LyricFileReading reading = ReadLyricFile(bytes);
    const std::wstring& text = reading.text;
    LyricsModel model;
    model.LoadRead(bytes, reading);
    const double offset = model.GetOffset();
    std::wstring synced, plain;
    // Lines without times keep their order and the blank lines between verses; lines of tags
    // only ([ar:], [offset:]) are not lyrics.
    std::wstring untimed;
    ForEachLine(text, [&](const std::wstring& line) {
        bool timed = false, tagsOnly = true;
        std::wstring words;
        // A line is timed when any of its tags is a time. It is tags only when its text outside
        // the tags is blank.
        for (const LrcToken& span : LrcLineTokens(line)) {
            const std::wstring token = line.substr(span.start, span.length);
            if (span.isTag) {
                timed = timed || IsTimeTag(token);
            } else {
                words += token;
                tagsOnly = tagsOnly && Trimmed(token).empty();
            }
        }
        if (timed) {
            synced += (offset == 0.0 ? line : ShiftedLine(line, offset)) + L"\n";
        } else if (!(tagsOnly && line.find(L'[') != std::wstring::npos)) {
            // Words from the first backtick on are cut off before trimming.
            untimed += Trimmed(words.substr(0, words.find(L'`'))) + L"\n";
        }
    });
    // More than one tag in the model means the file has times. plain then comes from the model's
    // lines, with a line holding a single space printed as empty, and lastTime from its tag at
    // index count minus two.
    if (model.GetTagCount() > 1) {
        t.lastTime = std::max(0.0, model.GetTag(model.GetTagCount() - 2).time);
        for (int i = 0; i < model.GetLineCount(); ++i) {
            if (i) plain += L'\n';
            const std::wstring& line = model.GetLine(i).text;
            plain += line == L" " ? std::wstring() : line;
        }
    } else {
        // Without times no synced text is given. plain is the untimed lines with blank lines
        // trimmed at both ends: "\n\nla\n\n" gives "la".
        synced.clear();
        plain = untimed;
        const size_t first = plain.find_first_not_of(L'\n'), last = plain.find_last_not_of(L'\n');
        plain = first == std::wstring::npos ? std::wstring() : plain.substr(first, last - first + 1);
    }
    const bool words = plain.find_first_not_of(L" \t\n") != std::wstring::npos;
    // A file with nothing but spaces, tabs and line ends has neither text and counts as
    // instrumental.
    if (!words) {
        synced.clear();
        plain.clear();
    }
    std::wstring mark = Trimmed(model.GetIdTag(L"au"));
    // Compared in lower case, so [au: Instrumental] counts too.
    for (wchar_t& c : mark) c = static_cast<wchar_t>(std::towlower(c));
    t.instrumental = !words || mark == L"instrumental";
    t.synced = WideToUtf8(synced);
    t.plain = WideToUtf8(plain);
    return t;
}

namespace {

std::shared_ptr<LyricText> ReadLyricText(const std::string& path) {
    std::string bytes;
    if (!ReadFileBytes(WidePath(path), bytes, kMaxIndexedLyricBytes)) return nullptr;
    return std::make_shared<LyricText>(LyricTextOf(bytes));
}

// What an entry costs of the budget.
size_t Cost(const LyricText& text, const std::string& path) {
    // The byte sizes of the three strings plus the path: 2000 + 1500 + 4000 + 40 costs 7540 of the
    // budget.
    return text.synced.size() + text.plain.size() + text.record.size() + path.size();
}

}  // namespace

std::string SongJson(const SongRecord& r, const LyricText* text) {
    std::string out = "{\"id\":" + std::to_string(r.id) + ",\"name\":";
    AppendJsonString(out, WideToUtf8(r.title));
    // Clients of the format take no record without a length.
    const double duration = r.duration >= 0 || !text ? r.duration : text->lastTime;
    out += "," + LrclibNameFields(r.title, r.singer, r.album, duration);
    out += ",\"instrumental\":";
    out += text && text->instrumental ? "true" : "false";
    out += ",\"plainLyrics\":";
    if (text && !text->plain.empty()) AppendJsonString(out, text->plain);
    else out += "null";
    out += ",\"syncedLyrics\":";
    if (text && !text->synced.empty()) AppendJsonString(out, text->synced);
    else out += "null";
    out += '}';
    return out;
}

std::shared_ptr<const LyricText> LyricTexts::Get(const SongRecord& song) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = kept_.find(song.id);
        // A hit needs the same path, time and size as the record, so a changed file misses and is
        // read again. A hit moves to the front of the use list.
        if (it != kept_.end() && it->second.mtime == song.mtime && it->second.size == song.size &&
            it->second.path == song.path) {
            uses_.splice(uses_.begin(), uses_, it->second.use);
            return it->second.text;
        }
    }
    // Read and parsed outside the lock, so other songs are served meanwhile. Two threads missing
    // the same song both read it, and the later one's entry replaces the earlier.
    std::shared_ptr<LyricText> text = ReadLyricText(song.path);
    if (!text) return nullptr;
    text->record = SongJson(song, text.get());
    Kept kept{text, song.path, song.mtime, song.size, {}};
    const size_t cost = Cost(*text, song.path);
    // An entry larger than the whole budget is returned uncached, so it can never evict
    // everything.
    if (cost > budget_) return text;
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = kept_.find(song.id);
    // An older entry for this id, such as one for a stale file, gives back its cost before the new
    // one is added.
    if (it != kept_.end()) {
        bytes_ -= Cost(*it->second.text, it->second.path);
        uses_.erase(it->second.use);
        kept_.erase(it);
    }
    uses_.push_front(song.id);
    kept.use = uses_.begin();
    kept_[song.id] = std::move(kept);
    bytes_ += cost;
    // The least recently used go first, from the back. Since cost is within the budget, the new
    // entry at the front is never evicted.
    while (bytes_ > budget_ && !uses_.empty()) {
        auto last = kept_.find(uses_.back());
        bytes_ -= Cost(*last->second.text, last->second.path);
        kept_.erase(last);
        uses_.pop_back();
    }
    return text;
}

}  // namespace vl::lyricsd
