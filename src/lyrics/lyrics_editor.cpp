#include "lyrics/lyrics_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "lyrics/lyric_words.h"
#include "lyrics/lyrics_model.h"

namespace vl {

namespace {

// The identification tags an editor keeps, in the order they are written.
const wchar_t* const kIdTagOrder[] = {L"ar", L"ti", L"al", L"length", L"by"};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\u3000'; }
// Scripts written without blanks between words: each character is sung as a word of its own.
bool IsIdeograph(wchar_t c) { return c >= 0x2E80 && c != L'\u3000'; }

// First piece = text, second = the second-language text, as the model splits a line.
void SplitSecondText(const std::wstring& text, EditorLine& line) {
    size_t first = text.find_first_not_of(L'`');
    if (first == std::wstring::npos) return;
    size_t firstEnd = text.find(L'`', first);
    line.text = ParseWordTimes(text.substr(first, firstEnd == std::wstring::npos ? std::wstring::npos : firstEnd - first),
                               nullptr);
    if (firstEnd == std::wstring::npos) return;
    size_t second = text.find_first_not_of(L'`', firstEnd);
    if (second == std::wstring::npos) return;
    size_t secondEnd = text.find(L'`', second);
    line.secondText = text.substr(second, secondEnd == std::wstring::npos ? std::wstring::npos : secondEnd - second);
}

// A line of pasted text that is only identification tags ("[ar:Singer]").
bool IsTagOnlyLine(const std::wstring& line) {
    return line.size() > 2 && line.front() == L'[' && line.back() == L']' && line.find(L':') != std::wstring::npos;
}

}  // namespace

std::wstring FormatLrcTime(double seconds, wchar_t open, wchar_t close) {
    long long cs = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 100.0) : 0;
    wchar_t buf[48];
    std::swprintf(buf, 48, L"%lc%02lld:%02lld.%02lld%lc", open, cs / 6000, cs / 100 % 60, cs % 100, close);
    return buf;
}

void LyricsEditor::LoadModel(const LyricsModel& model) {
    lines_.clear();
    undo_.clear();
    idTags_.clear();
    highlight_ = wordCursor_ = 0;
    modified_ = false;
    for (const wchar_t* key : kIdTagOrder) {
        std::wstring value = model.GetIdTag(key);
        if (!value.empty()) idTags_[key] = value;
    }
    auto fromModelLine = [](const LyricLine& source, double time) {
        EditorLine line;
        line.time = time;
        line.text = source.text == L" " ? std::wstring() : source.text;
        line.secondText = source.secondText;
        size_t at = 0;
        for (const LyricWord& w : source.words) {
            if (w.start > at) line.words.push_back({line.text.substr(at, w.start - at), kUnstamped});
            line.words.push_back({line.text.substr(w.start, w.length), w.time});
            at = w.start + w.length;
        }
        if (!line.words.empty() && at < line.text.size()) line.words.back().text += line.text.substr(at);
        return line;
    };
    if (model.IsUnsynced()) {
        for (int i = 0; i < model.GetLineCount(); ++i) lines_.push_back(fromModelLine(model.GetLine(i), kUnstamped));
        return;
    }
    for (int i = 0; i + 1 < model.GetTagCount(); ++i) {
        const LyricTag& tag = model.GetTag(i);
        lines_.push_back(fromModelLine(model.GetLine(tag.lineIndex), std::max(0.0, tag.time)));
    }
}

void LyricsEditor::LoadText(const std::wstring& text) {
    LyricsModel timed;
    timed.LoadText(text);
    if (timed.GetTagCount() > 1) {
        LoadModel(timed);
        modified_ = true;
        return;
    }
    LoadModel(timed);  // the identification tags
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring piece = text.substr(start, std::min(end - start, kLyricPieceChars));
        start = end + 1;
        while (!piece.empty() && (IsBlank(piece.back()) || piece.back() == L'\r')) piece.pop_back();
        if (piece.empty() || IsTagOnlyLine(piece)) continue;
        EditorLine line;
        SplitSecondText(piece, line);
        if (!line.text.empty() || line.secondText) lines_.push_back(std::move(line));
    }
    modified_ = true;
}

void LyricsEditor::SetHighlight(int index) {
    if (lines_.empty()) return;
    int clamped = std::clamp(index, 0, LineCount() - 1);
    if (clamped != highlight_) wordCursor_ = 0;
    highlight_ = clamped;
}

void LyricsEditor::SetWordMode(bool on) {
    wordMode_ = on;
    wordCursor_ = 0;
}

void LyricsEditor::SplitWords(EditorLine& line) const {
    line.words.clear();
    const std::wstring& t = line.text;
    for (size_t i = 0; i < t.size(); ++i) {
        bool starts = line.words.empty() ||
                      (!IsBlank(t[i]) && (IsBlank(t[i - 1]) || IsIdeograph(t[i]) || IsIdeograph(t[i - 1])));
        if (starts) line.words.push_back({std::wstring(), kUnstamped});
        line.words.back().text += t[i];
    }
}

