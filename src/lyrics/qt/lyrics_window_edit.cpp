// The lyrics window's commands that change lyric files: the kept offset and the sync editor's
// live display.
#include <QMessageBox>

#include <cmath>

#include "lyrics/lyric_file_writer.h"
#include "lyrics/qt/lyrics_window.h"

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

void LyricsWindow::OnLyricsEdited() {
    ForgetLyricsPosition();
    UpdateTime();
}

}  // namespace vl
