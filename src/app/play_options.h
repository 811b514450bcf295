#pragma once
// Command line of the terminal player.
#include <string>
#include <vector>

#include "engine/types.h"
#include "ui/play_order.h"

namespace vl {

struct PlayOptions {
    std::string audio;
    bool info = false;
    bool quiet = false;
    bool titles = false;
    bool timing = false;
    bool lyrics = false;
    bool lrc = false;
    bool words = false;      // with --lyrics: each word of enhanced lyrics as it starts
    bool lrcSource = false;  // with --lrc: where each file's lyrics came from
    bool list = false;
    bool downloadLyrics = false;
    std::string lyricsServer;  // empty: the "LyricsServer" setting
    // --lyrics-provider KIND=URL, in order: replaces the provider list for this run.
    std::vector<std::string> lyricsProviders;
    bool autoLyrics = false;  // with --lyrics: look lyrics up when a file has none
    bool replaceLyrics = false;
    std::string syncLyrics;    // --sync-lyrics: the text file whose lines are stamped
    RepeatMode repeat = RepeatMode::kNone;
    bool shuffle = false;
    int seekMs = -1;
    int stopAfterMs = -1;
    bool haveEq = false;
    EqualizerParams eq = DefaultEqualizer();
    int bass = -1;
    bool haveEffect[4] = {};
    EffectParams effect[4];
    OutputSettings output;
    int replayGainMode = -1;  // ReplayGainMode; -1: the player's setting
    bool scanGain = false;
    std::vector<std::string> files;
};

// 0 to go on, -1 after printing the help, else the exit status of a usage error.
int ParsePlayOptions(int argc, char** argv, PlayOptions& options);
int UsageError(const std::string& message);

}  // namespace vl
