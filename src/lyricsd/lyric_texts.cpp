#include "lyricsd/lyric_texts.h"

#include "lyrics/lrclib_record.h"
#include "lyrics/lyric_charset.h"
#include "lyrics/lyrics_model.h"
#include "lyricsd/indexer.h"
#include "platform/files.h"
#include "platform/json_writer.h"
#include "platform/text.h"

namespace vl::lyricsd {

namespace {

std::shared_ptr<LyricText> ReadLyricText(const std::string& path) {
    std::string bytes;
    if (!ReadFileBytes(WidePath(path), bytes, kMaxIndexedLyricBytes)) return nullptr;
    auto t = std::make_shared<LyricText>();
    t->synced = WideToUtf8(LyricFileText(bytes));
    LyricsModel model;
    model.LoadBytes(bytes);
    for (int i = 0; i < model.GetLineCount(); ++i) {
        if (i) t->plain += '\n';
        std::wstring line = model.GetLine(i).text;
        t->plain += WideToUtf8(line == L" " ? std::wstring() : line);
    }
    return t;
}

// What an entry costs of the budget.
size_t Cost(const LyricText& text, const std::string& path) {
    return text.synced.size() + text.plain.size() + text.record.size() + path.size();
}

}  // namespace

std::string SongJson(const SongRecord& r, const LyricText* text) {
    std::string out = "{\"id\":" + std::to_string(r.id) + ",\"name\":";
    AppendJsonString(out, WideToUtf8(r.title));
    out += "," + LrclibNameFields(r.title, r.singer, r.album, r.duration);
    out += ",\"instrumental\":";
    out += text && text->plain.empty() ? "true" : "false";
    out += ",\"plainLyrics\":";
    if (text) AppendJsonString(out, text->plain);
    else out += "null";
    out += ",\"syncedLyrics\":";
    if (text) AppendJsonString(out, text->synced);
    else out += "null";
    out += '}';
    return out;
}

std::shared_ptr<const LyricText> LyricTexts::Get(const SongRecord& song) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = kept_.find(song.id);
        if (it != kept_.end() && it->second.mtime == song.mtime && it->second.size == song.size &&
            it->second.path == song.path) {
            uses_.splice(uses_.begin(), uses_, it->second.use);
            return it->second.text;
        }
    }
    std::shared_ptr<LyricText> text = ReadLyricText(song.path);
    if (!text) return nullptr;
    text->record = SongJson(song, text.get());
    Kept kept{text, song.path, song.mtime, song.size, {}};
    const size_t cost = Cost(*text, song.path);
    if (cost > budget_) return text;
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = kept_.find(song.id);
    if (it != kept_.end()) {
        bytes_ -= Cost(*it->second.text, it->second.path);
        uses_.erase(it->second.use);
        kept_.erase(it);
    }
    uses_.push_front(song.id);
    kept.use = uses_.begin();
    kept_[song.id] = std::move(kept);
    bytes_ += cost;
    while (bytes_ > budget_ && !uses_.empty()) {
        auto last = kept_.find(uses_.back());
        bytes_ -= Cost(*last->second.text, last->second.path);
        kept_.erase(last);
        uses_.pop_back();
    }
    return text;
}

}  // namespace vl::lyricsd
