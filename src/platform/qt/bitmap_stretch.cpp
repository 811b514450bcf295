/*
 * Scales lengths by screen density and rebuilds a grid bitmap at a new cell size. Each source cell
 * is drawn into its own target rectangle of a fresh image.
 */
#include "platform/qt/bitmap_stretch.h"

#include <QPainter>
#include <cstdlib>

namespace vl {

int ScalePixels(int n, int dpi) {
    // Rounds half away from zero. For example, n = 10 at 120 dpi gives (1200 + 48) / 96 = 13, and
    // n = -3 at 144 dpi gives -5.
    int scaled = (std::abs(n) * dpi + 48) / 96;
    return n < 0 ? -scaled : scaled;
}

bool StretchBitmap(QImage& bitmap, int width, int height, int columns, int rows, bool smooth) {
    if (bitmap.isNull() || (width == 0 && height == 0) || columns <= 0 || rows <= 0) return false;
    // Integer division, so pixels beyond the last full cell on the right or bottom are dropped.
    const int cellWidth = bitmap.width() / columns;
    const int cellHeight = bitmap.height() / rows;
    if (cellWidth <= 0 || cellHeight <= 0) return false;
    if (width == cellWidth && height == cellHeight) {
        bitmap.setDevicePixelRatio(1);
        return true;
    }
    auto sign = [](int v) { return v < 0 ? -1 : 1; };
    // Rounded to the nearest pixel. For example, cells of 20 x 10 with a height of 15 give a width
    // of (300 + 5) / 10 = 30.
    if (width == 0)
        width = sign(height) * ((cellWidth * std::abs(height) + cellHeight / 2) / cellHeight);
    else if (height == 0)
        height = sign(width) * ((cellHeight * std::abs(width) + cellWidth / 2) / cellWidth);
    // Negative sizes would mirror; a bitmap cannot have them, so they count as their size.
    width = std::abs(width);
    height = std::abs(height);
    if (width == 0 || height == 0) return false;

    QImage source = bitmap;
    source.setDevicePixelRatio(1);
    QImage out(columns * width, rows * height,
               !source.hasAlphaChannel() ? QImage::Format_RGB32
               : smooth                  ? QImage::Format_ARGB32_Premultiplied
                                         : QImage::Format_ARGB32);
    // Under the Source composition mode, each drawn pixel, alpha included, replaces this fill
    // instead of blending with it.
    out.fill(0);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QRect cell(c * cellWidth, r * cellHeight, cellWidth, cellHeight);
            const QRect target(c * width, r * height, width, height);
            // Filtering reads around each pixel: a cell of its own keeps the neighbours out.
            if (smooth) painter.drawImage(target, source.copy(cell));
            else painter.drawImage(target, source, cell);
        }
    painter.end();
    bitmap = out;
    return true;
}

}  // namespace vl
