#include "lyrics/qt/lyrics_pane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lyrics/qt/lyrics_panes_view.h"
#include "platform/qt/device_image.h"

namespace vl {

LyricsPane::LyricsPane(LyricsPanesView& view, int index, QWidget* parent) : QWidget(parent), view_(view), index_(index) {
    setObjectName(index == 0 ? QStringLiteral("lyricsPane") : QStringLiteral("comparisonPane"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

QImage LyricsPane::Render() {
    const QSize inside(std::max(1, width() - 2), std::max(1, height() - 2));
    if (image_.deviceIndependentSize() != QSizeF(inside) || image_.devicePixelRatio() != devicePixelRatioF())
        image_ = DeviceImage(inside, devicePixelRatioF());
    QPainter dc(&image_);
    view_.DrawLyricsPane(index_, dc, inside);
    return image_;
}

void LyricsPane::Invalidate() {
    whole_ = true;
    update();
}

void LyricsPane::Glide(int dy) {
    const QSize inside(std::max(1, width() - 2), std::max(1, height() - 2));
    if (whole_ || image_.deviceIndependentSize() != QSizeF(inside) || dy == 0 || std::abs(dy) >= inside.height()) return Invalidate();
    // The pixels on the screen move where lines reach (beside them the pane's colour stays);
    // only the strip that comes in is painted.
    const int left = std::clamp(view_.GlideLeft(index_), 0, inside.width() - 1);
    const int width = std::clamp(view_.GlideWidth(index_), 1, inside.width() - left);
    const QRect strip = dy > 0 ? QRect(left, inside.height() - dy, width, dy) : QRect(left, 0, width, -dy);
    glideStrips_ = glideStrips_.translated(0, -dy) + strip.translated(1, 1);
    scroll(0, -dy, QRect(1 + left, 1, width, inside.height()));
}

void LyricsPane::paintEvent(QPaintEvent* e) {
    if (!whole_ && (e->region() - glideStrips_).isEmpty()) {
        // Only what the glides brought in, drawn straight onto the pane at the top they moved to.
        glideStrips_ = QRegion();
        QPainter dc(this);
        dc.setClipRegion(e->region());
        dc.translate(1, 1);
        view_.DrawGlidedPane(index_, dc, QSize(std::max(1, width() - 2), std::max(1, height() - 2)));
        return;
    }
    // Anything more (uncovered, a resize, a change of lines) draws the whole inside again.
    Render();
    whole_ = false;
    glideStrips_ = QRegion();
    QPainter dc(this);
    dc.drawImage(1, 1, image_);
    // The frame as whole pixels of the window: a pen's line would leave half of them unpainted
    // on a screen of two device pixels to one.
    const QColor frame = view_.Colors().frame;
    dc.fillRect(0, 0, width(), 1, frame);
    dc.fillRect(0, height() - 1, width(), 1, frame);
    dc.fillRect(0, 0, 1, height(), frame);
    dc.fillRect(width() - 1, 0, 1, height(), frame);
}

void LyricsPane::wheelEvent(QWheelEvent* e) {
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0) view_.ScrollLyrics(steps);
    e->accept();
}

// Coordinates of the pane's inside, as the view draws it.
void LyricsPane::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = true;
    dragging_ = false;
    pressY_ = lastY_ = static_cast<int>(e->position().y());
    e->accept();
}

void LyricsPane::mouseMoveEvent(QMouseEvent* e) {
    const int y = static_cast<int>(e->position().y());
    if (!pressed_ || !(e->buttons() & Qt::LeftButton)) {
        view_.HoverLyrics(index_, y - 1);
        return;
    }
    if (!dragging_ && std::abs(y - pressY_) >= QApplication::startDragDistance()) dragging_ = true;
    if (dragging_ && y != lastY_) {
        view_.DragLyrics(y - lastY_);
        lastY_ = y;
    }
    e->accept();
}

void LyricsPane::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    if (!dragging_) view_.ClickLyrics(index_, static_cast<int>(e->position().y()) - 1);
    dragging_ = false;
    e->accept();
}

void LyricsPane::leaveEvent(QEvent* e) {
    view_.HoverLyrics(index_, -1);
    QWidget::leaveEvent(e);
}

void LyricsPane::keyPressEvent(QKeyEvent* e) {
    if (view_.LyricsPaneKey(e->key())) e->accept();
    else QWidget::keyPressEvent(e);
}

}  // namespace vl
