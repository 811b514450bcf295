// The lyrics in time for the handheld face: the lyric panes placed and coloured, the position
// check of every tick and of every due line or word, and the A-B range's marks at the seek bar.
#include <QPainter>

#include <algorithm>
#include <cstdint>

#include "engine/player_engine.h"
#include "lyrics/qt/lyrics_pane.h"
#include "lyrics/qt/lyrics_window.h"
#include "platform/screen_profile.h"
#include "ui/qt/skin_info.h"

namespace vl {


// Pane 0 is kept as the lyrics pane and pane 1 as the comparison pane. A right-click on either
// pane reaches ShowLyricsPaneMenu with the point it came from.
void LyricsWindow::MakeLyricsPanes() {
    panes.CreatePanes(this, [this](const QPoint& at) { ShowLyricsPaneMenu(at); });
    lyricsPane = panes.Pane(0);
    comparisonPane = panes.Pane(1);
}

void LyricsWindow::CreateLyricsPanes() {
    MakeLyricsPanes();
    const ContentArea a = GetContentArea();
    // The content area is split into two halves with a two-pixel gap between them. For a height of
    // 300, the top pane gets 149 pixels and the bottom pane starts at 151 with 149 pixels.
    lyricsPane->setGeometry(a.left, a.top, a.width, a.height / 2 - 1);
    comparisonPane->setGeometry(a.left, a.top + a.height / 2 + 1, a.width, a.height / 2 - 1);
}

LyricsPaneColors LyricsWindow::GetPaneColors() const {
    LyricsPaneColors c;
    // With no skin loaded, each of the three colours falls back to ColorFromRef(0). The highlight
    // colour comes from the pocket colour table rather than GetColor.
    c.back = ColorFromRef(skin ? skin->GetColor(kDispColor) : 0);
    c.text = ColorFromRef(skin ? skin->GetColor(kTitleColor) : 0);
    c.highlight =
        ColorFromRef(skin ? static_cast<PocketSkinInfo*>(skin.get())->GetPocketColor(kLyricsHighLightColor) : 0);
    return c;
}

// ---------------------------------------------------------------- position check

void LyricsWindow::UpdateTime() {
    // The lyric position is checked before the base class updates the time display.
    lyricsSide.CheckPosition();
    MainWindow::UpdateTime();
}

void LyricsWindow::Stop() {
    MainWindow::Stop();
    lyricsSide.Stopped();
    UpdateWindowTitle();
}

void LyricsWindow::SeekTo(int ms) {
    MainWindow::SeekTo(ms);
    // After a seek, the lyrics side is told the engine's new position, so the line shown jumps
    // with the playback.
    lyricsSide.NotePosition(engine->GetPosition());
}

bool LyricsWindow::PanesSeen() const { return displayOn && isVisible() && !isMinimized(); }

void LyricsWindow::OnLyricsSaved(const std::wstring& musicPath) { lyricsSide.TakeSavedLyrics(musicPath); }

// ---------------------------------------------------------------- A-B range

QRect LyricsWindow::MarkRect(int ms) {
    const int duration = engine->GetDuration();
    int x = ScaleX(5) + ScaleX(1);
    // The mark's x is the left margin plus the time's share of seekWidth, capped at seekWidth,
    // less a dpi-scaled amount. The product is taken in 64 bits because ms × seekWidth can
    // overflow an int. For ms 30000, duration 120000, seekWidth 200 and dpiY 192, that is 6 + 50 −
    // 3 = 53. With a zero duration the mark stays at the margin.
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

void LyricsWindow::ShowMarks() {
    // The old places are drawn over, then the marks at their times.
    InvalidateMarks();
    // A mark at -1 keeps its old rectangle, but DrawMarks does not draw it.
    if (markA != -1) markARect = MarkRect(markA);
    if (markB != -1) markBRect = MarkRect(markB);
    InvalidateMarks();
}

void LyricsWindow::DrawMarks(QPainter& dc, const QRect& paintRect) {
    const ImageList* images = skin ? skin->GetImageList(kSkinMark) : nullptr;
    if (!images) return;
    // Image 0 is drawn only for a set mark whose rectangle meets the area being painted.
    if (markA != -1 && markARect.intersects(paintRect)) images->Draw(dc, 0, markARect.left(), markARect.top());
    if (markB != -1 && markBRect.intersects(paintRect)) images->Draw(dc, 0, markBRect.left(), markBRect.top());
}

bool LyricsWindow::Play(int index) {
    // The A-B range belongs to the entry that had it, so it is dropped before any other entry
    // starts.
    lyricsSide.ClearMarks();
    return MainWindow::Play(index);
}

}  // namespace vl
