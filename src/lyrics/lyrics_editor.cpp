/*
 * Keeps hand-synced lyrics as EditorLine values and turns text in and out of them. LoadText lets a
 * LyricsModel decide whether text is timed, then builds lines_ through LoadModel and LoadLrc.
 * ReplaceText reuses LoadText but carries over the undo stack, the tags and the times of lines
 * whose text is unchanged (paired by SameTextLines). Stamp, NudgeLine and ShiftAll change times in
 * place. Stamp and ReplaceText push UndoStep records for Undo, and ToLrc and ShowIn write the
 * lines back ordered by time.
 */
#include "lyrics/lyrics_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <numeric>

#include "lyrics/lyric_words.h"
#include "lyrics/lyrics_model.h"

namespace vl {

namespace {

// The identification tags an editor keeps, in the order they are written.
const wchar_t* const kIdTagOrder[] = {L"ar", L"ti", L"al", L"length", L"by"};

// Any character from U+2E80 up counts as an ideograph except U+3000, the ideographic space, which
// is a blank, so it parts words instead of becoming one.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\u3000'; }
// Scripts written without blanks between words: each character is sung as a word of its own.
bool IsIdeograph(wchar_t c) { return c >= 0x2E80 && c != L'\u3000'; }

// First piece = text, second = the second-language text, as the model splits a line.
void SplitSecondText(const std::wstring& text, EditorLine& line) {
    // Leading grave accents are skipped. The first piece runs to the next accent and is read
    // through ParseWordTimes with no word list kept. The second runs from after that run of
    // accents to the next accent, and anything later is dropped. Example: "``a`b`c" gives text "a"
    // and secondText "b"; text of accents only leaves the line empty.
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
    // Anything bracketed with a colon inside counts, such as "[re:Tool]", so such lines are never
    // taken as lyric text.
    return line.size() > 2 && line.front() == L'[' && line.back() == L']' && line.find(L':') != std::wstring::npos;
}

// An editor line of a model's line: the text without word times, the words as spans of it.
EditorLine FromLyricLine(const LyricLine& source, double time) {
    EditorLine line;
    line.time = time;
    // A model line that is a single space is taken as an empty line.
    line.text = source.text == L" " ? std::wstring() : source.text;
    line.secondText = source.secondText;
    line.secondForm = source.secondForm;
    // Gaps before and between timed words become untimed words of their own, and text after the
    // last word joins that word, so the words spell the whole text. Example: "ab cd" with words at
    // 0 and 3, each two long, gives "ab", " " (untimed) and "cd".
    size_t at = 0;
    for (const LyricWord& w : source.words) {
        if (w.start > at) line.words.push_back({line.text.substr(at, w.start - at), kUnstamped});
        line.words.push_back({line.text.substr(w.start, w.length), w.time});
        at = w.start + w.length;
    }
    if (!line.words.empty() && at < line.text.size()) line.words.back().text += line.text.substr(at);
    return line;
}

// A line of text as the editor takes it: without the blanks at its end.
std::wstring TrimEnd(std::wstring piece) {
    while (!piece.empty() && (IsBlank(piece.back()) || piece.back() == L'\r')) piece.pop_back();
    return piece;
}

bool IsKnownTag(const std::wstring& tag) {
    // The key is the part before the first colon, compared without case; LoadLrc leaves tags
    // matched here out of otherTags_.
    std::wstring key = tag.substr(0, tag.find(L':'));
    for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
    if (key == L"offset") return true;  // already applied to the times
    return std::any_of(std::begin(kIdTagOrder), std::end(kIdTagOrder), [&key](const wchar_t* k) { return key == k; });
}

// The lines of b whose text is that of a line of a, as pairs (index in a, index in b) in order:
// the common start and end, and between them the longest common run of lines (when that is
// small enough to work out; else each line of b takes the next line of a with its text).
std::vector<std::pair<size_t, size_t>> SameTextLines(const std::vector<EditorLine>& a, const std::vector<EditorLine>& b) {
    std::vector<std::pair<size_t, size_t>> pairs;
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head].text == b[head].text) {
        pairs.emplace_back(head, head);
        ++head;
    }
    // The common end is counted only over lines outside the common start, so the two never
    // overlap.
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail].text == b[b.size() - 1 - tail].text)
        ++tail;
    const size_t n = a.size() - head - tail, m = b.size() - head - tail;
    // The table is built only up to 4,194,304 cells of uint32 (16 MiB); larger middles take the
    // greedy pass below.
    constexpr size_t kMaxCells = size_t{4} << 20;
    if (n > 0 && m > 0 && (n + 1) * (m + 1) <= kMaxCells) {
        // lcs[i][j]: the longest common run of a[head+i..] and b[head+j..].
        std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
        auto at = [&lcs, m](size_t i, size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
        // Filled from the bottom right, since each cell reads the cells below it and to its right.
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                at(i, j) = a[head + i].text == b[head + j].text ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        // Walks the table from the top left, pairing equal texts, else stepping toward the longer
        // remaining run and skipping a line of a on a tie.
        for (size_t i = 0, j = 0; i < n && j < m;) {
            if (a[head + i].text == b[head + j].text) pairs.emplace_back(head + i++, head + j++);
            else if (at(i + 1, j) >= at(i, j + 1)) ++i;
            else ++j;
        }
    } else if (n > 0 && m > 0) {
        // Each line of b takes the first line of a with its text after the last one paired. A line
        // of b with no such line stays unpaired and leaves i where it was, so the pairs stay in
        // order in both lists.
        for (size_t i = 0, j = 0; j < m; ++j) {
            for (size_t k = i; k < n; ++k) {
                if (a[head + k].text != b[head + j].text) continue;
                pairs.emplace_back(head + k, head + j);
                i = k + 1;
                break;
            }
        }
    }
    // Example: a = A B C D and b = A X C D give a head of 1, a tail of 2 and an unmatched middle,
    // so the pairs are (0,0), (2,2) and (3,3).
    for (size_t k = tail; k > 0; --k) pairs.emplace_back(a.size() - k, b.size() - k);
    return pairs;
}

