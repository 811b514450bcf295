/*
 * Plays a file through an EngineHarness while the audio backend writes to a WAV file of its own,
 * then reads that file back split by format into a CaptureResult. The harness's scope ends,
 * closing the engine, and the backend is switched to null-fast before the file is read. The steps
 * before Play run in a fixed order: seek, the beforePlay hook, queueing the next file. The
 * whilePlaying hook runs only when Play succeeded.
 */
#include "support/engine_capture.h"

#include <cstdio>
#include <iterator>

#include "platform/text.h"
#include "platform/wave_out.h"
#include "support/engine_harness.h"

namespace vl::test {

CaptureResult PlayToPcm(const std::string& path, const std::string& workDir, const CaptureOptions& options) {
    // The counter gives each call in this process its own file name, e.g. capture1.wav and then
    // capture2.wav, so one capture never reads another's file.
    static int serial = 0;
    const std::string out = workDir + "/capture" + std::to_string(++serial) + ".wav";
    CaptureResult r;
    SetAudioBackend((options.realTime ? "wav:" : "wav-fast:") + out);
    {
        EngineHarness h;
        r.opened = h.engine.Open(WidePath(path));
        if (r.opened) {
            r.durationMs = h.engine.GetDuration();
            if (options.seekMs >= 0) r.seeked = h.engine.Seek(options.seekMs);
            if (options.beforePlay) options.beforePlay(h.engine);
            if (!options.next.empty()) r.queued = h.engine.QueueNext(WidePath(options.next));
            intptr_t failed = 0;
            const bool playing = h.engine.Play();
            if (playing && options.whilePlaying) options.whilePlaying(h.engine);
            // failed takes the lParam of the stopping state message. finished needs both a
            // successful Play and kStopped within timeoutMs.
            r.finished = playing && h.WaitForState(kStopped, options.timeoutMs, &failed);
            r.failed = failed != 0;
            // Each bool adds 0 or 1, so this counts every WM_ENGINE_TRACK the harness took while
            // waiting.
            for (const Message& m : h.seen) r.tracks += m.message == WM_ENGINE_TRACK;
        }
        h.engine.Close();
    }
    SetAudioBackend("null-fast");
    // There is one PcmData per format in the order first played. The first is the main capture and
    // the rest go to laterFormats.
    std::vector<PcmData> files = ReadWavPerFormat(out, true);
    if (r.opened && !files.empty()) {
        r.captured = true;
        r.pcm = std::move(files.front());
        r.laterFormats.assign(std::make_move_iterator(files.begin() + 1), std::make_move_iterator(files.end()));
    }
    // The capture file is removed whether or not it was read.
    std::remove(out.c_str());
    return r;
}

CaptureResult PlayToPcm(const std::string& path, const std::string& workDir, int seekMs) {
    CaptureOptions options;
    options.seekMs = seekMs;
    return PlayToPcm(path, workDir, options);
}

}  // namespace vl::test
