/*
 * A transparent child widget that frames the focused widget's area with four highlight bars. Event
 * filters on the window and on each followed widget feed eventFilter. A keyboard focus-in records
 * marked_, and most other focus-ins clear it. Focus-out, resize, move, show and hide events
 * re-place the frame through Update, which asks the area callback for the rectangle.
 */
#include "platform/qt/focus_mark.h"

#include <QFocusEvent>
#include <QPainter>

#include "platform/screen_profile.h"

namespace vl {

namespace {
int Thickness() { return ScaleX(2); }
}  // namespace

FocusMark::FocusMark(QWidget& window, std::function<QRect(QWidget*)> area)
    : QWidget(&window), window_(window), area_(std::move(area)) {
    setObjectName(QStringLiteral("FocusMark"));
    // Clicks pass through the frame to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    Follow(window);
}

void FocusMark::Follow(QWidget& widget) { widget.installEventFilter(this); }

void FocusMark::Update() {
    // The frame shows only while the recorded widget still has the focus; otherwise the empty
    // rectangle hides it.
    const QRect area = marked_ && marked_->hasFocus() ? area_(marked_) : QRect();
    if (area.isEmpty()) {
        hide();
        return;
    }
    setGeometry(area);
    // Raised on every update so the frame stays above siblings that were added or raised later.
    raise();
    show();
    update();
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::ShortcutFocusReason;
        // Another window or a menu coming and going keeps the mark where it was.
        if (byKeys) marked_ = static_cast<QWidget*>(watched);
        else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) marked_ = nullptr;
        Update();
    } else {
        switch (event->type()) {
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide: Update(); break;
        default: break;
        }
    }
    // The event continues to its target, so the watched widgets still handle it.
    return QWidget::eventFilter(watched, event);
}

void FocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int t = Thickness();
    const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
    painter.fillRect(0, 0, width(), t, colour);
    painter.fillRect(0, height() - t, width(), t, colour);
    // The side bars start at t and span height - 2t so they do not overlap the top and bottom
    // bars.
    painter.fillRect(0, t, t, height() - 2 * t, colour);
    painter.fillRect(width() - t, t, t, height() - 2 * t, colour);
}

}  // namespace vl
