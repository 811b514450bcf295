#pragma once
// How wide the playlist's columns are when the user has not sized them: together exactly the
// list's width, so that no column hides behind a horizontal scroll.
#include <vector>

namespace vl {

struct ColumnNeed {
    int natural = 0;  // its title and its usual values whole
    int least = 0;    // the narrowest it still reads at (its text cut at the end)
    int share = 0;    // 0: as wide as it needs; else its part of the room the others leave
};

// The widths, in the columns' order, adding up to `room`: the columns without a share at their
// natural width and those with one dividing the rest by their shares. When the room is short
// the shared ones go down to their least first, then the others towards theirs; below all the
// least widths every column gives up the same part of its least.
std::vector<int> FitColumnWidths(const std::vector<ColumnNeed>& columns, int room);

}  // namespace vl
