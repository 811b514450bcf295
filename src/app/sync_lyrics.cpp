/*
 * Plays one file while its lyric lines are stamped one by one with the current play position, then
 * saves the result as a timed lyric file. Commands come from terminal keys when TerminalControls
 * starts, else from lines on standard input. Both readers yield SyncCommand values that one loop
 * applies to the LyricsEditor. The loop reads the engine position on every turn and stops on save
 * or when the input ends. Only save writes anything, at the place LyricsSaveTarget picks from the
 * music file, its tags and the lyrics folder setting.
 */
#include "app/sync_lyrics.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "app/terminal_controls.h"
#include "engine/player_engine.h"
#include "lyrics/lyric_charset.h"
#include "lyrics/lyric_file_writer.h"
#include "lyrics/lyrics_editor.h"
#include "lyrics/lyrics_sources.h"
#include "lyrics/lyrics_model.h"
#include "platform/files.h"
#include "platform/printable_text.h"
#include "platform/text.h"

namespace vl {

namespace {

// kNone means nothing to do this turn, and kEnd means the input is gone without a save.
enum class SyncCommand { kNone, kStamp, kUndo, kSave, kEnd };

// Commands of a script, one a line.
class LineCommands {
public:
    // Returns the command of the next complete buffered line and reads stdin only when no full
    // line is left. A poll that times out after waitMs gives kNone, so the caller still gets a
    // turn. Unknown non-empty lines are reported and skipped, and empty ones are skipped silently.
    // After read returns 0 or an error, lines already buffered are still handed out before kEnd.
    SyncCommand Next(int waitMs) {
        for (;;) {
            size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                if (line == "stamp") return SyncCommand::kStamp;
                if (line == "undo") return SyncCommand::kUndo;
                if (line == "save") return SyncCommand::kSave;
                if (!line.empty()) std::fprintf(stderr, "versolune-play: unknown command %s\n", PrintableText(line).c_str());
                continue;
            }
            if (closed_) return SyncCommand::kEnd;
            struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
            if (poll(&fd, 1, waitMs) <= 0) return SyncCommand::kNone;
            char buf[256];
            ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
            if (n <= 0) closed_ = true;
            else pending_.append(buf, static_cast<size_t>(n));
        }
    }

private:
    std::string pending_;
    bool closed_ = false;
};

// Keys of the terminal, one at a time: taps that arrive together (a busy moment, a key held
// down) each count.
class KeyCommands {
public:
    explicit KeyCommands(TerminalControls& terminal) : terminal_(terminal) {}
    // Hands out one key of the last batch per call and reads a new batch only once all are used.
    // This way each of several taps read together becomes its own command.
    SyncCommand Next() {
        if (next_ == keys_.size()) {
            bool gone = false;
            keys_ = terminal_.ReadKeys(&gone);
            next_ = 0;
            if (gone) return SyncCommand::kEnd;
            // Arrows and other sequences are none of the editor's.
            if (!keys_.empty() && keys_[0] == '\033') keys_.clear();
        }
        if (next_ == keys_.size()) return SyncCommand::kNone;
        switch (keys_[next_++]) {
        case ' ': return SyncCommand::kStamp;
        case '\x7f':
        case '\b': return SyncCommand::kUndo;
        case 'q':
        case 'Q': return SyncCommand::kSave;
        default: return SyncCommand::kNone;
        }
    }
    // True while keys of the last batch remain, which lets the loop skip its sleep and handle them
    // at once.
    bool Waiting() const { return next_ < keys_.size(); }

private:
    TerminalControls& terminal_;
    std::string keys_;
    size_t next_ = 0;
};

}  // namespace

int SyncLyrics(PlayerEngine& engine, const std::string& textFile, const std::string& musicFile) {
    std::string bytes;
    if (!ReadFileBytes(WidePath(textFile), bytes, kMaxLyricFileBytes)) {
        std::fprintf(stderr, "versolune-play: cannot read %s\n", PrintableText(textFile).c_str());
        return 1;
    }
    LyricsEditor editor;
    editor.LoadText(LyricFileText(bytes));
    const std::wstring music = WidePath(musicFile);
    if (editor.LineCount() == 0 || !engine.Open(music) || !engine.Play()) {
        std::fprintf(stderr, "versolune-play: %s\n", editor.LineCount() == 0 ? "no lines to stamp" : "cannot play the file");
        return 1;
    }
    TagInfo tags{};
    engine.GetTagInfo(tags);
    TerminalControls terminal;
    const bool keys = terminal.Start();
    if (keys) terminal.PrintAbove("Space: stamp the next line, Backspace: undo, q: save and end");
    LineCommands script;
    KeyCommands terminalKeys(terminal);
    std::printf("playing %s\n", PrintableText(musicFile).c_str());
    std::fflush(stdout);
    for (;;) {
        SyncCommand command = keys ? terminalKeys.Next() : script.Next(5);
        // Sleeps 5 ms only when the terminal had nothing left. In script mode the wait happens
        // inside poll instead.
        if (keys && command == SyncCommand::kNone && !terminalKeys.Waiting()) usleep(5000);
        const int position = engine.GetPosition();
        char line[64];
        // The engine position is in milliseconds and Stamp takes seconds: 83450 ms stamps 83.45.
        if (command == SyncCommand::kStamp && editor.Stamp(position * 0.001)) {
            // After a stamp the highlight has moved on, so the stamped line is the one before it.
            const int stamped = editor.Highlight() - 1;
            std::snprintf(line, sizeof(line), "stamp %d %d ", stamped, position);
            std::string out = line + PrintableText(editor.Line(stamped).text);
            if (keys) terminal.PrintAbove(out);
            else std::printf("%s\n", out.c_str());
        } else if (command == SyncCommand::kUndo && editor.Undo()) {
            std::snprintf(line, sizeof(line), "undo %d", editor.Highlight());
            if (keys) terminal.PrintAbove(line);
            else std::printf("%s\n", line);
        } else if (command == SyncCommand::kSave || command == SyncCommand::kEnd) {
            // Save and end both restore the terminal and stop playback before anything is saved or
            // reported.
            terminal.End();
            engine.Stop();
            if (command == SyncCommand::kEnd) {
                std::fprintf(stderr, "versolune-play: the input ended before \"save\"; nothing saved\n");
                return 1;
            }
            break;
        }
        std::fflush(stdout);
    }
    const std::wstring target = LyricsSaveTarget(music, tags, LyricsFolderSetting());
    // This message is what gets printed when LyricsSaveTarget gives an empty target.
    std::string error = "no folder to write the lyric file in";
    if (target.empty() || !SaveLyricText(target, editor.ToLrc(), &error)) {
        std::fprintf(stderr, "versolune-play: %s\n", PrintableText(error).c_str());
        return 1;
    }
    std::printf("saved %s\n", PrintableText(target).c_str());
    return 0;
}

}  // namespace vl
