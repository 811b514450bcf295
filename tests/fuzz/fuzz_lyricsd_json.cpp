// The lyrics service's JSON record of a song over a lyric file of arbitrary bytes (the first
// half; the second is the audio file of the same name beside it): with its lyrics and without,
// the record is valid JSON whose texts are those of the song and its lyrics, and a record with
// timed lines has a length.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "fuzz_lyric_pair.h"
#include "lyricsd/catalogue.h"
#include "lyricsd/indexer.h"
#include "lyricsd/lyric_texts.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// A text as the reader gives it back: it keeps NUL (written as \u0000) out, as U+FFFD.
std::string AsRead(const std::wstring& text) {
    std::string out;
    for (char c : vl::WideToUtf8(text)) out += c ? std::string(1, c) : std::string("\xEF\xBF\xBD");
    return out;
}
std::string AsRead(const std::string& utf8) { return AsRead(vl::Utf8ToWide(utf8)); }

// The record parses as an object holding the song's texts, and the lyrics (or null without).
void CheckRecord(const std::string& json, const vl::lyricsd::SongRecord& song, const vl::lyricsd::LyricText* text) {
    vl::JsonValue v;
    Check(vl::ParseJson(json, v) && v.type == vl::JsonValue::kObject);
    auto textOf = [&v](const char* key) {
        const vl::JsonValue* member = v.Find(key);
        Check(member && member->type == vl::JsonValue::kString);
        return member->text;
    };
    Check(textOf("name") == AsRead(song.title) && textOf("trackName") == AsRead(song.title));
    Check(textOf("artistName") == AsRead(song.singer) && textOf("albumName") == AsRead(song.album));
    const vl::JsonValue* duration = v.Find("duration");
    Check(duration && (duration->type == vl::JsonValue::kNumber || duration->type == vl::JsonValue::kNull));
    if (!text) {
        Check(v.IsNullOrMissing("plainLyrics") && v.IsNullOrMissing("syncedLyrics"));
        return;
    }
    // Lyrics that are not there are null; a timed record always has a length.
    for (auto [key, lyrics] : {std::pair{"plainLyrics", &text->plain}, std::pair{"syncedLyrics", &text->synced}})
        Check(lyrics->empty() ? v.IsNullOrMissing(key) : textOf(key) == AsRead(*lyrics));
    Check(text->synced.empty() || duration->type == vl::JsonValue::kNumber);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string lrc = vl::fuzz::WriteLyricPair(data, size);
    if (lrc.empty()) return 0;
    vl::lyricsd::SongRecord song;
    if (!vl::lyricsd::DescribeLyricFile(lrc, song)) return 0;
    CheckRecord(vl::lyricsd::SongJson(song, nullptr), song, nullptr);
    vl::lyricsd::LyricTexts texts;
    std::shared_ptr<const vl::lyricsd::LyricText> text = texts.Get(song);
    if (text) CheckRecord(text->record, song, text.get());
    return 0;
}
