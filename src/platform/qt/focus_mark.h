#pragma once
// A frame in the highlight colour around the part of a window that has the keyboard focus,
// shown once the focus was moved with the keyboard (Tab, Backtab, a shortcut) and gone when
// it moves with the mouse, as desktop toolkits show theirs. It lies over the window's
// children, lets the mouse through and paints only the frame.
#include <QWidget>

#include <functional>

namespace vl {

class FocusMark : public QWidget {
public:
    // area: for a widget of window that took the focus, the rectangle (in window coordinates)
    // to mark; an empty one marks nothing.
    FocusMark(QWidget& window, std::function<QRect(QWidget* focused)> area);

    // Follows the focus of these widgets (the window itself is followed always).
    void Follow(QWidget& widget);
    // Places the mark again (after the window's layout changed).
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget& window_;
    std::function<QRect(QWidget*)> area_;
    QWidget* marked_ = nullptr;
};

}  // namespace vl
