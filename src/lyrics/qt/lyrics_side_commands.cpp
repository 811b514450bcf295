// The lyric commands of a window's lyrics side: the lyrics search, the kept offset, the lyrics
// shared or written into the song's tags, a whole list's download and the sync editor.
#include <QMessageBox>
#include <QWidget>

#include <cmath>
#include <string>

#include "engine/player_engine.h"
#include "engine/input/tags.h"
#include "lyrics/lyric_charset.h"
#include "lyrics/lyric_file_writer.h"
#include "lyrics/lyrics_publish.h"
#include "lyrics/lyrics_tag_writer.h"
#include "lyrics/qt/batch_lyrics_dialog.h"
#include "lyrics/qt/lyrics_editor_dialog.h"
#include "lyrics/qt/lyrics_side.h"
#include "lyrics/qt/publish_dialog.h"
#include "platform/files.h"
#include "ui/qt/player_window.h"

namespace vl {

namespace {

// A short, modeless note over the window (a failure the user must hear of).
void ShowNote(QWidget* owner, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Versolune"), text, QMessageBox::Ok, owner);
    box->setObjectName(QStringLiteral("lyricsNote"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

bool FromLyricFile(const LyricsSource& source) {
    return source.kind == LyricsSourceKind::kFile || source.kind == LyricsSourceKind::kFolder;
}

}  // namespace

// Picks the row to search lyrics for: the focused list row, else the playing entry, else the first
// entry. With an empty list every step stays at -1 and no search opens.
void LyricsSide::DownloadLyrics() {
    int index = host.FocusedRow();
    if (index < 0) index = core.playlist.GetCurrentIndex();
    if (index < 0 && core.playlist.GetEntryCount() > 0) index = 0;
    if (index >= 0) window.ShowLyricsSearch(index);
}

void LyricsSide::KeepOffset(bool applyToTimes) {
    const PlaylistEntry* entry = core.playlist.GetEntry(core.playlist.GetCurrentIndex());
    const LyricsModel& lyrics = core.lyrics;
    // Unsynced lyrics have no times to shift, and only lyrics that came from a lyric file or
    // folder have a file path in core.lyricsSource that the offset can be written to.
    if (!entry || !lyrics.IsLoaded() || lyrics.IsUnsynced() || !FromLyricFile(core.lyricsSource)) {
        ShowNote(window.GetHandle(),
                 QStringLiteral("The lyrics shown do not come from a lyric file; Edit Lyrics... saves one."));
        return;
    }
    // The offset the lines are shown with now: the file's, less what Lyrics Adjust moved.
    std::string error;
    const std::wstring& path = core.lyricsSource.path;
    // When applyToTimes is true, the current shift is written into the line times themselves.
    // Otherwise the offset is kept in milliseconds, rounded to the nearest one. For example, an
    // offset of 1.3 s with a shift of 0.5 s is stored as lround(0.8 * 1000) = 800.
    const bool ok =
        applyToTimes
            ? ApplyLyricOffsetToTimes(path, lyrics.GetShift(), &error)
            : SaveLyricOffset(path, static_cast<int>(std::lround((lyrics.GetOffset() - lyrics.GetShift()) * 1000.0)),
                              &error);
    if (!ok) {
        ShowNote(window.GetHandle(), QStringLiteral("The offset was not saved: ") + QString::fromStdString(error));
        return;
    }
    // Reloads the entry's lyrics so the display shows what the file now holds, not the shifted
    // copy still in memory.
    window.LoadLyricsOf(*entry);
}

void LyricsSide::ShareLyrics() {
    const PlaylistEntry* entry = core.playlist.GetEntry(core.playlist.GetCurrentIndex());
    if (!entry) {
        ShowNote(window.GetHandle(), QStringLiteral("There are no lyrics to share."));
        return;
    }
    // RecordToShare gathers the entry, the loaded lyrics and the engine's state into the record
    // that the publish dialog works on.
    OpenPublishDialog(window.GetHandle(), RecordToShare(*entry, core.lyrics, *core.engine));
}

void LyricsSide::WriteLyricsIntoSong() {
    const PlaylistEntry* entry = core.playlist.GetEntry(core.playlist.GetCurrentIndex());
    if (!entry || !core.lyrics.IsLoaded() || !FromLyricFile(core.lyricsSource)) {
        ShowNote(window.GetHandle(),
                 QStringLiteral("The lyrics shown do not come from a lyric file: there is nothing to write into the song."));
        return;
    }
    // The error is preset because ReadFileBytes reports no reason of its own. A failed read
    // therefore shows this text, and the && skips the tag write.
    std::string bytes, error = "the lyric file cannot be read";
    // The song being played is read through its open file: the new copy takes its name only.
    const bool ok = ReadFileBytes(core.lyricsSource.path, bytes, kMaxLyricFileBytes) &&
                    WriteLyricsIntoTags(entry->path, LyricFileText(bytes), &error);
    ShowNote(window.GetHandle(),
             ok ? QStringLiteral("The lyrics were written into the song.")
                : QStringLiteral("The lyrics were not written into the song: ") + QString::fromStdString(error));
}

void LyricsSide::DownloadAllLyrics() {
    // Only one batch dialog exists at a time. A second request raises and activates the open one
    // instead of building another.
    if (auto* open = window.GetHandle()->findChild<BatchLyricsDialog*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    BatchLyricsDialog* dialog = OpenBatchLyricsDialog(window, host.SelectedRows());
    // Each song the batch dialog saves lyrics for is passed on to the host, which can then load
    // them for the playing entry.
    dialog->onSaved = [this](const std::wstring& musicPath) { host.OnLyricsSaved(musicPath); };
}

void LyricsSide::EditLyrics() { OpenLyricsEditor(window, *this); }

void LyricsSide::TakeSavedLyrics(const std::wstring& musicPath) {
    const PlaylistEntry* current = core.playlist.GetEntry(core.playlist.GetCurrentIndex());
    // Acts only when the saved file belongs to the playing entry and no lyrics are loaded yet.
    // Lyrics already on screen are never replaced by a background save.
    if (!current || current->path != musicPath || core.lyrics.IsLoaded()) return;
    window.LoadLyricsOf(*current);
    // Runs after the load, so the follower works on the newly loaded lyrics.
    follower.Aim();
}

}  // namespace vl
