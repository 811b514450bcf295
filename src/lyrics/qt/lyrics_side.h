#pragma once
// The lyrics side of a player window, whichever face holds it: the two lyric panes' view and
// the lyrics following the song, the readings in Latin letters of the lines, the desktop
// lyrics, the A-B range, the offsets the lines are shown with, the song's lyrics as they load
// and its automatic lookup, and the lyric commands (share, write into the song, a whole list's
// download, the sync editor). The window holds it by composition and answers what is its face's
// through LyricsSideHost; what it plays through is the window's PlayerWindow side.
//
// It answers the panes' questions that are not the face's (the position checked, the readings,
// playing from a line) and the sync editor's (LyricsEditHost).
//
// Threads: user-interface thread only.
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "lyrics/desktop_lyrics_text.h"
#include "lyrics/qt/lyric_readings.h"
#include "lyrics/qt/lyrics_edit_host.h"
#include "lyrics/qt/lyrics_follower.h"
#include "lyrics/qt/lyrics_panes_view.h"

class QFont;
class QWidget;

namespace vl {

class DesktopLyricsOverlay;
class LyricsSettings;
class PlayerCore;
class PlayerWindow;
struct PlaylistEntry;

// What the lyrics side asks of the face that holds it.
class LyricsSideHost {
public:
    // The panes' colours, font, and whether they are seen now (LyricsPanesHost).
    virtual LyricsPaneColors GetPaneColors() const = 0;
    virtual const QFont& PanesFont() const = 0;
    virtual bool PanesSeen() const = 0;
    // A position check of the face: the time it shows, and the lyrics following the engine.
    virtual void UpdateTime() = 0;
    virtual void Pause() = 0;
    // A short message where the face shows them, for ms milliseconds.
    virtual void ShowNotice(const QString& text, int ms) = 0;
    // The list's focused entry (-1: none) and its selected ones in order.
    virtual int FocusedRow() const = 0;
    virtual std::vector<int> SelectedRows() const = 0;
    // The A-B range's marks moved or went: the face shows them where it draws them.
    virtual void ShowMarks() {}
    // Lyrics were saved for the song at musicPath while the window runs (a whole list's
    // download); the face passes it on to TakeSavedLyrics.
    virtual void OnLyricsSaved(const std::wstring& musicPath) = 0;

protected:
    ~LyricsSideHost() = default;
};

class LyricsSide : public LyricsPanesHost, public LyricsEditHost {
public:
    LyricsSide(PlayerWindow& window, LyricsSideHost& host);
    ~LyricsSide();
    LyricsSide(const LyricsSide&) = delete;
    LyricsSide& operator=(const LyricsSide&) = delete;

    // ---- the song's lyrics ----
    // Before another entry opens: false when the sync editor holds this song and the user
    // stays with it; else the lookup of the song before ends.
    bool MayOpen(int index);
    // The entry opened (ok) or did not: another song's words never stay on screen.
    void Opened(int index, bool ok);
    // After the core loaded the entry's lyrics: the panes, the readings and the desktop lyrics
    // follow them, and a song without lyrics is looked up.
    void LyricsLoaded(const PlaylistEntry& entry);
    // A lookup of the current entry's lyrics is in flight (the pane says so).
    bool IsSearchingLyrics() const;
    // The lines are others (another song, an edit): readings made for the old ones are dropped.
    void RenewReadings();
    // "ShowRomanization" as the settings have it now: readings made or dropped.
    void FollowRomanizationSetting();

    // ---- the position ----
    // A reading of the engine's position: the lyrics follow it, and the desktop lyrics.
    void NotePosition(int positionMs);
    // The lyrics part of a position check: located and aimed; the A-B range loops.
    void CheckPosition();
    // The engine's state changed (the face has shown it).
    void EngineStateChanged(int state);
    // The song stopped: its lyrics go back to its start.
    void Stopped();

    // ---- the A-B range ("Mark") ----
    // A first mark, a second (3 s apart at least; the song plays from the earlier), or both
    // cleared.
    void Mark();
    void ClearMarks();
    int markA = -1, markB = -1;  // ms; -1 unset

