#pragma once
// Plays a file through a PlayerEngine into the wav-fast backend and reads back what the
// device received.
#include <functional>
#include <string>
#include <vector>

#include "engine/player_engine.h"
#include "support/wav_file.h"

namespace vl::test {

struct CaptureOptions {
    int seekMs = -1;         // >= 0: seek there (while stopped) before playing
    int timeoutMs = 20000;   // for the run to end by itself
    // After a successful Open and the seek, before Play: a test's own checks of the engine.
    std::function<void(PlayerEngine&)> beforePlay;
    // A file queued to join the open one (QueueNext), before Play.
    std::string next;
    // After Play (and the queueing), while the run goes on.
    std::function<void(PlayerEngine&)> whilePlaying;
    // The device keeps time (wav:) instead of taking audio as fast as it comes (wav-fast:).
    bool realTime = false;
};

struct CaptureResult {
    bool opened = false;
    bool seeked = false;    // the seek asked for was taken
    bool finished = false;  // the run ended by itself within the time limit
    bool failed = false;    // the run reported failure
    int durationMs = 0;
    bool captured = false;  // the device's WAV file was read back
    PcmData pcm;            // empty when nothing reached the device
    // What the device got in each other format, in the order they first played (the WAV
    // device keeps one file per format).
    std::vector<PcmData> laterFormats;
    bool queued = false;    // the next file was taken to join
    int tracks = 0;         // WM_ENGINE_TRACK messages: joins heard
};

// Leaves the audio backend set to "null-fast".
CaptureResult PlayToPcm(const std::string& path, const std::string& workDir, const CaptureOptions& options);
CaptureResult PlayToPcm(const std::string& path, const std::string& workDir, int seekMs = -1);

}  // namespace vl::test