// The line stamped anew at "to" takes its word times along by as much as it moves. When they
// cannot come along (the line had no time, or they would come before it) they are dropped.
void MoveWordTimes(EditorLine& line, double to) {
    // The shift is the distance from the old line time to the new one. keep starts false for a
    // line that had no time, so its timed words are always dropped. Example: a line at 10 s with
    // words at 10.5 and 11, stamped at 20, gets words at 20.5 and 21. Dropping clears the whole
    // list, so word mode splits the line anew.
    bool keep = line.Stamped();
    bool timed = false;
    for (EditorWord& w : line.words) {
        if (w.time < 0.0) continue;
        timed = true;
        w.time += to - line.time;
        if (w.time < to - 1e-6) keep = false;
    }
    if (timed && !keep) line.words.clear();
}

// Zero when every line is stamped or there are none, so the highlight then returns to the top.
int FirstUnstamped(const std::vector<EditorLine>& lines) {
    auto it = std::find_if(lines.begin(), lines.end(), [](const EditorLine& l) { return !l.Stamped(); });
    return it == lines.end() ? 0 : static_cast<int>(it - lines.begin());
}

}  // namespace

std::wstring FormatLrcTime(double seconds, wchar_t open, wchar_t close) {
    // Non-finite, zero and negative times write as 00:00.00. Example: 75.456 s rounds to 7546
    // hundredths, giving "[01:15.46]".
    long long cs = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 100.0) : 0;
    wchar_t buf[48];
    std::swprintf(buf, 48, L"%lc%02lld:%02lld.%02lld%lc", open, cs / 6000, cs / 100 % 60, cs % 100, close);
    return buf;
}

// Empties the undo stack too, which ReplaceText saves and restores around LoadText; word mode
// stays as set.
void LyricsEditor::Clear() {
    lines_.clear();
    undo_.clear();
    idTags_.clear();
    otherTags_.clear();
    highlight_ = wordCursor_ = 0;
    modified_ = false;
}

