/*
 * Turns engine messages into posted Qt events; under ThreadSanitizer it also reports each event's
 * handoff between threads.
 */
#include "ui/qt/window_message.h"

#include <QCoreApplication>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace vl {

#if defined(__SANITIZE_THREAD__)
namespace {
// Qt calls this for every delivery, with the event in notifyData[1]; it acquires what the
// constructor released.
bool TakeFromSender(void** notifyData) {
    __tsan_acquire(notifyData[1]);  // the event
    return false;                   // delivered as usual
}
}  // namespace

void HandOverToReceiver(QEvent* event) {
    // A function-local static registers the callback once, at the first message event made.
    static const bool taking = QInternal::registerCallback(QInternal::EventNotifyCallback, TakeFromSender);
    (void)taking;
    __tsan_release(event);
}
#endif

void WindowMessageSink::Post(unsigned message, uintptr_t wParam, intptr_t lParam) {
    // Numbers outside Qt's user range would clash with Qt's own event types, so they are dropped.
    if (message < QEvent::User || message > QEvent::MaxUser) return;
    QCoreApplication::postEvent(window_, new WindowMessageEvent(static_cast<int>(message), wParam, lParam));
}

void PostCommand(QObject* window, int id) {
    // The command id travels in wParam, and lParam is 0.
    QCoreApplication::postEvent(window, new WindowMessageEvent(kCommandEvent, static_cast<uintptr_t>(id), 0));
}

}  // namespace vl
