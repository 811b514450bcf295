/*
 * Tracks when the current lyric line changes and prints it, with its second part, in one fixed
 * line-oriented form.
 */
#include "lyrics/lyric_line_printer.h"

#include "platform/printable_text.h"

namespace vl {

bool LyricLineTracker::Changed(const VisibleLine& current) {
    // A null line never counts and keeps the one remembered; the same line reached at another time
    // does count.
    if (!current.line || (current.line == line_ && current.time == time_)) return false;
    line_ = current.line;
    time_ = current.time;
    return true;
}

void PrintLyricLine(std::FILE* out, int positionMs, const LyricLine& line) {
    std::fprintf(out, "lyric %d %s\n", positionMs, PrintableText(line.text).c_str());
    if (line.secondText) std::fprintf(out, "second %s\n", PrintableText(*line.secondText).c_str());
    std::fflush(out);
}

}  // namespace vl