bool LyricsEditor::Stamp(double position) {
    if (highlight_ < 0 || highlight_ >= LineCount()) return false;
    position = std::max(0.0, position);
    EditorLine& line = lines_[static_cast<size_t>(highlight_)];
    if (wordMode_ && line.words.empty()) SplitWords(line);
    if (!wordMode_ || line.words.empty()) {
        undo_.push_back({highlight_, -1, line.time, 0.0, wordCursor_});
        line.time = position;
        ++highlight_;
        wordCursor_ = 0;
        modified_ = true;
        return true;
    }
    wordCursor_ = std::min(wordCursor_, static_cast<int>(line.words.size()) - 1);
    EditorWord& word = line.words[static_cast<size_t>(wordCursor_)];
    undo_.push_back({highlight_, wordCursor_, line.time, word.time, wordCursor_});
    word.time = position;
    // The line begins with its first word.
    if (wordCursor_ == 0) line.time = position;
    if (++wordCursor_ >= static_cast<int>(line.words.size())) {
        ++highlight_;
        wordCursor_ = 0;
    }
    modified_ = true;
    return true;
}

bool LyricsEditor::Undo() {
    if (undo_.empty()) return false;
    UndoStep step = undo_.back();
    undo_.pop_back();
    if (step.line >= LineCount()) return false;
    EditorLine& line = lines_[static_cast<size_t>(step.line)];
    line.time = step.oldLineTime;
    if (step.word >= 0 && step.word < static_cast<int>(line.words.size()))
        line.words[static_cast<size_t>(step.word)].time = step.oldWordTime;
    highlight_ = step.line;
    wordCursor_ = step.oldCursor;
    modified_ = true;
    return true;
}

bool LyricsEditor::NudgeLine(double delta) {
    if (highlight_ < 0 || highlight_ >= LineCount()) return false;
    EditorLine& line = lines_[static_cast<size_t>(highlight_)];
    if (!line.Stamped()) return false;
    line.time = std::max(0.0, line.time + delta);
    for (EditorWord& w : line.words)
        if (w.time >= 0.0) w.time = std::max(0.0, w.time + delta);
    modified_ = true;
    return true;
}

void LyricsEditor::ShiftAll(double delta) {
    for (EditorLine& line : lines_) {
        if (line.Stamped()) line.time = std::max(0.0, line.time + delta);
        for (EditorWord& w : line.words)
            if (w.time >= 0.0) w.time = std::max(0.0, w.time + delta);
    }
    modified_ = true;
}

bool LyricsEditor::AnyStamped() const {
    return std::any_of(lines_.begin(), lines_.end(), [](const EditorLine& l) { return l.Stamped(); });
}

std::wstring LyricsEditor::IdTag(const std::wstring& key) const {
    auto it = idTags_.find(key);
    return it == idTags_.end() ? std::wstring() : it->second;
}

void LyricsEditor::SetIdTag(const std::wstring& key, const std::wstring& value) {
    std::wstring clean;
    for (wchar_t c : value)
        if (c != L'[' && c != L']' && c != L'\r' && c != L'\n') clean += c;
    if (clean.empty()) idTags_.erase(key);
    else idTags_[key] = clean;
    modified_ = true;
}

std::wstring LyricsEditor::ToLrc(const wchar_t* lineEnd) const {
    std::wstring out;
    for (const wchar_t* key : kIdTagOrder) {
        auto it = idTags_.find(key);
        if (it != idTags_.end()) out += L"[" + it->first + L":" + it->second + L"]" + lineEnd;
    }
    // A line without a time keeps its place after the line it followed.
    std::vector<double> keys(lines_.size());
    double last = -1.0;
    for (size_t i = 0; i < lines_.size(); ++i) keys[i] = last = lines_[i].Stamped() ? lines_[i].time : last;
    std::vector<size_t> order(lines_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    for (size_t i : order) {
        const EditorLine& line = lines_[i];
        std::wstring text;
        bool timedWords = std::any_of(line.words.begin(), line.words.end(), [](const EditorWord& w) { return w.time >= 0; });
        if (timedWords) {
            for (const EditorWord& w : line.words) text += (w.time >= 0 ? FormatLrcTime(w.time, L'<', L'>') : L"") + w.text;
        } else {
            text = line.text;
        }
        if (line.secondText) text += L"`" + *line.secondText;
        if (!line.Stamped() && text.empty()) continue;
        out += (line.Stamped() ? FormatLrcTime(line.time) : std::wstring()) + text + lineEnd;
    }
    return out;
}

void LyricsEditor::ShowIn(LyricsModel& model) const {
    if (AnyStamped()) {
        model.LoadText(ToLrc());
        return;
    }
    std::wstring plain;
    for (const EditorLine& line : lines_) plain += line.text + L"\n";
    model.LoadUnsynced(plain);
}

}  // namespace vl
