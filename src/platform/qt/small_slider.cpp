/*
 * A vertical slider drawn as a grey bar with a bitmap thumb and one tick line, driven through a
 * trackbar-like message call. The background image holding the bar and tick is redrawn on resize
 * and on range or tick changes. Painting draws that image, a focus outline when focused, and the
 * thumb at the current position. Keys and the mouse go through UserSetPos, which clamps, repaints
 * only the old and new thumb areas and emits vScroll. Program-set positions do not emit vScroll.
 */
#include "platform/qt/small_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/qt/bitmap_stretch.h"
#include "platform/qt/image_list.h"

namespace vl {

// A dpi of zero or less falls back to 96.
SmallSlider::SmallSlider(QWidget* parent, int dpi) : QWidget(parent), dpi_(dpi > 0 ? dpi : 96) {
    setObjectName(QStringLiteral("SmallSlider"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The thumb is cut once, here, at the device pixel ratio the widget has at construction.
    thumb_ = ResourceCellPixmap(kResSliderThumb, 11, 0, S(11), devicePixelRatioF()).toImage();
    DrawBackground();
}

SmallSlider::~SmallSlider() = default;

int SmallSlider::S(int n) const { return ScalePixels(n, dpi_); }

// When minimum_ exceeds maximum_, the result is minimum_, because that check runs last.
int SmallSlider::Clamp(int value) const {
    if (value > maximum_) value = maximum_;
    if (value < minimum_) value = minimum_;
    return value;
}

int SmallSlider::ThumbY(int value) const {
    if (maximum_ == minimum_) return 0;
    // Maps a value linearly onto the track, truncating: a track of 100 with range 0..50 puts value
    // 25 at 50.
    return static_cast<int>(static_cast<double>(Track()) / (maximum_ - minimum_) * (value - minimum_));
}

QRect SmallSlider::ThumbRect(int value) const { return QRect(Centre() - S(5), ThumbY(value), S(11), S(11)); }

int SmallSlider::ValueFromY(int y) const {
    if (maximum_ == minimum_ || Track() <= 0) return minimum_;
    // The inverse map: y 50 on a track of 100 with range 0..50 gives 25. A y off the track is
    // clamped later by UserSetPos.
    return static_cast<int>(static_cast<double>(maximum_ - minimum_) / Track() * y + minimum_);
}

void SmallSlider::SetPos(bool redraw, int position) {
    // Redraw is optional, and no vScroll is emitted for a position set this way.
    position_ = Clamp(position);
    if (redraw) update();
}

void SmallSlider::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    position_ = Clamp(position_);
    DrawBackground();
    update();
}

void SmallSlider::SetTic(int value) {
    tick_ = value;
    DrawBackground();
    update();
}

intptr_t SmallSlider::SendTrackbarMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case kTbmGetPos: return position_;
    case kTbmGetRangeMin: return minimum_;
    case kTbmGetRangeMax: return maximum_;
    case kTbmSetTic: SetTic(static_cast<int>(lParam)); return 0;
    case kTbmSetPos: SetPos(wParam != 0, static_cast<int>(lParam)); return 0;
    case kTbmSetRange:
        // The low 16 bits give the minimum and the next 16 the maximum: lParam 0x00640000 sets
        // 0..100.
        SetRange(static_cast<int>(lParam & 0xFFFF), static_cast<int>((static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF));
        return 0;
    default: return 0;
    }
}

void SmallSlider::UserSetPos(int position) {
    position = Clamp(position);
    if (position == position_) return;
    // Only the union of the old and new thumb rectangles is repainted.
    QRect dirty = ThumbRect(position_).united(ThumbRect(position));
    position_ = position;
    update(dirty);
    // The position goes in the high 16 bits and kSbThumbPosition in the low ones, so position 3
    // sends 3 * 65536 + kSbThumbPosition.
    emit vScroll(static_cast<quint32>(position) * 65536u + kSbThumbPosition, this);
}

void SmallSlider::DrawBackground() {
    // At least 1x1 so the image is never null before the layout gives the widget a size.
    QSize size = this->size().expandedTo(QSize(1, 1));
    background_ = QImage(size, QImage::Format_RGB32);
    background_.fill(Qt::white);
    QPainter painter(&background_);
    const int c = Centre();
    if (maximum_ != minimum_) {
        painter.setPen(Qt::black);
        const int y = ThumbY(tick_) + S(5);
        painter.drawLine(c - S(7), y, c + S(8) - 1, y);  // the end point is not drawn
    }
    // The bar's left half-width grows with dpi: (96+12)*4/96 = 4 at 96 dpi and 624/96 = 6 at 144
    // dpi.
    const int half = ((dpi_ + 12) * 4) / 96;
    painter.fillRect(QRect(c - half, 0, half + S(5), size.height()), QColor(192, 192, 192));
}

void SmallSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, background_);
    const int c = Centre();
    const int bottom = height();
    if (hasFocus()) {
        painter.setPen(Qt::black);
        const QPoint outline[] = {{c - S(4), 0}, {c - S(4), bottom - S(1)}, {c + S(5) - S(1), bottom - S(1)},
                                  {c + S(5) - S(1), 0}, {c - S(4), 0}};
        painter.drawPolyline(outline, 5);
    }
    // With no thumb bitmap, only the background and outline are drawn.
    if (!thumb_.isNull()) painter.drawImage(c - S(5), ThumbY(position_), thumb_);
}

void SmallSlider::resizeEvent(QResizeEvent*) { DrawBackground(); }
void SmallSlider::focusInEvent(QFocusEvent*) { update(); }
void SmallSlider::focusOutEvent(QFocusEvent*) { update(); }

void SmallSlider::keyPressEvent(QKeyEvent* event) {
    // A page is a fifth of the range: 20 for 0..100, and 0 for a range narrower than 5.
    const int page = (maximum_ - minimum_) / 5;
    switch (event->key()) {
    case Qt::Key_PageUp: UserSetPos(position_ - page); break;
    case Qt::Key_PageDown: UserSetPos(position_ + page); break;
    case Qt::Key_End: UserSetPos(maximum_); break;
    case Qt::Key_Home: UserSetPos(minimum_); break;
    case Qt::Key_Left:
    // Down and Left raise the value while Up and Right lower it, so the value grows toward the
    // bottom.
    case Qt::Key_Down: UserSetPos(position_ + 1); break;
    case Qt::Key_Up:
    case Qt::Key_Right: UserSetPos(position_ - 1); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void SmallSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    setFocus(Qt::MouseFocusReason);
    // A click jumps the thumb straight to the clicked position rather than stepping toward it.
    UserSetPos(ValueFromY(event->position().toPoint().y()));
}

void SmallSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) UserSetPos(ValueFromY(event->position().toPoint().y()));
}

// Only the left button ends the drag, matching the only button that starts one.
void SmallSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace vl
