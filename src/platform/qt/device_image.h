#pragma once
// Off-screen images at the screen's pixel density: a window paints into them in its own
// (layout) pixels and they hold `ratio` device pixels per layout pixel, so that text and the
// bitmaps drawn for that density stay sharp when the image reaches the screen.
#include <QImage>

class QPainter;

namespace vl {

// An RGB32 image of `size` layout pixels at `ratio` device pixels each.
QImage DeviceImage(const QSize& size, double ratio);

// Draws the part `rect` (layout pixels) of `image` at the same place of `painter`.
void DrawImagePart(QPainter& painter, const QRect& rect, const QImage& image);

}  // namespace vl
