// The lyrics in time: the lyric panes placed and coloured for the handheld face, the position
// check of every tick and of every due line or word, and the A-B range ("Mark") at the seek bar.
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/player_engine.h"
#include "lyrics/qt/lyrics_pane.h"
#include "lyrics/qt/lyrics_window.h"
#include "platform/screen_profile.h"
#include "ui/qt/skin_info.h"

namespace vl {


void LyricsWindow::CreateLyricsPanes() {
    panes.CreatePanes(this, [this](const QPoint& at) { ShowLyricsPaneMenu(at); });
    lyricsPane = panes.Pane(0);
    comparisonPane = panes.Pane(1);
    const ContentArea a = GetContentArea();
    lyricsPane->setGeometry(a.left, a.top, a.width, a.height / 2 - 1);
    comparisonPane->setGeometry(a.left, a.top + a.height / 2 + 1, a.width, a.height / 2 - 1);
}

LyricsPaneColors LyricsWindow::GetPaneColors() const {
    LyricsPaneColors c;
    c.back = ColorFromRef(skin ? skin->GetColor(kDispColor) : 0);
    c.text = ColorFromRef(skin ? skin->GetColor(kTitleColor) : 0);
    c.highlight =
        ColorFromRef(skin ? static_cast<PocketSkinInfo*>(skin.get())->GetPocketColor(kLyricsHighLightColor) : 0);
    return c;
}

// ---------------------------------------------------------------- position check

void LyricsWindow::UpdateTime() {
    const int ms = engine->GetPosition();
    NotePosition(ms);
    // The A-B range runs on the engine's own position, the lyrics on the offset one.
    if (follower.Check(ms) && markA != -1 && markB != -1) {
        const double heard = ms * 0.001;
        const int a = WholeSeconds(markA), b = WholeSeconds(markB);
        if (heard > b || heard < a) SeekTo(markA);
    }
    follower.Aim();
    MainWindow::UpdateTime();
}

void LyricsWindow::Stop() {
    MainWindow::Stop();
    // A stopped song lights no line it has left: the panes go back to its start.
    if (settings && lyrics.IsLoaded() && !lyrics.IsUnsynced())
        lyrics.Locate(0.0, false, GetLyricsSettings()->sentenceMode != 0);
    follower.Forget();
    UpdateWindowTitle();
}

void LyricsWindow::SeekTo(int ms) {
    MainWindow::SeekTo(ms);
    NotePosition(engine->GetPosition());
}

QString LyricsWindow::LyricsOffsetText() const {
    auto seconds = [](double s, int decimals) {
        const double shown = std::round(s * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
        return shown == 0.0 ? QStringLiteral("0 s") : QString::asprintf("%+.*f s", decimals, shown);
    };
    QString text = QStringLiteral("Lyrics ") + seconds(lyrics.GetOffset() - lyrics.GetShift(), 1);
    if (AllSongsOffsetMs() != 0) text += QStringLiteral(", all songs ") + seconds(AllSongsOffsetMs() * 0.001, 2);
    return text;
}

void LyricsWindow::ShiftSongLyrics(double delta) {
    if (!lyrics.IsLoaded() || lyrics.IsUnsynced()) return;
    lyrics.ShiftTimes(delta);
    OnLyricsEdited();
    ShowNotice(LyricsOffsetText(), 1500);
}

void LyricsWindow::NotePosition(int ms) {
    follower.Note(ms);
    RefreshDesktopLyrics();
}

// ---------------------------------------------------------------- A-B range

QRect LyricsWindow::MarkRect(int ms) {
    const int duration = engine->GetDuration();
    int x = ScaleX(5) + ScaleX(1);
    if (duration != 0)
        x += static_cast<int>(std::min<int64_t>(int64_t(ms) * seekWidth / duration, seekWidth)) - (3 * dpiY + 48) / 192;
    const int top = 3 * ScaleY(5) + ScaleY(20) + ScaleY(15) + ScaleY(3);
    const int bottom = top + ScaleX(3);
    return QRect(x, top, ScaleY(3), bottom - top);
}

void LyricsWindow::InvalidateMarks() {
    if (!markARect.isEmpty()) update(markARect);
    if (!markBRect.isEmpty()) update(markBRect);
}

void LyricsWindow::CmdMark() {
    if (markA != -1 && markB != -1) {
        InvalidateMarks();
        markA = markB = -1;
        return;
    }
    const int state = engine->GetState();
    if (state == kPaused || state == kStarting) return;
    const int pos = engine->GetPosition();
    // A stream has no length, so no range can be held on it.
    if (engine->GetDuration() == 0) return;
    if (markA == -1) {
        markA = pos;
        markARect = MarkRect(markA);
        InvalidateMarks();
        return;
    }
    if (std::abs(WholeSeconds(pos) - WholeSeconds(markA)) < 3) return;
    if (markA >= pos) {
        markB = markA;
        markA = pos;
    } else {
        markB = pos;
    }
    // Both marks move to their times (the start mark too, after the two were swapped).
    InvalidateMarks();
    markARect = MarkRect(markA);
    markBRect = MarkRect(markB);
    InvalidateMarks();
    SeekTo(markA);
}

void LyricsWindow::DrawMarks(QPainter& dc, const QRect& paintRect) {
    const ImageList* images = skin ? skin->GetImageList(kSkinMark) : nullptr;
    if (!images) return;
    if (markA != -1 && markARect.intersects(paintRect)) images->Draw(dc, 0, markARect.left(), markARect.top());
    if (markB != -1 && markBRect.intersects(paintRect)) images->Draw(dc, 0, markBRect.left(), markBRect.top());
}

bool LyricsWindow::Play(int index) {
    InvalidateMarks();
    markA = markB = -1;
    return MainWindow::Play(index);
}

}  // namespace vl
