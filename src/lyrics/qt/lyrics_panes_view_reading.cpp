// Reading the lyrics in the panes: a click (or Enter) on a timed line plays from it, the wheel
// and a drag scroll the panes freely, and a few quiet seconds later they glide back to the
// song.
#include <algorithm>
#include <cmath>

#include "engine/player_engine.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/qt/lyrics_pane.h"
#include "lyrics/qt/lyrics_panes_view.h"
#include "ui/qt/player_core.h"

namespace vl {

namespace {

constexpr int kGlideBackMs = 300;

}  // namespace

bool LyricsPanesView::ClickLineToPlay() const {
    const LyricsSettings* s = Settings();
    return s && s->ClickLineToPlay();
}

void LyricsPanesView::FollowClickSetting() {
    for (LyricsPane* pane : {lyricsPane, comparisonPane})
        if (pane) pane->setFocusPolicy(ClickLineToPlay() ? Qt::StrongFocus : Qt::NoFocus);
    if (!ClickLineToPlay() && markedRow >= 0) {
        markedRow = -1;
        InvalidatePanes();
    }
}

int LyricsPanesView::LyricsRowAt(int pane, int y) const {
    for (const RowHit& hit : rowHits[pane == 0 ? 0 : 1])
        if (y >= hit.top && y < hit.bottom) return hit.row;
    return -1;
}

int LyricsPanesView::RowPlayMs(int row) const {
    if (!core.lyrics.IsLoaded() || core.lyrics.IsUnsynced() || row < 0 || row >= RowCount()) return -1;
    // Rounded up: at that millisecond the line's tag has been reached; the offset of all songs
    // taken off.
    const LyricsSettings* s = Settings();
    const double ms = std::ceil(core.lyrics.GetTag(row).time * 1000.0 - 1e-6) - (s ? s->lyricsOffsetMs : 0);
    return static_cast<int>(std::clamp(ms, 0.0, 2.0e9));
}

bool LyricsPanesView::PlayRow(int row) {
    const int ms = RowPlayMs(row);
    if (ms < 0 || !host.PlayLyricsFrom(ms)) return false;
    markedRow = -1;
    InvalidatePanes();
    GlideBack();
    return true;
}

bool LyricsPanesView::ClickLyrics(int pane, int y) {
    if (!ClickLineToPlay()) return false;
    return PlayRow(LyricsRowAt(pane, y));
}

void LyricsPanesView::HoverLyrics(int pane, int y) {
    const int row = y < 0 ? -1 : LyricsRowAt(pane, y);
    const bool playable = ClickLineToPlay() && RowPlayMs(row) >= 0;
    const int marked = playable ? row : -1;
    for (LyricsPane* p : {lyricsPane, comparisonPane})
        if (p) p->setCursor(playable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (marked == markedRow) return;
    markedRow = marked;
    InvalidatePanes();
}

void LyricsPanesView::EnterFreeScroll() {
    if (freeScroll) return;
    // From the view the panes show now: the first line at the top of the lyrics pane.
    const std::vector<RowHit>& hits = rowHits[0];
    auto top = std::find_if(hits.begin(), hits.end(), [](const RowHit& h) { return h.bottom > 0; });
    if (top != hits.end()) {
        freeRow = top->row;
        freeTop = top->top;
    } else {
        freeRow = std::max(0, FollowedRow());
        freeTop = 0;
    }
    freeScroll = true;
}

void LyricsPanesView::NoteFreeScroll() {
    returning = returnPending = false;
    returnTimer.stop();
    scrollBackTimer.start(scrollQuietMs);
    InvalidatePanes();
}

void LyricsPanesView::ScrollLyrics(int steps) {
    if (!core.lyrics.IsLoaded() || steps == 0 || RowCount() <= 0) return;
    EnterFreeScroll();
    // Whole lines: the line at the top moves by steps.
    freeRow = std::clamp(freeRow - steps, 0, RowCount() - 1);
    freeTop = 0;
    NoteFreeScroll();
}

void LyricsPanesView::DragLyrics(int dy) {
    if (!core.lyrics.IsLoaded() || dy == 0 || RowCount() <= 0) return;
    EnterFreeScroll();
    freeTop += dy;
    NoteFreeScroll();
}

void LyricsPanesView::GlideBack() {
    scrollBackTimer.stop();
    if (!freeScroll) return;
    freeScroll = false;
    // The next paint knows how far the view lies from the song's, and glides from there.
    returnPending = true;
    InvalidatePanes();
}

int LyricsPanesView::ReturnOffset() const {
    if (!returning) return 0;
    const double t = std::min(1.0, returnClock.elapsed() / double(kGlideBackMs));
    const double left = 1.0 - t;
    return static_cast<int>(std::lround(returnFrom * left * left * left));
}

bool LyricsPanesView::LyricsPaneKey(int key) {
    if (!ClickLineToPlay() || !core.lyrics.IsLoaded() || core.lyrics.IsUnsynced()) return false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int from = markedRow >= 0 ? markedRow : std::max(0, FollowedRow());
        markedRow = std::clamp(from + (key == Qt::Key_Up ? -1 : 1), 0, RowCount() - 1);
        // A marked line out of sight is scrolled to.
        const std::vector<RowHit>& hits = rowHits[0];
        const bool shown = std::any_of(hits.begin(), hits.end(), [this](const RowHit& h) {
            return h.row == markedRow && h.top >= 0 && h.bottom <= (lyricsPane ? lyricsPane->height() : 0);
        });
        if (!shown) {
            EnterFreeScroll();
            freeRow = markedRow;
            freeTop = (lyricsPane ? lyricsPane->height() : 0) / 3;
        }
        if (freeScroll) NoteFreeScroll();
        else InvalidatePanes();
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: return PlayRow(markedRow >= 0 ? markedRow : FollowedRow()) || true;
    case Qt::Key_Escape:
        markedRow = -1;
        GlideBack();
        InvalidatePanes();
        return true;
    default: return false;
    }
}

}  // namespace vl