void LyricsEditor::LoadModel(const LyricsModel& model) {
    Clear();
    // Only tags with a value are kept, so an empty one is never written back.
    for (const wchar_t* key : kIdTagOrder) {
        std::wstring value = model.GetIdTag(key);
        if (!value.empty()) idTags_[key] = value;
    }
    if (model.IsUnsynced()) {
        for (int i = 0; i < model.GetLineCount(); ++i) lines_.push_back(FromLyricLine(model.GetLine(i), kUnstamped));
        return;
    }
    // The loop stops before the model's last tag. Every other tag gives a line, so a line sung
    // twice appears twice, and a negative time counts as 0.
    for (int i = 0; i + 1 < model.GetTagCount(); ++i) {
        const LyricTag& tag = model.GetTag(i);
        lines_.push_back(FromLyricLine(model.GetLine(tag.lineIndex), std::max(0.0, tag.time)));
    }
}

void LyricsEditor::LoadText(const std::wstring& text) {
    LyricsModel timed;
    timed.LoadText(text);
    LoadModel(timed);  // the identification tags
    // More than one tag counts as timed, and LoadLrc reads the text again itself, keeping untimed
    // lines and unknown tags as well.
    if (timed.GetTagCount() > 1) {
        LoadLrc(text);
        return;
    }
    // Plain text: the lines LoadModel made are replaced by one line per non-empty line.
    lines_.clear();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        // A line longer than kLyricPieceChars is cut there and its rest dropped, whereas LoadLrc
        // reads the rest as a further piece.
        std::wstring piece = TrimEnd(text.substr(start, std::min(end - start, kLyricPieceChars)));
        start = end + 1;
        if (piece.empty() || IsTagOnlyLine(piece)) continue;
        EditorLine line;
        SplitSecondText(piece, line);
        if (!line.text.empty() || line.secondText) lines_.push_back(std::move(line));
    }
}

void LyricsEditor::LoadLrc(const std::wstring& text) {
    // Each line with the time it sorts by: its own, or for a line without one the time of the
    // timed line before it in the file, so that it stays after that line.
    std::vector<std::pair<double, EditorLine>> keyed;
    double offset = 0.0, lastKey = -1.0;
    // The lyric line just read, for a translation on the next line with the same times.
    std::vector<double> lastTimes;
    LyricLine lastLine;
    // Reading stops after kMaxLyricFileBytes characters of the text.
    const size_t size = std::min(text.size(), kMaxLyricFileBytes);
    for (size_t start = 0; start < size;) {
        const size_t end = std::min(text.find(L'\n', start), size);
        const size_t stop = std::min(end, start + kLyricPieceChars);
        std::wstring piece = text.substr(start, stop - start);
        // A cut piece leaves its rest for the next round; a whole line also skips its newline.
        start = stop == end ? end + 1 : stop;
        // Everything from a NUL on is ignored.
        piece.resize(std::min(piece.size(), piece.find(L'\0')));
        LrcLine read = ReadLrcLine(piece, offset, kMaxLyricTags);
        if (JoinTranslation(lastTimes, lastLine, read)) {
            // The previous line added one entry per time, which are the last lastTimes.size()
            // entries, and each gets the second text lastLine carries after the join. Clearing
            // lastTimes keeps a third line from joining the same line.
            for (size_t k = keyed.size() - lastTimes.size(); k < keyed.size(); ++k) {
                keyed[k].second.secondText = lastLine.secondText;
                keyed[k].second.secondForm = lastLine.secondForm;
            }
            lastTimes.clear();
            continue;
        }
        lastTimes = read.times;
        lastLine = read.line;
        if (!read.times.empty()) {
            for (double time : read.times) keyed.emplace_back(time, FromLyricLine(read.line, std::max(0.0, time)));
            // Untimed lines that follow sort with this line's first time.
            lastKey = read.times.front();
            continue;
        }
        piece = TrimEnd(piece);
        if (piece.empty()) continue;
        if (IsTagOnlyLine(piece)) {
            for (const std::wstring& tag : read.tags)
                if (!IsKnownTag(tag)) otherTags_.push_back(L"[" + tag + L"]");
            continue;
        }
        EditorLine line;
        SplitSecondText(piece, line);
        // Before any timed line the key is -1, so such lines sort first.
        if (!line.text.empty() || line.secondText) keyed.emplace_back(lastKey, std::move(line));
    }
    // Stable, so equal keys keep file order. Example: "[00:10]A", "B", "[00:05]C" sort as C, A, B,
    // and B keeps its place after A.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    lines_.clear();
    for (auto& entry : keyed) lines_.push_back(std::move(entry.second));
    highlight_ = FirstUnstamped(lines_);
}

