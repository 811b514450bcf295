#pragma once
// The lyrics being synced by hand: one entry per lyric line with the time the user gave it (or
// none yet), its second-language text and, in word mode, the times of its words. The user taps
// along with the song: each stamp gives the highlighted line (or word) the play position and
// moves on; undo takes the last stamp back; nudges move one line or all of them.
//
// The editor never reads a clock: the caller passes the play position of each press, so the
// same code serves the dialog, the terminal player and the tests. Times are seconds; a line or
// word without a time holds kUnstamped. Text is wide; LRC text out is the enhanced form
// ("[mm:ss.xx]" per line, "<mm:ss.xx>" before each timed word), lines in time order.
//
// Threads: one at a time.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lyrics/lyrics_model.h"

namespace vl {


constexpr double kUnstamped = -1.0;

struct EditorWord {
    std::wstring text;            // as shown, with the blanks after it
    double time = kUnstamped;
    bool operator==(const EditorWord&) const = default;
};

struct EditorLine {
    double time = kUnstamped;
    std::wstring text;                       // the line without word times
    std::optional<std::wstring> secondText;  // the second-language text, kept as it is
    SecondForm secondForm = SecondForm::kGraveAccent;  // how it is written back
    std::vector<EditorWord> words;           // empty until the line has word times
    bool Stamped() const { return time >= 0.0; }
    bool operator==(const EditorLine&) const = default;
};

class LyricsEditor {
public:
    // The lines of a loaded model: one per time tag in time order (a line sung twice appears
    // twice), or its lines without times; the identification tags come along.
    void LoadModel(const LyricsModel& model);
    // The text of a lyric file, or pasted or typed text. LRC when it has time tags: every line
    // with text, timed or not, in the file's order (a line with several times once per time, at
    // each time's place), with its identification tags and any other tags of its own lines;
    // else one line per non-empty line.
    void LoadText(const std::wstring& text);
    // New text for the lines (typed in over the old ones, or found by a lookup), as LoadText
    // reads it. Text without times keeps the times (and word times) of every line whose text
    // is unchanged; identification tags the text does not give stay. One Undo puts the old
    // lines back.
    void ReplaceText(const std::wstring& text);

    int LineCount() const { return static_cast<int>(lines_.size()); }
    const EditorLine& Line(int index) const { return lines_[static_cast<size_t>(index)]; }
    int Highlight() const { return highlight_; }
    void SetHighlight(int index);
    void MoveHighlight(int delta) { SetHighlight(highlight_ + delta); }

    // Word mode: a stamp times the next word of the highlighted line instead of the line.
    void SetWordMode(bool on);
    bool WordMode() const { return wordMode_; }
    // The word of the highlighted line the next stamp times (word mode), -1 outside it.
    int WordCursor() const { return wordMode_ ? wordCursor_ : -1; }

    // Gives the highlighted line (or word) the position and moves on. False when nothing is
    // left to stamp (no lines). A line stamped anew takes its word times along by as much as
    // it moved; word times that would then come before the line are dropped.
    bool Stamp(double position);
    // Takes the last stamp (or text replacement) back and highlights its line again. False
    // when there is none.
    bool Undo();
    // Moves the highlighted line's time, its words with it, by delta (never below 0).
    bool NudgeLine(double delta);
    // Moves every time by delta (never below 0).
    void ShiftAll(double delta);

    bool AnyStamped() const;
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Identification tags ("ar", "ti", "al", "length", "by") written at the top.
    std::wstring IdTag(const std::wstring& key) const;
    void SetIdTag(const std::wstring& key, const std::wstring& value);

    // The enhanced LRC text: [ar:] [ti:] [al:] [length:] as loaded, [by:] when set, the other
    // tags as loaded, then the lines in time order (lines without a time stay after the line they followed, without a tag).
    std::wstring ToLrc(const wchar_t* lineEnd = L"\n") const;
    // The lyrics as the window shows them now: timed when anything is stamped, else as plain
    // lines without times.
    void ShowIn(LyricsModel& model) const;

private:
    // A stamp keeps the line as it was; a text replacement keeps every line and tag.
    struct UndoStep {
        int line = 0;
        EditorLine oldLine = {};
        int oldCursor = 0;
        std::vector<EditorLine> oldLines = {};
        std::map<std::wstring, std::wstring> oldIdTags = {};
        std::vector<std::wstring> oldOtherTags = {};
        bool replaced = false;
    };
    void SplitWords(EditorLine& line) const;
    void Clear();
    void LoadLrc(const std::wstring& text);

    std::vector<EditorLine> lines_;
    std::map<std::wstring, std::wstring> idTags_;
    std::vector<std::wstring> otherTags_;  // "[re:Tool]" and the like, written after the known ones
    std::vector<UndoStep> undo_;
    int highlight_ = 0;
    int wordCursor_ = 0;
    bool wordMode_ = false;
    bool modified_ = false;
};

// "[mm:ss.xx]" for a time in seconds (rounded to hundredths; minutes grow past 99).
std::wstring FormatLrcTime(double seconds, wchar_t open = L'[', wchar_t close = L']');

}  // namespace vl
