#pragma once
// Repeat and shuffle marks drawn by the program, for desktops whose icon theme has none: the
// buttons keep an icon instead of turning into words.
#include <QColor>
#include <QIcon>

namespace vl {

enum class ToggleMark { kRepeat, kRepeatOne, kShuffle };

// The mark in colour, 24 × 24 logical pixels, sharp at pixel ratios up to 2.
QIcon DrawnToggleIcon(ToggleMark mark, const QColor& colour);

}  // namespace vl
