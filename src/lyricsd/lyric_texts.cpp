#include "lyricsd/lyric_texts.h"

#include <sys/stat.h>

#include "lyrics/lyric_charset.h"
#include "lyrics/lyrics_model.h"
#include "lyricsd/indexer.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vl::lyricsd {

namespace {

std::shared_ptr<const LyricText> ReadLyricText(const std::string& path) {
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
size_t Cost(const std::string& path, const LyricText& text) { return text.synced.size() + text.plain.size() + path.size(); }

}  // namespace

std::shared_ptr<const LyricText> LyricTexts::Get(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const int64_t size = static_cast<int64_t>(st.st_size);
    {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = kept_.find(path);
        if (it != kept_.end() && it->second.mtime == mtime && it->second.size == size) {
            uses_.splice(uses_.begin(), uses_, it->second.use);
            return it->second.text;
        }
    }
    std::shared_ptr<const LyricText> text = ReadLyricText(path);
    if (!text) return nullptr;
    const size_t cost = Cost(path, *text);
    if (cost > budget_) return text;
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = kept_.find(path);
    if (it != kept_.end()) {
        bytes_ -= Cost(path, *it->second.text);
        uses_.erase(it->second.use);
        kept_.erase(it);
    }
    uses_.push_front(path);
    kept_[path] = Kept{text, mtime, size, uses_.begin()};
    bytes_ += cost;
    while (bytes_ > budget_ && !uses_.empty()) {
        auto last = kept_.find(uses_.back());
        bytes_ -= Cost(last->first, *last->second.text);
        kept_.erase(last);
        uses_.pop_back();
    }
    return text;
}

}  // namespace vl::lyricsd
