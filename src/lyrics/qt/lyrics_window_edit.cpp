// The lyrics window's commands that change lyric files: the kept offset, the lyrics written
// into the song's tags, and the sync editor's live display.
#include <QMessageBox>

#include <cmath>
#include <memory>

#include "engine/player_engine.h"
#include "lyrics/lyric_charset.h"
#include "lyrics/lyric_file_writer.h"
#include "lyrics/lyrics_tag_writer.h"
#include "platform/files.h"
#include "lyrics/lyrics_publish.h"
#include "engine/input/tags.h"
#include "lyrics/qt/batch_lyrics_dialog.h"
#include "lyrics/qt/lyrics_window.h"
#include "lyrics/qt/publish_dialog.h"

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

}  // namespace

void LyricsWindow::CmdKeepOffset(bool applyToTimes) {
    const PlaylistEntry* entry = GetEntry(GetCurrentIndex());
    const bool lrcFile = lyricsSource.kind == LyricsSourceKind::kFile || lyricsSource.kind == LyricsSourceKind::kFolder;
    if (!entry || !lyrics.IsLoaded() || lyrics.IsUnsynced() || !lrcFile) {
        ShowNote(this, QStringLiteral("The lyrics shown do not come from a lyric file; Edit Lyrics... saves one."));
        return;
    }
    // The offset the lines are shown with now: the file's, less what Lyrics Adjust moved.
    std::string error;
    const bool ok = applyToTimes
                        ? ApplyLyricOffsetToTimes(lyricsSource.path, lyrics.GetShift(), &error)
                        : SaveLyricOffset(lyricsSource.path,
                                          static_cast<int>(std::lround((lyrics.GetOffset() - lyrics.GetShift()) * 1000.0)),
                                          &error);
    if (!ok) {
        ShowNote(this, QStringLiteral("The offset was not saved: ") + QString::fromStdString(error));
        return;
    }
    LoadLyricsOf(*entry);
}

void LyricsWindow::CmdShareLyrics() {
    const PlaylistEntry* entry = GetEntry(GetCurrentIndex());
    if (!entry) {
        ShowNote(this, QStringLiteral("There are no lyrics to share."));
        return;
    }
    OpenPublishDialog(this, RecordToShare(*entry, lyrics, *engine));
}

void LyricsWindow::CmdWriteLyricsIntoSong() {
    const PlaylistEntry* entry = GetEntry(GetCurrentIndex());
    const bool lrcFile = lyricsSource.kind == LyricsSourceKind::kFile || lyricsSource.kind == LyricsSourceKind::kFolder;
    if (!entry || !lyrics.IsLoaded() || !lrcFile) {
        ShowNote(this, QStringLiteral("The lyrics shown do not come from a lyric file: there is nothing to write into the song."));
        return;
    }
    std::string bytes, error = "the lyric file cannot be read";
    // The song being played is read through its open file: the new copy takes its name only.
    const bool ok = ReadFileBytes(lyricsSource.path, bytes, kMaxLyricFileBytes) &&
                    WriteLyricsIntoTags(entry->path, LyricFileText(bytes), &error);
    ShowNote(this, ok ? QStringLiteral("The lyrics were written into the song.")
                      : QStringLiteral("The lyrics were not written into the song: ") + QString::fromStdString(error));
}

void LyricsWindow::CmdDownloadAllLyrics() {
    if (auto* open = findChild<BatchLyricsDialog*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    BatchLyricsDialog* dialog = OpenBatchLyricsDialog(*this, SelectedRows());
    dialog->onSaved = [this](const std::wstring& musicPath) { OnLyricsSaved(musicPath); };
}

void LyricsWindow::OnLyricsSaved(const std::wstring& musicPath) {
    PlaylistEntry* current = GetEntry(GetCurrentIndex());
    if (!current || current->path != musicPath || lyrics.IsLoaded()) return;
    LoadLyricsOf(*current);
    follower.Aim();
}

void LyricsWindow::OnLyricsEdited() {
    // The lines may be others now: read again.
    RenewReadings();
    follower.Forget();
    UpdateTime();
}

}  // namespace vl
