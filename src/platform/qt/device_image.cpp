/*
 * Builds RGB32 images sized in device pixels for a size in layout pixels, and copies a part given
 * in layout pixels from such an image onto a painter.
 */
#include "platform/qt/device_image.h"

#include <QPainter>
#include <cmath>

namespace vl {

QImage DeviceImage(const QSize& size, double ratio) {
    if (!(ratio > 0)) ratio = 1.0;
    // The size is rounded up, so 101 layout pixels at ratio 1.5 give 152 device pixels and no edge
    // column is lost.
    QImage image(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

void DrawImagePart(QPainter& painter, const QRect& rect, const QImage& image) {
    const double ratio = image.devicePixelRatio();
    painter.drawImage(QRectF(rect), image,
                      QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio));
}

}  // namespace vl