    // ---- the offsets ----
    // Lyrics Adjust: the song's lines delta seconds later (earlier when negative), in memory;
    // the offsets in force are shown.
    void ShiftSongLyrics(double delta);
    // "Save Offset" (applyToTimes false) and "Apply Offset to Times": the offset the lyrics are
    // shown with now (the file's and Lyrics Adjust's) kept in the lyric file.
    void KeepOffset(bool applyToTimes);
    // The offset of all songs (ms, > 0: lines earlier).
    int AllSongsOffsetMs() const { return follower.AllSongsOffsetMs(); }
    // The options open: the offset of all songs as they find it.
    void OptionsOpening() { optionsOffsetMs = AllSongsOffsetMs(); }
    // The options were applied: a new offset of all songs moves the lines at once and is
    // shown, the readings and the desktop lyrics follow their settings.
    void OptionsApplied();
    // The offset for all songs as the panes last took it up (set when the options open).
    int optionsOffsetMs = 0;

    // ---- the lyric commands ----
    // "Download Lyrics...": the lyrics search for the focused entry, else the current one, else
    // the first.
    void DownloadLyrics();
    // "Share Lyrics...": the lyrics shown now, in the dialog that publishes them.
    void ShareLyrics();
    // "Write Lyrics into the Song": the lyric file shown now written into the song's own tags.
    void WriteLyricsIntoSong();
    // "Download Lyrics for All...": the dialog for the playlist, the selected entries or a
    // folder (a second command brings it to the front).
    void DownloadAllLyrics();
    // "Edit Lyrics...": the sync editor over these panes.
    void EditLyrics();
    // Lyrics were saved for the song at musicPath: the current entry without lyrics loads them.
    void TakeSavedLyrics(const std::wstring& musicPath);

    // ---- the desktop lyrics ----
    // Shows or hides the floating line; the choice and its place are kept with the settings.
    void ShowDesktopLyrics(bool show);
    bool DesktopLyricsShown() const;
    DesktopLyricsOverlay* GetDesktopLyrics() const { return desktopLyrics.get(); }
    // The overlay's place and lock as the user left it, into the settings.
    void KeepDesktopLyricsPlace();
    // The window closes: the overlay goes.
    void CloseDesktopLyrics();

    // ---- what the panes ask (LyricsPanesHost) and the sync editor (LyricsEditHost) ----
    LyricsPaneColors GetPaneColors() const override { return host.GetPaneColors(); }
    const QFont& PanesFont() const override { return host.PanesFont(); }
    double CheckedLyricsPosition() const override { return follower.checkedPosition; }
    const std::vector<std::wstring>& LineReadings() const override { return readings.Lines(); }
    bool PanesSeen() const override { return host.PanesSeen(); }
    bool PlayLyricsFrom(int ms) override;
    // The offsets the lines are shown with: "Lyrics +0.3 s" (the song's, > 0: earlier), and
    // the one of all songs when it is not 0.
    QString LyricsOffsetText() const override;
    // The lyrics model changed in place: located afresh and repainted at once.
    void OnLyricsEdited() override;

private:
    PlayerWindow& window;
    LyricsSideHost& host;
    PlayerCore& core;

public:
    // The two panes' drawing, glide, scrolling and reading (lyrics_panes_view.*).
    LyricsPanesView panes;
    // The lyrics following the song: the position check's lyrics part, the clock aimed, the
    // current line reported (lyrics_follower.*).
    LyricsFollower follower;
    // The readings in Latin letters of the lines, made once per song when "ShowRomanization"
    // is on; the comparison pane and the desktop lyrics show them where a line has no second
    // text, the desktop's single pane under each line.
    LyricReadings readings;

private:
    LyricsSettings* Settings() const;
    // Readings were made or dropped: the lines are drawn again.
    void OnReadings();
    // The automatic lookup ended: lyrics found for the song playing show from now on.
    void OnAutoLyricsDone();
    DesktopLyricsSource DesktopLyricsOf();
    void RefreshDesktopLyrics();

    std::unique_ptr<DesktopLyricsOverlay> desktopLyrics;
};

}  // namespace vl
