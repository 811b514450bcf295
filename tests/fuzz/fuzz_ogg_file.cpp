// Ogg files of arbitrary bytes through the engine: open and, when taken, a whole play run,
// which must end on its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/player_engine.h"
#include "fuzz_temp_file.h"
#include "platform/message_sink.h"
#include "platform/text.h"
#include "platform/wave_out.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = (vl::SetAudioBackend("null-fast"), true);
    (void)once;
    std::string path;
    FILE* f = vl::fuzz::OpenTempFile(path);
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    vl::MessageQueue queue;
    vl::PlayerEngine engine;
    engine.SetNotifyWindow(&queue);
    if (engine.Open(vl::WidePath(path)) && engine.Play()) {
        vl::Message m;
        for (;;) {
            if (!queue.Get(m, 20000)) std::abort();
            if (m.message == vl::WM_ENGINE_STATE && m.wParam == vl::kStopped) break;
        }
    }
    engine.Close();
    return 0;
}
