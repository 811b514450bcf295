// versolune-play: the terminal player on the same engine, playlist and lyrics as the window.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/download_lyrics.h"
#include "app/play_options.h"
#include "app/scan_gain.h"
#include "app/sync_lyrics.h"
#include "app/terminal_controls.h"
#include "engine/input/plugin_host.h"
#include "engine/input/source.h"
#include "engine/player_engine.h"
#include "lyrics/background_lyrics.h"
#include "lyrics/line_timer.h"
#include "lyrics/lyric_line_printer.h"
#include "lyrics/lyrics_model.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/lyrics_sources.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "platform/printable_text.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "settings/player_settings.h"
#include "ui/background_loudness.h"
#include "ui/playlist.h"

using namespace vl;

namespace {

std::string Quoted(const std::wstring& text) {
    std::string out = "\"";
    for (char c : PrintableText(text)) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

void PrintTags(const TagInfo& tags) {
    std::printf(" title=%s artist=%s album=%s year=%d track=%d genre=%s comment=%s", Quoted(tags.title).c_str(),
                Quoted(tags.artist).c_str(), Quoted(tags.album).c_str(), tags.year, tags.track,
                Quoted(tags.genre).c_str(), Quoted(tags.comment).c_str());
}

void PrintInfo(PlayerEngine& engine) {
    TrackInfo info;
    engine.GetTrackInfo(info);
    std::printf("source=%s", engine.GetSource().name);
    std::wstring plugin, codec;
    if (engine.DescribePluginFile(plugin, codec)) {
        std::printf(" plugin=%s", PrintableText(plugin).c_str());
        if (!codec.empty()) std::printf(" codec=%s", PrintableText(codec).c_str());
    }
    std::printf(" version=%d layer=%d channels=%d rate=%d bitrate=%d duration_ms=%d", info.version, info.layer,
                info.channels, info.sampleRate, info.bitrate, info.duration);
    const ReplayGainTags gains = engine.GetReplayGainTags();
    if (gains.hasTrack) std::printf(" track_gain=%.2f track_peak=%.6f", gains.trackGain, gains.trackPeak);
    if (gains.hasAlbum) std::printf(" album_gain=%.2f album_peak=%.6f", gains.albumGain, gains.albumPeak);
    const ReplayGainChoice gain = engine.GetReplayGainChoice();
    std::printf(" replaygain=%s gain_db=%.2f scale=%.6f", gain.source, gain.gainDb, gain.scale);
    TagInfo tags{};
    if (engine.GetTagInfo(tags)) PrintTags(tags);
    std::printf("\n");
}

// A file with no audio the player can take may still carry tags (a bare tag file, a file cut
// before its first frame): those are printed after source=none, and stderr says why. False
// when it has none either.
bool PrintTagsOnly(PlayerEngine& engine, const std::wstring& path) {
    TagInfo tags{};
    if (Playlist::IsUrl(path) || !engine.ReadFileTags(path, tags)) return false;
    std::printf("source=none");
    PrintTags(tags);
    std::printf("\n");
    std::fprintf(stderr, "versolune-play: no audio to play in %s, only tags\n", PrintableText(path).c_str());
    return true;
}

// Each tag of the model: time in ms, text and second text, tab-separated; lines without times
// have the time -1.
void PrintLyrics(const LyricsModel& model) {
    if (model.IsUnsynced()) {
        for (int i = 0; i < model.GetLineCount(); ++i) {
            const LyricLine& line = model.GetLine(i);
            std::printf("-1\t%s\t%s\n", PrintableText(line.text).c_str(),
                        line.secondText ? PrintableText(*line.secondText).c_str() : "");
        }
        return;
    }
    for (int i = 0; i < model.GetTagCount(); ++i) {
        const LyricTag& tag = model.GetTag(i);
        if (tag.time >= kLyricEndTime) break;
        const LyricLine& line = model.GetLine(tag.lineIndex);
        std::printf("%lld\t%s\t%s\n", static_cast<long long>(std::llround(tag.time * 1000.0)),
                    PrintableText(line.text).c_str(),
                    line.secondText ? PrintableText(*line.secondText).c_str() : "");
    }
}

// Station texts and titles of a stream, each printed when it first appears or changes.
struct StreamPrinter {
    bool stationShown = false;
    std::wstring lastTitle;

    void Poll(PlayerEngine& engine) {
        if (stationShown) return;
        std::wstring name, genre, url;
        if (!engine.GetStreamInfo(&name, &genre, &url)) return;
        stationShown = true;
        std::printf("station name=%s genre=%s url=%s\n", Quoted(name).c_str(), Quoted(genre).c_str(),
                    Quoted(url).c_str());
        std::fflush(stdout);
    }
    void Title(PlayerEngine& engine) {
        std::wstring title;
        engine.GetStreamTitle(title);
        if (title == lastTitle) return;
        lastTitle = title;
        std::printf("title %s\n", PrintableText(title).c_str());
        std::fflush(stdout);
    }
};

// Follows the play position like the lyrics display: a check every 333 ms (an incremental
// search when the position moved forward by at most a second, else a full one), and another
// check when the next line is due by the clock, so that a line prints on its tag. The lyrics
// run on the position moved by the offset for all songs; the lines print the engine's.
struct LyricsFollower {
    static constexpr uint32_t kCheckMs = 333;
    LyricsModel* model = nullptr;
    int offsetMs = SavedLyricsOffsetMs();
    bool words = false;  // print each word of the current line as it starts
    std::vector<bool> wordShown;
    LineTimer timer;
    uint32_t lastCheck = 0;
    static constexpr int kNoPosition = INT_MIN;  // an early offset makes positions below 0
    int lastPosition = kNoPosition;
    LyricLineTracker shown;

    // Checks when forced, when the period is over or when a line is due; returns the
    // milliseconds until the next check is wanted.
    uint32_t Poll(PlayerEngine& engine, bool force) {
        if (!model || !model->IsLoaded()) return kCheckMs;
        uint32_t now = GetTickCount();
        LineTimer::Due due = timer.NextDue(*model, now);
        bool lineDue = due.delayMs == 0;
        if (force || lineDue || now - lastCheck >= kCheckMs) {
            Check(engine);
            now = lastCheck;
            due = timer.NextDue(*model, now);
        }
        uint32_t wait = kCheckMs - std::min(kCheckMs, now - lastCheck);
        if (due.Any()) wait = std::min(wait, static_cast<uint32_t>(due.delayMs));
        return wait;
    }

    void Check(PlayerEngine& engine) {
        int position = engine.GetPosition();
        const int lyricsPosition = position + offsetMs;
        lastCheck = GetTickCount();
        timer.Anchor(lyricsPosition, lastCheck, engine.GetState() == kPlaying);
        int moved = lyricsPosition - lastPosition;
        bool incremental = lastPosition != kNoPosition && moved > 0 && moved <= 1000;
        lastPosition = lyricsPosition;
        model->Locate(lyricsPosition * 0.001, incremental, false);
        const VisibleLine& current = model->GetVisibleLine(kLyricCurrentSlot);
        if (!current.line) return;
        if (shown.Changed(current)) {
            wordShown.assign(current.line->words.size(), false);
            PrintLyricLine(stdout, position, *current.line);
        }
        // Words that have started, in the order of the line.
        for (size_t i = 0; words && i < current.line->words.size(); ++i) {
            const LyricWord& word = current.line->words[i];
            if (wordShown[i] || lyricsPosition * 0.001 < word.time) continue;
            wordShown[i] = true;
            std::printf("word %d %s\n", position, PrintableText(WordText(current.line->text, word)).c_str());
        }
        std::fflush(stdout);
    }
};

// With --timing: milliseconds from Play to the first "playing" state and to the first audio
// buffer queued to the device, each printed once per run.
struct StartTiming {
    bool on = false;
    uint32_t start = 0;
    bool playingShown = false;
    bool bufferShown = false;

    bool Waiting() const { return on && !bufferShown; }
    void Print(const char* what) {
        std::printf("timing %s %u\n", what, static_cast<unsigned>(GetTickCount() - start));
        std::fflush(stdout);
    }
    void Poll(PlayerEngine& engine) {
        if (!Waiting()) return;
        uint32_t audioTotal = 0, audioUsed = 0, streamTotal = 0, streamUsed = 0;
        engine.GetBufferInfo(audioTotal, audioUsed, streamTotal, streamUsed);
        if (audioUsed == 0) return;
        bufferShown = true;
        Print("buffer");
    }
    void State(int state) {
        if (!on || state != kPlaying || playingShown) return;
        playingShown = true;
        Print("playing");
    }
};

// The keys and the status line of a terminal session; inactive when piped or quiet.
struct LiveControls {
    TerminalControls terminal;
    bool stdoutIsTerminal = false;
    std::string title;
    KeyAction ended = KeyAction::None;  // Next, Previous or Quit ended the run
    RepeatMode repeat = RepeatMode::kNone;
    bool shuffle = false;
    int skipFadeMs = 0;  // a skip fades out (tracks crossfade)

    static std::string Clock(int ms) {
        int s = std::max(ms, 0) / 1000;
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%d:%02d", s / 60, s % 60);
        return buf;
    }
    void Status(PlayerEngine& engine) {
        static const char* const kStates[] = {"stopped", "playing", "paused", "starting"};
        static const char* const kRepeat[] = {"", " [repeat all]", " [repeat one]"};
        int state = engine.GetState();
        int volume = static_cast<int>((GetWaveVolume() & 0xFFFF) * 100 / 65535);
        std::string line = std::string("[") + kStates[state & 3] + "] " + Clock(engine.GetPosition());
        if (engine.GetDuration() > 0) line += " / " + Clock(engine.GetDuration());
        line += "  " + PrintableText(title) + "  vol " + std::to_string(volume) + "%" + kRepeat[RepeatSetting(repeat)] +
                (shuffle ? " [shuffle]" : "");
        terminal.ShowStatus(line);
    }
    // Carries out a key; true when it ends the run.
    bool Apply(KeyAction action, PlayerEngine& engine) {
        switch (action) {
        case KeyAction::Pause: engine.Pause(); return false;
        case KeyAction::SeekBack: engine.Seek(std::max(engine.GetPosition() - 5000, 0)); return false;
        case KeyAction::SeekForward: engine.Seek(engine.GetPosition() + 5000); return false;
        case KeyAction::VolumeUp:
        case KeyAction::VolumeDown: {
            int level = static_cast<int>(GetWaveVolume() & 0xFFFF);
            level = std::clamp(level + (action == KeyAction::VolumeUp ? 3277 : -3277), 0, 65535);
            SetWaveVolume(static_cast<uint32_t>(level) | (static_cast<uint32_t>(level) << 16));
            return false;
        }
        case KeyAction::Repeat: repeat = NextRepeat(repeat); return false;
        case KeyAction::Shuffle: shuffle = !shuffle; return false;
        case KeyAction::Next:
        case KeyAction::Previous:
            ended = action;
            engine.FadeOutAndStop(skipFadeMs);
            return true;
        case KeyAction::Quit:
            ended = action;
            engine.Stop();
            return true;
        default: return false;
        }
    }
};

std::vector<LyricsProviderEntry> ProvidersOf(const PlayOptions& o);

// The playlist entry heard, its lyrics, and the entry queued to follow it without a gap.
struct Heard {
    Playlist& playlist;
    const PlayOptions& o;
    BackgroundLyrics& background;
    int index = -1;
    LyricsModel lyrics;
    bool haveLyrics = false;
    bool lookingUp = false;  // the background lookup works for this entry
    std::string title;
    int queuedIndex = -1;

    Heard(Playlist& list, const PlayOptions& options, BackgroundLyrics& lookup)
        : playlist(list), o(options), background(lookup) {}

    // The entry at i is the one heard now: its lyrics (looked up in the background when
    // asked and missing) and title.
    void Take(PlayerEngine& engine, int i) {
        index = i;
        playlist.SetCurrentIndex(i);
        playlist.MarkOpened(i);
        PlaylistEntry& entry = *playlist.GetEntry(i);
        background.Cancel();
        lookingUp = false;
        lyrics.Clear();
        const bool local = !Playlist::IsUrl(entry.path);
        haveLyrics = o.lyrics && local &&
                     LoadLyricsFor(lyrics, entry, LyricsFolderSetting()).kind != LyricsSourceKind::kNone;
        if (o.lyrics && o.autoLyrics && !haveLyrics && local) {
            engine.GetTrackInfo(entry.trackInfo);
            TakeEngineTags(engine, entry.tags);
            background.Start(entry, ProvidersOf(o), LyricsFolderSetting());
            lookingUp = background.Busy();
        }
        std::wstring text;
        playlist.GetEntryTitle(i, text);
        title = WideToUtf8(text);
    }
    // Queues the entry the play order gives after the one heard. Each file starts at --seek
    // and stops at --stop-after, so those runs end one by one.
    void QueueFollowing(PlayerEngine& engine, RepeatMode repeat) {
        queuedIndex = -1;
        if (o.seekMs >= 0 || o.stopAfterMs >= 0) return;
        const int next = JoinedNext(playlist, repeat);
        if (next < 0 || Playlist::IsUrl(playlist.GetEntry(next)->path)) return;
        if (engine.QueueNext(playlist.GetEntry(next)->path, !AlbumGoesOn(playlist, index, next))) queuedIndex = next;
    }
};

// The loop's messages without the peak levels: the terminal shows no meter, and a level
// arrives with every output buffer, which would wake the loop hundreds of times a second.
class PlayMessages : public MessageQueue {
public:
    void Post(unsigned message, uintptr_t wParam, intptr_t lParam) override {
        if (message != WM_ENGINE_PEAKS) MessageQueue::Post(message, wParam, lParam);
    }
};

// How far a run has come for --stop-after: a file's position; a stream counts the time since
// its run started, so that one whose bytes do not come still stops.
int StopAfterProgress(PlayerEngine& engine, uint32_t runStart) {
    if (&engine.GetSource() == &kStreamSource) return static_cast<int>(GetTickCount() - runStart);
    return engine.GetPosition();
}

// How long the loop may wait for a message before its next pass: keys, the status line and
// station texts want a pass every 20 ms, lyrics one when their next line is due (at most 20 ms
// away); otherwise only the stop time needs one.
uint32_t PassWait(PlayerEngine& engine, const PlayOptions& o, const StartTiming& timing,
                  const LyricsFollower& follower, uint32_t lyricsWait, const LiveControls& live, bool stopping,
                  uint32_t runStart) {
    if (timing.Waiting()) return 1;
    if (live.terminal.Active() || o.titles) return 20;
    if (follower.model) return std::min<uint32_t>(lyricsWait, 20);
    constexpr int kIdleMs = 250;
    if (stopping || o.stopAfterMs < 0) return kIdleMs;
    return static_cast<uint32_t>(std::clamp(o.stopAfterMs - StopAfterProgress(engine, runStart), 1, kIdleMs));
}

// Plays the open source to its end; true when the run ended normally.
// Takes the background lookup's lyrics into found once it has them; true when they came.
bool TakeFoundLyrics(BackgroundLyrics& background, LyricsModel& found, const PlaylistEntry& entry) {
    AutoLyricsOutcome outcome;
    std::wstring path;
    if (!background.TakeOutcome(outcome, path)) return false;
    if (outcome.result != LookupResult::kFound) {
        if (outcome.result == LookupResult::kFailed)
            std::fprintf(stderr, "versolune-play: lyrics lookup failed: %s\n", PrintableText(outcome.error).c_str());
        return false;
    }
    std::printf("lyrics-found %s\n", PrintableText(outcome.stored).c_str());
    const TagInfo tags = entry.tags;
    return LoadLyricsFor(found, path, &tags, LyricsFolderSetting()).kind != LyricsSourceKind::kNone;
}

// A background lookup started for the entry heard puts its lyrics into heard.lyrics, followed
// from the moment they arrive.
bool PlayOne(PlayerEngine& engine, MessageQueue& queue, const PlayOptions& o, Heard& heard, LiveControls& live) {
    if (o.seekMs >= 0 && !engine.Seek(o.seekMs)) {
        std::fprintf(stderr, "versolune-play: cannot seek to %d ms in %s (length %d ms)\n", o.seekMs,
                     PrintableText(engine.GetPath()).c_str(), engine.GetDuration());
        return false;
    }
    StartTiming timing;
    timing.on = o.timing;
    timing.start = GetTickCount();
    if (!engine.Play()) return false;
    heard.QueueFollowing(engine, live.repeat);
    bool stopping = false;
    StreamPrinter stream;
    LyricsFollower follower;
    follower.model = heard.haveLyrics ? &heard.lyrics : nullptr;
    follower.words = o.words;
    live.title = heard.title;
    uint32_t wait = 20;
    for (;;) {
        Message m;
        bool got = queue.Get(m, PassWait(engine, o, timing, follower, wait, live, stopping, timing.start));
        // Lines for the terminal go above the status line.
        if (live.terminal.Active() && live.stdoutIsTerminal) live.terminal.ShowStatus("");
        if (!stopping && live.Apply(live.terminal.ReadKey(), engine)) stopping = true;
        timing.Poll(engine);
        if (o.titles && &engine.GetSource() == &kStreamSource) stream.Poll(engine);
        if (heard.lookingUp && TakeFoundLyrics(heard.background, heard.lyrics, *heard.playlist.GetEntry(heard.index))) {
            heard.lookingUp = false;
            heard.haveLyrics = true;
            follower.model = &heard.lyrics;
            if (engine.GetState() == kPlaying) follower.Poll(engine, true);
        }
        wait = engine.GetState() == kPlaying ? follower.Poll(engine, false) : 20;
        if (heard.lookingUp && heard.background.Busy()) wait = std::min<uint32_t>(wait, 20);
        if (!stopping && o.stopAfterMs >= 0 && StopAfterProgress(engine, timing.start) >= o.stopAfterMs) {
            stopping = true;
            engine.Stop();
        }
        if (live.terminal.Active()) live.Status(engine);
        if (!got) continue;
        if (m.message == WM_ENGINE_TITLE && o.titles) stream.Title(engine);
        if (m.message == WM_ENGINE_TRACK && heard.queuedIndex >= 0) {
            // The queued entry joined the one before: its lyrics follow from here.
            heard.Take(engine, heard.queuedIndex);
            live.title = heard.title;
            follower = LyricsFollower();
            follower.model = heard.haveLyrics ? &heard.lyrics : nullptr;
            follower.words = o.words;
            if (!o.quiet) std::printf("track %s\n", PrintableText(engine.GetPath()).c_str());
            std::fflush(stdout);
            heard.QueueFollowing(engine, live.repeat);
            wait = follower.Poll(engine, true);
        }
        if (m.message != WM_ENGINE_STATE) continue;
        int state = static_cast<int>(m.wParam);
        timing.State(state);
        if (state == kStopped) {
            if (live.terminal.Active()) live.terminal.ShowStatus("");
            std::wstring why = m.lParam ? engine.GetFailure() : std::wstring();
            if (!o.quiet) {
                std::printf("state 0 %s%s%s\n", m.lParam ? "failed" : "ok", why.empty() ? "" : ": ",
                            PrintableText(why).c_str());
            } else if (!why.empty()) {
                // Quiet prints no states, but a run that plays nothing still says why.
                std::fprintf(stderr, "versolune-play: %s: %s\n", PrintableText(engine.GetPath()).c_str(),
                             PrintableText(why).c_str());
            }
            std::fflush(stdout);
            return m.lParam == 0;
        }
        if (!o.quiet) {
            std::printf("state %d\n", state);
            std::fflush(stdout);
        }
        if (state == kPlaying) wait = follower.Poll(engine, true);
    }
}

// The lyrics providers of this run: --lyrics-provider, else --lyrics-server alone, else the
// settings.
std::vector<LyricsProviderEntry> ProvidersOf(const PlayOptions& o) {
    std::vector<LyricsProviderEntry> providers;
    for (const std::string& text : o.lyricsProviders) {
        LyricsProviderEntry p;
        if (ParseLyricsProvider(Utf8ToWide(text), p)) providers.push_back(p);
    }
    if (!providers.empty()) return providers;
    LyricsProviderEntry classic;
    if (!o.lyricsServer.empty() && ParseLyricsProvider(L"classic " + WidePath(o.lyricsServer), classic))
        return {classic};
    return LoadLyricsProviders();
}

// Turns the arguments into a playlist; false when an argument gave nothing to play.
bool BuildPlaylist(Playlist& playlist, const PlayOptions& o) {
    bool ok = true;
    for (const auto& arg : o.files) {
        std::wstring path = WidePath(arg);
        int before = playlist.GetEntryCount();
        switch (Playlist::KindOf(path)) {
        case Playlist::PathKind::kFolder: playlist.AddFolder(path); break;
        case Playlist::PathKind::kPlaylistFile: playlist.LoadPlaylist(path); break;
        case Playlist::PathKind::kStream:
        case Playlist::PathKind::kFile: playlist.AddEntry(path); break;
        }
        if (playlist.GetEntryCount() == before) {
            std::fprintf(stderr, "versolune-play: nothing to play in %s\n", PrintableText(arg).c_str());
            ok = false;
        }
    }
    return ok;
}

bool OpenPath(PlayerEngine& engine, const std::wstring& path) {
    return Playlist::IsUrl(path) ? engine.OpenStream(path) : engine.Open(path);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    PlayOptions o;
    int parsed = ParsePlayOptions(argc, argv, o);
    if (parsed == -1) return 0;
    if (parsed != 0) return parsed;
    if (!o.audio.empty()) SetAudioBackend(o.audio);

    PlayerEngine engine;
    PlayMessages queue;
    engine.SetNotifyWindow(&queue);
    if (!engine.SetOutputSettings(o.output)) return UsageError("the output settings were refused");
    if (o.haveEq) engine.SetEqualizer(o.eq);
    engine.SetStopPosition(o.stopAfterMs);
    for (int k = 0; k < kEffectKinds; ++k)
        if (o.haveEffect[k]) engine.SetEffect(k, o.effect[k]);
    // No peak meter: the terminal shows none (PlayMessages drops the levels), and measuring
    // every buffer would cost the decode path for nothing.
    ReplayGainSettings replayGain = LoadReplayGainSettings();
    if (o.replayGainMode >= 0) replayGain.mode = o.replayGainMode;
    engine.SetReplayGain(replayGain);

    if (!o.syncLyrics.empty()) return SyncLyrics(engine, o.syncLyrics, o.files[0]);

    Playlist playlist(&engine);
    PlaylistOptions options;
    options.repeat = o.repeat;
    options.shuffle = o.shuffle;
    options.addExisting = true;  // the arguments as given, repeats included
    options.searchSubFolders = true;
    playlist.SetOptions(options);
    if (o.shuffle) playlist.SetShuffle(true);
    int status = BuildPlaylist(playlist, o) ? 0 : 1;
    if (o.scanGain) {
        std::vector<std::wstring> files;
        for (int i = 0; i < playlist.GetEntryCount(); ++i)
            if (!Playlist::IsUrl(playlist.GetEntry(i)->path)) files.push_back(playlist.GetEntry(i)->path);
        return ScanGain(files) != 0 ? 1 : status;
    }

    if (o.list) {
        for (int i = 0; i < playlist.GetEntryCount(); ++i) {
            std::wstring title;
            playlist.GetEntryTitle(i, title);
            std::printf("%s\t%s\n", PrintableText(playlist.GetEntry(i)->path).c_str(), PrintableText(title).c_str());
        }
        return status;
    }
    if (o.downloadLyrics) {
        int downloaded = DownloadLyrics(engine, playlist, ProvidersOf(o), o.replaceLyrics);
        return status ? status : downloaded;
    }
    if (o.lrc) {
        for (int i = 0; i < playlist.GetEntryCount(); ++i) {
            LyricsModel model;
            const PlaylistEntry* entry = playlist.GetEntry(i);
            LyricsSource source = Playlist::IsUrl(entry->path)
                                      ? LyricsSource{}
                                      : LoadLyricsFor(model, *entry, LyricsFolderSetting());
            if (o.lrcSource)
                std::printf("source %s %s\n", LyricsSourceName(source.kind), PrintableText(source.path).c_str());
            if (source.kind == LyricsSourceKind::kNone) {
                std::fprintf(stderr, "versolune-play: no lyrics for %s\n", PrintableText(entry->path).c_str());
                status = 1;
                continue;
            }
            PrintLyrics(model);
        }
        return status;
    }

    LiveControls live;
    BackgroundLyrics background;
    BackgroundLoudness loudness;
    loudness.Attach(engine);
    live.repeat = o.repeat;
    live.shuffle = o.shuffle;
    live.skipFadeMs = o.output.crossfadeSeconds > 0 ? PlayerEngine::kSkipFadeMs : 0;
    if (!o.quiet && !o.info) live.terminal.Start();
    live.stdoutIsTerminal = isatty(STDOUT_FILENO);
    int index = playlist.GetEntryCount() > 0 ? (o.shuffle ? playlist.GetNextIndex(false, false) : 0) : -1;
    Heard heard(playlist, o, background);
    while (index >= 0) {
        playlist.SetCurrentIndex(index);
        playlist.MarkOpened(index);
        const std::wstring path = playlist.GetEntry(index)->path;
        loudness.Follow(playlist, index, replayGain);
        bool ok = OpenPath(engine, path);
        engine.SetReplayGainAlbumInOrder(playlist.PlaysAlbumInOrder(index));
        if (!ok) {
            if (!o.info || !PrintTagsOnly(engine, path))
                std::fprintf(stderr, "versolune-play: cannot open %s\n", PrintableText(path).c_str());
        } else if (o.info) {
            PrintInfo(engine);
        } else {
            heard.Take(engine, index);
            live.ended = KeyAction::None;
            ok = PlayOne(engine, queue, o, heard, live);
            index = heard.index;  // entries that joined played in this run
            background.Cancel();
        }
        std::fflush(stdout);
        if (!ok) status = 1;
        if (o.info) {
            index = index + 1 < playlist.GetEntryCount() ? index + 1 : -1;
            continue;
        }
        if (live.terminal.Active()) {
            // Keys may have changed the order of play or ended it.
            bool shuffleChanged = live.shuffle != options.shuffle;
            options.repeat = live.repeat;
            options.shuffle = live.shuffle;
            playlist.SetOptions(options);
            if (shuffleChanged) playlist.SetShuffle(live.shuffle);
            if (live.ended == KeyAction::Quit) break;
            if (live.ended == KeyAction::Next || live.ended == KeyAction::Previous) {
                ok = true;
                index = live.ended == KeyAction::Next ? playlist.GetNextIndex(false, false)
                                                      : playlist.GetPreviousIndex();
                continue;
            }
            o.repeat = live.repeat;
        }
        // The same order of play as the window's; past an error it plays on.
        const TrackEnd end = AfterTrack(playlist, !ok);
        if (end.kind == TrackEnd::kSameAgain) continue;
        if (end.kind == TrackEnd::kSameFailed || end.kind == TrackEnd::kEndOfList) break;
        index = end.index;
    }
    live.terminal.End();
    engine.Close();
    return status;
}