void LyricsEditor::ReplaceText(const std::wstring& text) {
    UndoStep step{.line = highlight_, .oldCursor = wordCursor_, .oldLines = lines_, .oldIdTags = idTags_,
                  .oldOtherTags = otherTags_, .replaced = true};
    // LoadText empties undo_ and modified_ through LoadModel, so both are saved first and restored
    // after.
    std::vector<UndoStep> undo = std::move(undo_);
    const bool wasModified = modified_;
    LoadText(text);
    undo_ = std::move(undo);
    // emplace adds only keys the new text did not give, so tags in the new text win.
    for (const auto& [key, value] : step.oldIdTags) idTags_.emplace(key, value);
    if (otherTags_.empty()) otherTags_ = step.oldOtherTags;
    // Old times are carried over only when the new text has no times of its own.
    const bool keepTimes = !AnyStamped();
    for (auto [from, to] : SameTextLines(step.oldLines, lines_)) {
        const EditorLine& old = step.oldLines[from];
        // A second text left as it was keeps the form it was written in.
        if (old.secondText == lines_[to].secondText) lines_[to].secondForm = old.secondForm;
        if (!keepTimes) continue;
        lines_[to].time = old.time;
        lines_[to].words = old.words;
    }
    // Nothing changed: highlight, cursor and modified flag return as they were and no undo step is
    // kept.
    if (lines_ == step.oldLines && idTags_ == step.oldIdTags && otherTags_ == step.oldOtherTags) {
        highlight_ = step.line;
        wordCursor_ = step.oldCursor;
        modified_ = wasModified;
        return;
    }
    highlight_ = FirstUnstamped(lines_);
    undo_.push_back(std::move(step));
    modified_ = true;
}

void LyricsEditor::SetHighlight(int index) {
    if (lines_.empty()) return;
    int clamped = std::clamp(index, 0, LineCount() - 1);
    // The word cursor resets only when the highlighted line changes.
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
        // A word starts at the first character, at a non-blank after a blank, and on either side
        // of an ideograph; blanks stay on the word before them. Example: "ab cd" gives "ab " and
        // "cd", and three ideographs give three words.
        bool starts = line.words.empty() ||
                      (!IsBlank(t[i]) && (IsBlank(t[i - 1]) || IsIdeograph(t[i]) || IsIdeograph(t[i - 1])));
        if (starts) line.words.push_back({std::wstring(), kUnstamped});
        line.words.back().text += t[i];
    }
}

bool LyricsEditor::Stamp(double position) {
    // Past the last line, where stamping the last line leaves the highlight, nothing is stamped.
    if (highlight_ < 0 || highlight_ >= LineCount()) return false;
    position = std::max(0.0, position);
    EditorLine& line = lines_[static_cast<size_t>(highlight_)];
    // A line whose text is empty still has no words after the split, so the whole line is stamped.
    if (wordMode_ && line.words.empty()) SplitWords(line);
    if (!wordMode_ || line.words.empty()) {
        undo_.push_back(UndoStep{.line = highlight_, .oldLine = line, .oldCursor = wordCursor_});
        // Word times move before line.time is set, because MoveWordTimes measures the shift from
        // the old time.
        MoveWordTimes(line, position);
        line.time = position;
        ++highlight_;
        wordCursor_ = 0;
        modified_ = true;
        return true;
    }
    // Held to the last word in case the line now has fewer words than when the cursor was set.
    wordCursor_ = std::min(wordCursor_, static_cast<int>(line.words.size()) - 1);
    undo_.push_back(UndoStep{.line = highlight_, .oldLine = line, .oldCursor = wordCursor_});
    line.words[static_cast<size_t>(wordCursor_)].time = position;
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
    UndoStep step = std::move(undo_.back());
    undo_.pop_back();
    // A replacement restores every line and tag; a stamp restores its one line if that index still
    // exists.
    if (step.replaced) {
        lines_ = std::move(step.oldLines);
        idTags_ = std::move(step.oldIdTags);
        otherTags_ = std::move(step.oldOtherTags);
    } else if (step.line < LineCount()) {
        lines_[static_cast<size_t>(step.line)] = std::move(step.oldLine);
    } else {
        return false;
    }
    highlight_ = step.line;
    wordCursor_ = step.oldCursor;
    // The editor counts as modified even when undo leads back to the loaded text.
    modified_ = true;
    return true;
}

