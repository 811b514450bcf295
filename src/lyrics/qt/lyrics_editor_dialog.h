#pragma once
// "Edit Lyrics...": the sync editor over a window with lyric panes, for the current entry. It lists the
// lyric lines with their times; while the song plays, Space or Enter gives the highlighted line
// (in word mode its next word) the play position and moves on, Backspace takes the last stamp
// back, Ctrl+Left/Right move the line by 100 ms (with Shift 10 ms; with Alt every line), a click
// on a timed line seeks there. The window's lyric panes show the result as it is stamped.
// Done saves (when anything changed) and closes; Cancel closes and puts the saved lyrics back.
// "Share..." opens the publish dialog with the lines as stamped so far. "Look Up" asks the lyrics providers on a thread of its own and takes the found record's plain
// lyrics as the lines to stamp, whatever the song had before.
//
// The editor is bound to the song it opened on: while it is open the player stays on that song
// ("Repeat this song while editing", on at first, plays it again at its end, else the player
// stops there), another song opens only once the user agrees to leave the editor, stamps are
// taken only while that song plays, and the panes get the edited lines only while they show it.
//
// The editing itself is LyricsEditor; this dialog only maps keys and clicks to it, and saves
// through SaveLyricText. Modeless, user-interface thread only.
#include <functional>
#include <memory>
#include <string>

#include "lyrics/lyrics_editor.h"
#include "ui/playlist.h"
#include "platform/thread.h"
#include "settings/qt/dialog_conventions.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vl {

class LyricsEditHost;
class PlayerWindow;
class PublishDialog;

class LyricsEditorDialog : public DeviceDialog {
    Q_OBJECT
public:
    // shown: the window's lyric panes (its own, or a part of it).
    LyricsEditorDialog(PlayerWindow& window, LyricsEditHost& shown, int entryIndex);
    ~LyricsEditorDialog() override;

    LyricsEditor& Editor() { return editor_; }
    // The play position a stamp takes (ms); the engine's by default, a test's clock otherwise.
    std::function<int()> positionMs;
    // Where Done saves the lyric file: the .lrc beside the music file, else the lyrics folder;
    // the song's tags take the text too, or instead, as "Save lyrics to" says.
    std::wstring SavePath() const;
    // Saves now; false (and a message in the status line) when the file could not be written.
    bool Save();
    // Replaces the lines by text (LRC, or plain lines; unchanged lines keep their times).
    void UseText(const std::wstring& text);
    // Asks the lyrics providers for the entry; the found lyrics replace the lines when the
    // answer comes (the window goes on meanwhile).
    void LookUp();
    bool LookingUp() const { return lookup_ != nullptr; }
    // "Share...": the lines as they stand now, in the dialog that publishes them.
    PublishDialog* Share();
    QString Status() const;

    // Asks whether to leave the editor for another song (saving first, or not); true when it
    // has closed.
    bool AskToLeave();

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Carries out one key; false when it is not the editor's.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    void Refresh();          // list rows, status and the window's panes
    void ShowInWindow();
    void AskForText();
    struct Lookup;
    void FinishLookUp(const std::shared_ptr<Lookup>& lookup);

    // The edited song plays now / the window's panes show it.
    bool PlaysEditedSong() const;
    bool ShowsEditedSong() const;
    void LetTrackGo();

    PlayerWindow& window_;
    LyricsEditHost& shown_;
    PlaylistEntry entry_;  // the edited song as it was at the start
    LyricsEditor editor_;
    QListWidget* list_ = nullptr;
    QCheckBox* words_ = nullptr;
    QCheckBox* repeat_ = nullptr;
    QLineEdit* by_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* offsets_ = nullptr;
    QPushButton* lookUp_ = nullptr;
    std::shared_ptr<Lookup> lookup_;  // the one under way
    Thread lookupWorker_;
    bool refreshing_ = false;
};

// Opens the editor for the window's current entry (the focused one when none is current).
void OpenLyricsEditor(PlayerWindow& window, LyricsEditHost& shown);
// Before another song opens: asks the open editor whether to leave it. True when no editor is
// open any more.
bool LeaveLyricsEditor(PlayerWindow& window);

}  // namespace vl
