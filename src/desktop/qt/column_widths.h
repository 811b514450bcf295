#pragma once
// How wide the playlist's columns are when the user has not sized them: together exactly the
// list's width while their titles fit whole, else as narrow as their cut titles allow, and the
// list scrolls sideways rather than cutting a title in the middle.
#include <vector>

namespace vl {

struct ColumnNeed {
    int natural = 0;  // its title and its usual values whole (a shared column: before it loses words)
    int least = 0;    // its title whole: no column is narrower while the titles can all fit
    int share = 0;    // 0: as wide as it needs; else its part of the room the others leave
    int cut = 0;      // its title cut at its end ("Len…"); 0: it cannot be cut below its least
};

// The widths, in the columns' order. With room to spare, the columns without a share are at
// their natural width and those with one divide the rest by their shares. Short of room they
// give way in turn: the shared ones to their least, then the others to theirs, then the shared
// ones to their cut width, then the others. Below every cut width they add up to more than
// `room`: the list scrolls.
std::vector<int> FitColumnWidths(const std::vector<ColumnNeed>& columns, int room);

}  // namespace vl
