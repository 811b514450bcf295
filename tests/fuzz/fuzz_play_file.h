#pragma once
// For fuzz targets that play a file through the engine: open it and, when taken, a whole play
// run on the fast null device, which must end on its own (a hang aborts).
#include <cstdlib>
#include <string>

#include "engine/player_engine.h"
#include "platform/message_sink.h"
#include "platform/text.h"
#include "platform/wave_out.h"

namespace vl::fuzz {

inline void PlayWholeFile(const std::string& path) {
    static bool once = (SetAudioBackend("null-fast"), true);
    (void)once;
    MessageQueue queue;
    PlayerEngine engine;
    engine.SetNotifyWindow(&queue);
    if (engine.Open(WidePath(path)) && engine.Play()) {
        Message m;
        for (;;) {
            if (!queue.Get(m, 20000)) std::abort();
            if (m.message == WM_ENGINE_STATE && m.wParam == kStopped) break;
        }
    }
    engine.Close();
}

}  // namespace vl::fuzz
