/*
 * Draws the repeat, repeat-one and shuffle marks into pixmaps. DrawMark strokes the mark's lines
 * on a transparent 24-unit square, fills the arrow heads at their ends and, for repeat-one, writes
 * a "1" inside the loop. DrawnToggleIcon puts a ratio 1 and a ratio 2 pixmap into one icon, and Qt
 * picks the one that suits the screen.
 */
#include "desktop/qt/toggle_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vl {

namespace {

// An arrow head with its tip at (x, y), pointing right (dir 1) or left (dir -1).
void ArrowHead(QPainter& p, qreal x, qreal y, int dir) {
    // The base lies 4 units behind the tip and is 7 units tall. For example, tip (22, 7) with dir
    // 1 gives base corners (18, 3.5) and (18, 10.5).
    const QPointF head[3] = {{x, y}, {x - dir * 4.0, y - 3.5}, {x - dir * 4.0, y + 3.5}};
    p.drawPolygon(head, 3);
}

QPixmap DrawMark(ToggleMark mark, const QColor& colour, qreal ratio) {
    const int side = 24;
    // The pixmap is side × ratio device pixels (48 at ratio 2), while the painter keeps drawing in
    // 24 logical units.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath paths;
    if (mark == ToggleMark::kShuffle) {
        paths.moveTo(3, 7);
        paths.lineTo(7, 7);
        // The two S-curves cross, and each ends at x 18, where its arrow's base lies.
        paths.cubicTo(12, 7, 12, 17, 17, 17);
        paths.lineTo(18, 17);
        paths.moveTo(3, 17);
        paths.lineTo(7, 17);
        paths.cubicTo(12, 17, 12, 7, 17, 7);
        paths.lineTo(18, 7);
    } else {
        // A loop with a gap at the top right and the bottom left, an arrow at each gap.
        paths.moveTo(4, 14);
        paths.lineTo(4, 11);
        paths.quadTo(4, 7, 8, 7);
        paths.lineTo(17, 7);
        paths.moveTo(20, 10);
        paths.lineTo(20, 13);
        paths.quadTo(20, 17, 16, 17);
        paths.lineTo(7, 17);
    }
    p.drawPath(paths);
    // The heads are filled with no pen, so no outline makes them thicker.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    if (mark == ToggleMark::kShuffle) {
        ArrowHead(p, 22, 7, 1);
        ArrowHead(p, 22, 17, 1);
    } else {
        ArrowHead(p, 21, 7, 1);
        ArrowHead(p, 3, 17, -1);
    }
    // kRepeatOne takes the loop from the else branches above and only adds the digit.
    if (mark == ToggleMark::kRepeatOne) {
        QFont font;
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(6, 8, 12, 9), Qt::AlignCenter, QStringLiteral("1"));
    }
    return pixmap;
}

}  // namespace

QIcon DrawnToggleIcon(ToggleMark mark, const QColor& colour) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(DrawMark(mark, colour, ratio));
    return icon;
}

}  // namespace vl
