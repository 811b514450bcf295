/*
 * Turns the terminal player's arguments into a PlayOptions in one pass over argv. Each argument is
 * compared against the known switches. Options that take a value consume the argument after them.
 * Effect switches are matched through the kEffects table, and any argument not starting with '-'
 * becomes a file. The help text is printed in three pieces, the middle one built from the lyrics
 * provider table. After the loop come the checks that need every argument seen, and each error is
 * returned through UsageError as the status the caller should exit with.
 */
#include "app/play_options.h"

#include <cstdio>
#include <cstdlib>

#include "engine/effects/effect.h"

#include "platform/usage_error.h"

#include "lyrics/lyrics_providers.h"
#include "platform/text.h"

namespace vl {

namespace {

// The text ends mid-sentence at "KIND is one of:" because the provider kinds are printed right
// after it and kUsageAfterKinds after them, so the three pieces only read correctly in that order.
const char kUsage[] =
    "usage: versolune-play [options] FILE|FOLDER|PLAYLIST|URL...\n"
    "Plays the files, the audio files of folders, .m3u/.pls playlists and http:// stream URLs\n"
    "one after the other.\n"
    "\n"
    "  --audio BACKEND      pulse[:SINK], alsa[:DEVICE], null, null-fast, wav:PATH, wav-fast:PATH, auto\n"
    "  --info               print format and tags of each file, do not play\n"
    "  --seek MS            start each file at MS milliseconds\n"
    "  --stop-after MS      stop each run once the position reaches MS (a stream: MS after its start)\n"
    "  --eq E,P,B1,...,B10  equalizer: enable, preamp, ten bands (slider steps 0..64, 31 = 0 dB)\n"
    "  --bass LEVEL         bass boost 0..20\n"
    "  --reverb E,DELAY,RATE\n"
    "  --echo E,DELAY,RATE\n"
    "  --surround E,RATE\n"
    "  --chorus E,RATE      3D chorus\n"
    "  --buffer MS          output buffer length (at least 10)\n"
    "  --prebuffer PCT      part of the buffer queued before the device starts (0..100)\n"
    "  --scan               measure MPEG files by scanning every frame\n"
    "  --fade               fade in after seeks\n"
    "  --suppress-zero      cut leading and trailing silence\n"
    "  --always-open        keep the audio device open between tracks\n"
    "  --bit-perfect        no fade-in: with no effect, gain or volume the samples reach the\n"
    "                       device as decoded, at the file's depth and rate\n"
    "  --crossfade S        overlap the end of each track with the start of the next for S\n"
    "                       seconds (1..12; never between the tracks of an album in order)\n"
    "  --titles             print stream titles (title TEXT) and the station once known\n"
    "  --timing             print the milliseconds from Play to the playing state (timing\n"
    "                       playing MS) and to the first audio buffer queued (timing buffer MS)\n"
    "  --lyrics             print each lyric line as it becomes current (lyric MS TEXT)\n"
    "  --words              with --lyrics: each word of enhanced lyrics as it starts (word MS TEXT)\n"
    "  --auto-lyrics        with --lyrics: a file without lyrics has them looked up by its tags\n"
    "                       from the lyrics providers while it plays, stored as its .lrc and\n"
    "                       printed from then on (lyrics-found LRC_PATH); a song none of them\n"
    "                       knows is not asked about again for 7 days\n"
    "  --lrc                print the lyrics of each file (time, text, second text), do not play;\n"
    "                       time -1 for lyrics without times\n"
    "  --lrc-source         with --lrc: first a line source KIND PATH (file, sylt, uslt, comment,\n"
    "                       folder, none)\n"
    "  --list               print the playlist the arguments make (path, title), do not play\n"
    "  --download-lyrics    fetch each local file's lyrics from the lyrics providers by its tags\n"
    "                       (the file name without a title tag) into the .lrc file beside it\n"
    "                       (into the lyrics folder when its folder cannot be written), do not\n"
    "                       play; prints 'lyrics LRC_PATH' when stored, 'kept LRC_PATH'\n"
    "                       when one exists already, 'no-lyrics AUDIO_PATH' when none came\n"
    "  --lyrics-server URL  only the classic lyrics service at URL, for this run\n"
    "  --lyrics-provider KIND=URL\n"
    "                       the providers for this run, in the order given (repeatable);\n"
    "                       default: the player's \"LyricsProviders\" setting, else classic\n"
    "                       at \"LyricsServer\" then lrclib https://lrclib.net; KIND is one of:\n";

// After the kinds of lyrics provider, which come from their table.
const char kUsageAfterKinds[] =
    "  --replace            --download-lyrics replaces existing .lrc files\n"
    "  --sync-lyrics TEXT   play the one FILE and stamp the lines of the text file TEXT as they\n"
    "                       are sung: on a terminal Space stamps, Backspace undoes, q saves\n"
    "                       the .lrc and ends; piped, one command a line: stamp, undo, save\n"
    "  --repeat MODE        none, all or one\n"
    "  --shuffle            play the playlist in random order\n"
    "  --replaygain MODE    off, track, album or auto (album gain while an album plays in\n"
    "                       order); default: the player's setting\n"
    "  --scan-gain          measure each file's loudness (EBU R128) and print the ReplayGain\n"
    "                       values a tagger would write, and the album's; do not play\n"
    "  -q                   quiet: do not print play-state changes\n"
    "  --version            the version\n"
    "  --help               this text\n"
    "\n"
    "Exit status: 0 when every run ended normally, 1 when a run failed or a file could not be\n"
    "opened, 2 for a usage error. With --download-lyrics: 0 when every file has its lyric file\n"
    "at the end, else 1.\n";

// Reads comma-separated decimal integers into out and succeeds only when exactly count numbers
// were read with nothing else around them. For example, "1,5,40" with count 3 gives {1,5,40}.
// "1,,5" fails because strtol finds no digits after the second comma. "1 5" fails on the space
// after the 1.
bool ParseInts(const char* text, std::vector<int>& out, size_t count) {
    // out is emptied first, so the size checked at the end counts only the numbers of this text.
    out.clear();
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        // An empty field or a non-digit where a number must start ends the parse as a failure.
        if (end == p) return false;
        out.push_back(static_cast<int>(v));
        p = end;
        // A comma moves on to the next number and any other character after a number fails. A
        // comma at the very end just ends the loop, so "1,2," counts as two numbers.
        if (*p == ',') ++p;
        else if (*p) return false;
    }
    return out.size() == count;
}

// Scans kEffects in table order for the entry whose switch text equals the argument. nullptr tells
// the caller's chain that this is not an effect option.
const EffectDescriptor* EffectOfOption(const std::string& option) {
    for (const EffectDescriptor* e : kEffects)
        if (option == e->option) return e;
    return nullptr;
}

}  // namespace

