#pragma once
// The program's drawings are made for a light face (dark strokes on a light grey). On a desktop
// that may be dark, a control shows the desktop's own icon where its theme has one, else the
// drawing with its dark grey strokes turned to the palette's text colour.
#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace vl {

QIcon PaletteIcon(const char* themeName, const QPixmap& drawing, const QPalette& palette);

}  // namespace vl
