/*
 * Builds the desktop overlay's text for one play position from a lyrics model. The current tag is
 * the last one at or before the position, the line below is chosen as second text, then reading,
 * then next line, and the sung amount is measured. SungCharacters handles lines with word times
 * and Share handles the rest, while ReadingOf supplies the optional reading. Three cases come out:
 * before the first tag, no current line (title and artist), and a current line.
 */
#include "lyrics/desktop_lyrics_text.h"

#include <algorithm>

namespace vl {

namespace {

// The reading of a line, where the source has one.
const std::wstring* ReadingOf(const DesktopLyricsSource& source, int lineIndex) {
    // Returns null when there are no readings, when the index is out of range or when the line's
    // reading is empty, so callers fall through to the next choice for the line below.
    if (!source.readings || lineIndex < 0 || static_cast<size_t>(lineIndex) >= source.readings->size()) return nullptr;
    const std::wstring& reading = (*source.readings)[static_cast<size_t>(lineIndex)];
    return reading.empty() ? nullptr : &reading;
}

double Share(double p, double from, double to) {
    // A span that is zero, negative or NaN gives a step: fully sung once p reaches from, else
    // nothing. For example, Share(5, 4, 4) = 1 and Share(5, 4, 6) = 0.5.
    if (!(to > from)) return p >= from ? 1.0 : 0.0;
    return std::clamp((p - from) / (to - from), 0.0, 1.0);
}

// Characters of text sung at p: whole words started before the running one, plus its share.
// Words are in text order; their times need not rise, so the latest started word counts.
double SungCharacters(const LyricLine& line, double p, double lineEnd, bool* moving) {
    const auto& words = line.words;
    // Every word is scanned rather than stopping at the first later one, since word times may not
    // rise; the highest index with time <= p wins.
    int running = -1;
    for (int i = 0; i < static_cast<int>(words.size()); ++i)
        if (words[static_cast<size_t>(i)].time <= p) running = i;
    *moving = false;
    if (running < 0) {
        *moving = true;  // waiting for the first word
        return 0.0;
    }
    const LyricWord& word = words[static_cast<size_t>(running)];
    double end = lineEnd;
    // The running word ends at the next word's time or at the line's end, whichever comes first.
    // For a word at 10 s, a next word at 11 s and p = 10.25, the share is 0.25 of the word's
    // length, added to its start offset.
    if (running + 1 < static_cast<int>(words.size())) end = std::min(end, words[static_cast<size_t>(running) + 1].time);
    const double share = Share(p, word.time, end);
    *moving = share < 1.0 || running + 1 < static_cast<int>(words.size());
    return static_cast<double>(word.start) + share * static_cast<double>(word.length);
}

}  // namespace

DesktopLyricsText ComposeDesktopLyrics(const DesktopLyricsSource& source, double p) {
    DesktopLyricsText out;
    const LyricsModel* model = source.lyrics;
    int current = -1;
    int next = -1;
    if (model && model->IsLoaded() && !model->IsUnsynced()) {
        next = model->NextTagAfter(p);
        // With T tags, NextTagAfter returning -1 means p is past every line tag, so tag T-2 is
        // current; otherwise it is the tag before next, e.g. next 2 gives current 1.
        const int last = model->GetTagCount() - 2;  // the end marker closes the list
        current = next < 0 ? last : next - 1;
    }
    // With a loaded timed model, current is -1 only when next is 0, that is, when p precedes tag
    // 0; a null, unloaded or unsynced model leaves next at -1 and takes the title path below.
    if (current < 0 && next == 0) {
        // Before the first line: that line waits, nothing of it lit.
        const LyricLine& first = model->GetLine(model->GetTag(0).lineIndex);
        out.text = first.text;
        out.isLyric = true;
        out.byCharacters = !first.words.empty();
        if (source.twoLines) {
            // The line after the first is the first tag later than tag 0's time, so tags sharing
            // that time are skipped.
            const int after = model->NextTagAfter(model->GetTag(0).time);
            const std::wstring* reading = ReadingOf(source, model->GetTag(0).lineIndex);
            out.belowIsSecond = first.secondText.has_value() || reading;
            if (first.secondText) out.below = *first.secondText;
            else if (reading) out.below = *reading;
            else if (after >= 0) out.below = model->GetLine(model->GetTag(after).lineIndex).text;
        }
        return out;
    }
    if (current < 0) {
        out.text = source.title;
        if (source.twoLines) out.below = source.artist;
        return out;
    }
    const LyricTag& tag = model->GetTag(current);
    const LyricLine& line = model->GetLine(tag.lineIndex);
    out.text = line.text;
    out.isLyric = true;
    out.tag = current;
    if (source.twoLines) {
        if (line.secondText) {
            out.below = *line.secondText;
            out.belowIsSecond = true;
        } else if (const std::wstring* reading = ReadingOf(source, tag.lineIndex)) {
            out.below = *reading;
            out.belowIsSecond = true;
        } else if (next >= 0) {
            out.below = model->GetLine(model->GetTag(next).lineIndex).text;
        }
    }
    // The line ends at the next tag, else at the track length. When the length is 0 (unknown) or
    // not after the tag, lineEnd collapses to the tag time, and Share then reports the line fully
    // sung.
    double lineEnd = next >= 0 ? model->GetTag(next).time : source.lengthSeconds;
    if (!(lineEnd > tag.time)) lineEnd = tag.time;
    if (!line.words.empty()) {
        out.byCharacters = true;
        // The count is capped at the text length so word offsets reaching past the text cannot
        // overfill the line.
        out.sung = std::min(SungCharacters(line, p, lineEnd, &out.filling), static_cast<double>(line.text.size()));
    } else {
        out.sung = Share(p, tag.time, lineEnd);
        out.filling = out.sung < 1.0;
    }
    return out;
}

}  // namespace vl