bool LyricsEditor::NudgeLine(double delta) {
    if (highlight_ < 0 || highlight_ >= LineCount()) return false;
    EditorLine& line = lines_[static_cast<size_t>(highlight_)];
    if (!line.Stamped()) return false;
    // Clamping at 0 means a nudge down and back need not restore the time: 0.3 nudged by -0.5 and
    // then +0.5 ends at 0.5.
    line.time = std::max(0.0, line.time + delta);
    for (EditorWord& w : line.words)
        if (w.time >= 0.0) w.time = std::max(0.0, w.time + delta);
    modified_ = true;
    return true;
}

void LyricsEditor::ShiftAll(double delta) {
    for (EditorLine& line : lines_) {
        // Lines without a time stay so, but their timed words still move.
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
        // Only the keys of kIdTagOrder are written, in that order; other keys set through SetIdTag
        // are held but not written.
        if (it != idTags_.end()) out += L"[" + it->first + L":" + it->second + L"]" + lineEnd;
    }
    for (const std::wstring& tag : otherTags_) out += tag + lineEnd;
    // A line without a time keeps its place after the line it followed.
    std::vector<double> keys(lines_.size());
    double last = -1.0;
    // Each line sorts by its own time or else by the last time before it (-1 at the start), and
    // the stable sort keeps equal keys in list order.
    for (size_t i = 0; i < lines_.size(); ++i) keys[i] = last = lines_[i].Stamped() ? lines_[i].time : last;
    std::vector<size_t> order(lines_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    for (size_t i : order) {
        const EditorLine& line = lines_[i];
        std::wstring text;
        bool timedWords = std::any_of(line.words.begin(), line.words.end(), [](const EditorWord& w) { return w.time >= 0; });
        if (timedWords) {
            // Timed words get their own <mm:ss.xx> tag before them; untimed ones are written bare.
            for (const EditorWord& w : line.words) text += (w.time >= 0 ? FormatLrcTime(w.time, L'<', L'>') : L"") + w.text;
        } else {
            text = line.text;
        }
        const std::wstring time = line.Stamped() ? FormatLrcTime(line.time) : std::wstring();
        std::wstring translationLine;
        if (line.secondText) {
            switch (line.secondForm) {
            case SecondForm::kSameTime:
                // A same-time translation becomes a line of its own with the line's time tag,
                // written right after it; an untimed line has no tag to repeat and joins it with a
                // grave accent.
                if (line.Stamped()) translationLine = time + *line.secondText + lineEnd;
                else text += L"`" + *line.secondText;
                break;
            case SecondForm::kTrTag: text += L"[tr:" + *line.secondText + L"]"; break;
            case SecondForm::kBraces: text += L" {" + *line.secondText + L"}"; break;
            case SecondForm::kGraveAccent: text += L"`" + *line.secondText; break;
            }
        }
        // Untimed empty lines are dropped; a timed empty line is written as its bare time tag.
        if (!line.Stamped() && text.empty()) continue;
        out += time + text + lineEnd + translationLine;
    }
    return out;
}

void LyricsEditor::ShowIn(LyricsModel& model) const {
    if (AnyStamped()) {
        // Stamped lyrics pass through the LRC text, and unstamped ones go as plain lines without
        // their second texts.
        model.LoadText(ToLrc());
        return;
    }
    std::wstring plain;
    for (const EditorLine& line : lines_) plain += line.text + L"\n";
    model.LoadUnsynced(plain);
}

}  // namespace vl
