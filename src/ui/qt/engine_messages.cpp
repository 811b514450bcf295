#include "ui/qt/engine_messages.h"

#include <QCoreApplication>

#include "platform/message_sink.h"
#include "ui/qt/window_message.h"

namespace vl {

void EngineMessages::Drop(int message) { QCoreApplication::removePostedEvents(this, message); }

bool EngineMessages::event(QEvent* e) {
    const auto message = [e] { return static_cast<WindowMessageEvent*>(e); };
    switch (static_cast<int>(e->type())) {
    case WM_ENGINE_STATE:
        listener.OnEngineState(static_cast<int>(message()->wParam), static_cast<int>(message()->lParam));
        return true;
    case WM_ENGINE_PEAKS:
        listener.OnEnginePeaks(static_cast<int>(message()->wParam), static_cast<int>(message()->lParam));
        return true;
    case WM_ENGINE_TITLE: listener.OnStreamInfo(message()->wParam); return true;
    case WM_ENGINE_TRACK: listener.OnEngineTrack(); return true;
    default: return QObject::event(e);
    }
}

}  // namespace vl
