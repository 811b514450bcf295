/*
 * Draws a song's cover, or a placeholder note on a rounded tile, into a square pixmap sized in
 * device pixels, and shows it in a widget. CoverView keeps the image that SetCover gives it and
 * schedules a repaint. Each paint builds a fresh picture for the view's shorter side less 16
 * pixels and centres it.
 */
#include "desktop/qt/cover_picture.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace vl {

QPixmap CoverPicture(const QImage& cover, int side, qreal dpr, const QPalette& palette) {
    // The side in device pixels, rounded and at least one: a side of 100 at dpr 1.5 gives 150.
    const int pixels = std::max(1, static_cast<int>(std::lround(side * dpr)));
    QPixmap picture(pixels, pixels);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!cover.isNull()) {
        const QImage fitted = cover.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centres the scaled image. A 300x150 cover in 150 pixels becomes 150x75 and is drawn at y
        // 37.
        p.drawImage((pixels - fitted.width()) / 2, (pixels - fitted.height()) / 2, fitted);
    } else {
        // No cover: a note on a tile of the palette's colours.
        const QRectF tile(0.5, 0.5, pixels - 1.0, pixels - 1.0);
        p.setPen(palette.color(QPalette::Mid));
        p.setBrush(palette.color(QPalette::AlternateBase));
        p.drawRoundedRect(tile, pixels / 10.0, pixels / 10.0);
        QFont font = p.font();
        font.setPixelSize(std::max(1, pixels / 2));
        p.setFont(font);
        p.setPen(palette.color(QPalette::PlaceholderText));
        p.drawText(tile, Qt::AlignCenter, QStringLiteral("\u266A"));
    }
    p.end();
    // With the ratio set, the pixmap paints at `side` logical pixels rather than at its raw pixel
    // count.
    picture.setDevicePixelRatio(dpr);
    return picture;
}

CoverView::CoverView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coverView"));
    setAccessibleName(QStringLiteral("Album art"));
    setMinimumSize(64, 64);
}

void CoverView::SetCover(const QImage& cover) {
    cover_ = cover;
    setAccessibleDescription(cover.isNull() ? QStringLiteral("No cover") : QStringLiteral("Cover of the song"));
    update();
}

void CoverView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int side = std::min(width(), height()) - 16;
    // A view whose shorter side is 16 pixels or less draws nothing.
    if (side <= 0) return;
    const QPixmap picture = CoverPicture(cover_, side, devicePixelRatioF(), palette());
    p.drawPixmap((width() - side) / 2, (height() - side) / 2, picture);
}

}  // namespace vl
