/*
 * Returns the theme icon when one exists. Otherwise, on a dark window face, it recolours the
 * drawing's dark grey strokes to the palette's button text colour, keeping each pixel's alpha and
 * the drawing's device pixel ratio.
 */
#include "platform/qt/palette_icon.h"

#include <QColor>
#include <QImage>

namespace vl {

namespace {

// A window colour with lightness below 128 counts as dark; on a lighter face the drawing is
// returned unchanged.
bool DarkFace(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// Dark and nearly grey: a stroke, not one of the drawing's colours (a red cross stays red).
bool DarkStroke(QRgb pixel) {
    const QColor c = QColor::fromRgba(pixel);
    // Transparent pixels are skipped. For example, (60,60,60) has saturation 0 and passes, while a
    // saturated red fails.
    return qAlpha(pixel) > 0 && c.lightness() < 110 && c.hslSaturation() < 90;
}

}  // namespace

QIcon PaletteIcon(const char* themeName, const QPixmap& drawing, const QPalette& palette) {
    if (themeName) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(themeName));
        if (!themed.isNull()) return themed;
    }
    if (!DarkFace(palette) || drawing.isNull()) return QIcon(drawing);
    QImage image = drawing.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb text = palette.color(QPalette::ButtonText).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (DarkStroke(row[x])) row[x] = qRgba(qRed(text), qGreen(text), qBlue(text), qAlpha(row[x]));
    }
    QPixmap light = QPixmap::fromImage(image);
    light.setDevicePixelRatio(drawing.devicePixelRatio());
    return QIcon(light);
}

}  // namespace vl