int UsageError(const std::string& message) { return UsageError("versolune-play", message); }

// Returns 0 to go on, or the exit status.
int ParsePlayOptions(int argc, char** argv, PlayOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the value by advancing i, so the loop then resumes after it.
        // At the end of argv it returns nullptr and leaves i alone. A value starting with '-' is
        // still taken, so "--seek -5" reads -5.
        auto needValue = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        std::vector<int> v;
        // Help and --version return -1 rather than 0, so the caller ends without playing, and the
        // exit status is left to it.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            // The list of provider kinds is built from the provider table, so the help names
            // exactly the kinds ParseLyricsProvider accepts.
            std::fputs(LyricsProviderKindsHelp(25).c_str(), stdout);
            std::fputs(kUsageAfterKinds, stdout);
            return -1;
        } else if (a == "--version") {
            std::printf("versolune-play %s\n", VERSOLUNE_VERSION);
            return -1;
        } else if (a == "-q") {
            // Plain switches only set their flag, and the shown code does not check how they
            // combine, for example --words without --lyrics.
            o.quiet = true;
        } else if (a == "--lyrics") {
            o.lyrics = true;
        } else if (a == "--lrc") {
            o.lrc = true;
        } else if (a == "--words") {
            o.words = true;
        } else if (a == "--lrc-source") {
            o.lrcSource = true;
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--download-lyrics") {
            o.downloadLyrics = true;
        } else if (a == "--replace") {
            o.replaceLyrics = true;
        } else if (a == "--lyrics-server") {
            const char* value = needValue(a.c_str());
            // An empty URL counts as missing, since an empty lyricsServer means the player's
            // setting.
            if (!value || !*value) return UsageError("--lyrics-server needs a URL");
            o.lyricsServer = value;
        } else if (a == "--sync-lyrics") {
            const char* value = needValue(a.c_str());
            if (!value || !*value) return UsageError("--sync-lyrics needs a text file");
            o.syncLyrics = value;
        } else if (a == "--lyrics-provider") {
            // The KIND=URL text is parsed here only so that a bad one fails before anything plays.
            // What is stored is the raw UTF-8 argument, in the order given, and the parsed entry
            // is not kept.
            const char* value = needValue(a.c_str());
            LyricsProviderEntry provider;
            if (!value || !ParseLyricsProvider(Utf8ToWide(value), provider))
                return UsageError("--lyrics-provider needs KIND=URL (" + LyricsProviderKindNames() +
                                  ", an http or https URL)");
            o.lyricsProviders.push_back(value);
        } else if (a == "--auto-lyrics") {
            o.autoLyrics = true;
        } else if (a == "--shuffle") {
            o.shuffle = true;
        } else if (a == "--repeat") {
            const char* value = needValue(a.c_str());
            // A missing value becomes an empty mode and gets the same usage error as an unknown
            // word.
            std::string mode = value ? value : "";
            if (mode == "none") o.repeat = RepeatMode::kNone;
            else if (mode == "all") o.repeat = RepeatMode::kAll;
            else if (mode == "one") o.repeat = RepeatMode::kOne;
            else return UsageError("--repeat needs none, all or one");
        } else if (a == "--replaygain") {
            const char* value = needValue(a.c_str());
            const std::string mode = value ? value : "";
            // The index into kModes is the stored mode: off 0, track 1, album 2, auto 3.
            const char* const kModes[] = {"off", "track", "album", "auto"};
            // Resetting to -1 first makes a bad second --replaygain fail even after a good first
            // one, instead of silently keeping the earlier mode.
            o.replayGainMode = -1;
            for (int m = 0; m < 4; ++m)
                if (mode == kModes[m]) o.replayGainMode = m;
            if (o.replayGainMode < 0) return UsageError("--replaygain needs off, track, album or auto");
        } else if (a == "--scan-gain") {
            o.scanGain = true;
        } else if (a == "--titles") {
            o.titles = true;
        } else if (a == "--timing") {
            o.timing = true;
        } else if (a == "--info") {
            o.info = true;
        } else if (a == "--scan") {
            o.output.scanCompletely = 1;
        } else if (a == "--fade") {
            o.output.fade = 1;
        } else if (a == "--suppress-zero") {
            o.output.suppressZeroSamples = 1;
        } else if (a == "--always-open") {
            o.output.alwaysOpenDev = 1;
        } else if (a == "--bit-perfect") {
            o.output.bitPerfect = 1;
        } else if (const EffectDescriptor* effect = EffectOfOption(a)) {
            // With a switch: E,RATE or E,DELAY,RATE; without: the level.
            const char* value = needValue(a.c_str());
            if (!value) return UsageError(a + " needs a value");
            // Effects without an enable switch take one number, the level. With a switch they take
            // three numbers when they have a delay, else two. For "--reverb 1,300,40" count is 3
            // and the params are {1,300,40}. For "--surround 1,60" count is 2 and the delay slot
            // gets 0, giving {1,0,60}. v[count - 1] is the rate in both cases.
            const int count = !effect->enableValue ? 1 : effect->delayValue ? 3 : 2;
            if (!ParseInts(value, v, count))
                return UsageError(a + (count == 1 ? " needs a number" : count == 2 ? " needs E,RATE" : " needs E,DELAY,RATE"));
            // Repeating an effect switch overwrites the earlier values, so the last one wins.
            o.haveEffect[effect->kind] = true;
            o.effect[effect->kind] = count == 1 ? LevelParams(v[0]) : EffectParams{v[0], count == 3 ? v[1] : 0, v[count - 1]};
        } else if (a == "--audio" || a == "--seek" || a == "--stop-after" || a == "--eq" || a == "--buffer" ||
                   a == "--prebuffer" || a == "--crossfade") {
            // All these options need a value, so a missing one is reported here once for the whole
            // group.
            const char* value = needValue(a.c_str());
            if (!value) return UsageError(a + " needs a value");
            if (a == "--audio") {
                o.audio = value;
            } else if (a == "--eq") {
                // The twelve numbers are enable, preamp and then the ten band slider steps, in the
                // order the usage line gives. No ranges are checked here.
                if (!ParseInts(value, v, 12)) return UsageError("--eq needs twelve numbers");
                o.haveEq = true;
                o.eq.enable = v[0];
                o.eq.preamp = v[1];
                for (int b = 0; b < 10; ++b) o.eq.band[b] = v[2 + b];
            } else {
                // What remains takes one integer. Only --crossfade is range-checked on the spot,
                // while buffer and prebuffer are checked after the loop. The final else can only
                // be --prebuffer, since --audio and --eq were handled above.
                if (!ParseInts(value, v, 1)) return UsageError(a + " needs a number");
                if (a == "--seek") o.seekMs = v[0];
                else if (a == "--stop-after") o.stopAfterMs = v[0];
                else if (a == "--buffer") o.output.bufferLenMs = v[0];
                else if (a == "--crossfade" && (v[0] < 1 || v[0] > 12)) return UsageError("--crossfade needs 1 to 12 seconds");
                else if (a == "--crossfade") o.output.crossfadeSeconds = v[0];
                else o.output.prebufferPercent = v[0];
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // Any other argument starting with '-' is unknown. A lone "-" skips this test and is
            // kept as a file argument.
            return UsageError("unknown option " + a);
        } else {
            // Files keep their command-line order.
            o.files.push_back(a);
        }
    }
    // These checks need the whole command line. The --sync-lyrics file count is only known after
    // the last argument. The buffer and prebuffer limits also apply to values that were never
    // given and kept what OutputSettings started with.
    if (o.files.empty()) return UsageError("no file given");
    if (!o.syncLyrics.empty() && o.files.size() != 1) return UsageError("--sync-lyrics takes one music file");
    if (o.output.bufferLenMs < 10) return UsageError("--buffer must be at least 10");
    if (o.output.prebufferPercent < 0 || o.output.prebufferPercent > 100)
        return UsageError("--prebuffer must lie in 0..100");
    return 0;
}


}  // namespace vl
