/*
 * Deferred work runs through a helper object owned by the window. It watches the window's paint
 * events and a fallback timer, and whichever fires first runs the work once.
 */
#include "platform/qt/after_first_paint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace vl {

namespace {

class FirstPaintWatch : public QObject {
public:
    // Because the watch is parented to the window, it and its timers are destroyed with the
    // window, so nothing runs once the window is gone.
    FirstPaintWatch(QWidget* window, std::function<void()> work, int latestMs)
        : QObject(window), work_(std::move(work)) {
        window->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { Run(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // After the paint itself: the frame reaches the screen before the work starts.
        if (e->type() == QEvent::Paint && !queued_) {
            queued_ = true;
            QTimer::singleShot(0, this, [this] { Run(); });
        }
        return false;
    }

private:
    // Both timers can fire. The emptied work_ makes the second call return at once, and the local
    // copy keeps the work alive past deleteLater.
    void Run() {
        if (!work_) return;
        std::function<void()> work = std::move(work_);
        work_ = nullptr;
        deleteLater();
        work();
    }
    std::function<void()> work_;
    bool queued_ = false;
};

}  // namespace

void AfterFirstPaint(QWidget* window, std::function<void()> work, int latestMs) {
    if (!window || !work) return;
    new FirstPaintWatch(window, std::move(work), latestMs);
}

}  // namespace vl
