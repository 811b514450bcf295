/*
 * Loads numbered bitmap resources drawn at 1x, 2x or 3x, turns the mask colour transparent, and
 * cuts square cells from them. ImageList keeps all its cells side by side in one premultiplied
 * image at device resolution. Each AddMasked call grows that image, and Draw or Cell read a cell
 * back by index.
 */
#include "platform/qt/image_list.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vl {

int NearestBitmapScale(double scale) {
    // Any scale of 1 or less, and NaN, picks 1.
    if (!(scale > 1.0)) return 1;
    // Rounded, then capped: 1.4 gives 1, 1.5 gives 2 and 4.2 gives 3.
    return std::min(3, static_cast<int>(std::lround(scale)));
}

QImage LoadResourceBitmap(int id, int scale) {
    // An int scale passes through here too, so 0 becomes 1 and 5 becomes 3.
    scale = NearestBitmapScale(scale);
    QImage image(scale == 1 ? QStringLiteral(":/bitmaps/%1").arg(id)
                            : QStringLiteral(":/bitmaps/%1@%2x").arg(id).arg(scale));
    if (!image.isNull()) image.setDevicePixelRatio(scale);
    return image;
}

QImage KeyedOut(const QImage& image, QRgb mask) {
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    // Only the RGB part is compared, so the pixel's alpha and the mask's alpha do not matter.
    const QRgb key = mask & 0xFFFFFF;
    for (int y = 0; y < keyed.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return keyed;
}

QPixmap ResourceCellPixmap(int id, int cell, int index, int size, double ratio) {
    if (cell <= 0 || size <= 0 || index < 0) return QPixmap();
    if (!(ratio > 0)) ratio = 1.0;
    // A 16-pixel cell shown at 32 layout pixels on a ratio-1.5 screen needs 48 / 16 = 3, so the
    // @3x strip is used.
    const int scale = NearestBitmapScale(size * ratio / cell);
    const QImage strip = LoadResourceBitmap(id, scale);
    const int drawn = cell * scale;
    // The strip must hold the whole cell at the chosen scale; otherwise a null pixmap is returned.
    if (strip.width() < (index + 1) * drawn || strip.height() < drawn) return QPixmap();
    QImage image = KeyedOut(strip.copy(index * drawn, 0, drawn, drawn));
    const int device = static_cast<int>(std::lround(size * ratio));
    // The cell is resampled only when the sizes differ. For example, a 16-pixel cell at size 16
    // and ratio 1.25 picks scale 1 and is smoothed from 16 to 20 device pixels.
    if (device != drawn) image = image.scaled(device, device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

ImageList::ImageList(int cellWidth, int cellHeight, double ratio)
    : cellWidth_(cellWidth),
      cellHeight_(cellHeight),
      ratio_(ratio > 0 ? ratio : 1.0),
      deviceWidth_(static_cast<int>(std::lround(cellWidth * ratio_))),
      deviceHeight_(static_cast<int>(std::lround(cellHeight * ratio_))) {}

bool ImageList::AddMasked(const QImage& strip, QRgb mask) {
    if (strip.isNull() || deviceWidth_ <= 0 || deviceHeight_ <= 0) return false;
    // Integer division drops a partial cell: a 50-pixel-wide strip with 16-pixel cells adds 3.
    const int added = strip.width() / deviceWidth_;
    if (added <= 0) return false;
    QImage keyed = KeyedOut(strip, mask);
    // A ratio of 1 makes the painter copy strip pixels one to one into the device-pixel cells.
    keyed.setDevicePixelRatio(1);
    QImage grown(deviceWidth_ * (count_ + added), deviceHeight_, QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    QPainter painter(&grown);
    // Source mode copies transparent pixels as they are instead of blending them over the fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (count_ > 0) painter.drawImage(0, 0, cells_);
    // Each cell is cut to the list's cell size; a strip taller than a cell keeps its top.
    painter.drawImage(deviceWidth_ * count_, 0, keyed, 0, 0, deviceWidth_ * added, deviceHeight_);
    painter.end();
    cells_ = grown;
    count_ += added;
    return true;
}

void ImageList::Draw(QPainter& painter, int index, int x, int y) const {
    if (index < 0 || index >= count_) return;
    // The source rectangle is in device pixels and the target in layout pixels, so the painter
    // scales by the list's ratio.
    painter.drawImage(QRectF(x, y, cellWidth_, cellHeight_), cells_,
                      QRectF(index * deviceWidth_, 0, deviceWidth_, deviceHeight_));
}

QImage ImageList::Cell(int index) const {
    if (index < 0 || index >= count_) return QImage();
    QImage cell = cells_.copy(index * deviceWidth_, 0, deviceWidth_, deviceHeight_);
    cell.setDevicePixelRatio(ratio_);
    return cell;
}

}  // namespace vl
