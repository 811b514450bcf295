#pragma once
// The two lyric panes as one view that either layout of the window embeds: the lyrics pane and
// the comparison pane (the second text of the same lines, or their readings) drawn in the three
// sentence modes, the words of enhanced lines lit as they are sung, the smooth glide of Scroll
// Sentence, free scrolling by the wheel or a drag and the glide back to the song, and the reading
// of the lines (a click or Enter plays a line, the pointer and the keys mark one).
//
// The view reads the song's lyrics, the engine and the settings from the PlayerCore; the rest
// it asks of its host (the layout): the colours and the font, the position of the last lyrics
// check, whether the panes are on screen, and playing from a time. The view makes the pane
// widgets; the host places them.
//
// Timers: the glide's frame timer (only while the scroll pane moves), the glide back's and the
// wait before it.
//
// Threads: user-interface thread only.
#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFont;
class QPainter;
class QPoint;
class QSize;
class QWidget;

namespace vl {

class LyricsPane;
class LyricsSettings;
class PlayerCore;
struct LyricLine;

// The colours the lyric panes draw with, and the frame around each pane.
struct LyricsPaneColors {
    QColor back, text, highlight;
    QColor frame = Qt::black;
};

// What the panes need from the layout that shows them.
class LyricsPanesHost {
public:
    virtual LyricsPaneColors GetPaneColors() const = 0;
    virtual const QFont& PanesFont() const = 0;
    // Seconds: the position the lyrics were last located at (the words lit, the line reached).
    virtual double CheckedLyricsPosition() const = 0;
    // The readings in Latin letters of the lines by line index (empty: none).
    virtual const std::vector<std::wstring>& LineReadings() const = 0;
    // The display is on and the window shown, not minimised: a glide would be seen.
    virtual bool PanesSeen() const = 0;
    // The song plays from ms (a stopped song starts, a paused one stays paused there); false
    // when it could not.
    virtual bool PlayLyricsFrom(int ms) = 0;

protected:
    ~LyricsPanesHost() = default;
};

class LyricsPanesView : public QObject {
public:
    LyricsPanesView(PlayerCore& core, LyricsPanesHost& host);
    ~LyricsPanesView() override;

    // The two pane widgets, children of parent (which places them); a right click on either asks
    // for the panes' menu at a point of the screen. They go with the view, or with their parent
    // when it goes first.
    void CreatePanes(QWidget* parent, std::function<void(const QPoint&)> menu);
    // Pane 0 (lyrics) or 1 (comparison); null before CreatePanes and after DeletePanes.
    LyricsPane* Pane(int pane) const { return pane == 0 ? lyricsPane : comparisonPane; }
    // The panes go before their parent does (nothing may paint through the view after).
    void DeletePanes();

    // ---- drawing ----
    // The colours the panes draw with now (the host's).
    LyricsPaneColors Colors() const { return host.GetPaneColors(); }
    // Draws pane 0 (lyrics) or 1 (comparison) of size into dc.
    void DrawLyricsPane(int pane, QPainter& dc, const QSize& size);
    // The strips a pane's glides brought in, drawn at the top the glides moved it to.
    void DrawGlidedPane(int pane, QPainter& dc, const QSize& size);
    // The panes are drawn whole at their next paint.
    void InvalidatePanes();
    // A frame of the glide: the panes' pixels move up to the line's new top.
    void GlidePanes();
    // The part of a pane's width that holds the lines a glide moves: its left and its width.
    int GlideLeft(int pane) const { return glideLeft[pane == 0 ? 0 : 1]; }
    int GlideWidth(int pane) const { return glideWidth[pane == 0 ? 0 : 1]; }
    // The glide of Scroll Sentence runs while the song plays there and the panes are seen; it
    // stops otherwise (drawing the panes whole once).
    void StartSmoothScroll();
    void StopSmoothScroll() { frameTimer.stop(); }
    bool IsGliding() const { return frameTimer.isActive(); }
    // The position the scroll pane draws at (seconds): the last check, or while the scroll
    // pane glides, the last engine reading advanced by the monotonic clock.
    double DisplayPosition() const;

    // ---- following the song ----
    // After a check at p: the panes are drawn again when more words of the current line started.
    void FollowWords(double p);
    // Other lyrics: the panes follow the song at once, nothing marked or scrolled.
    void FollowNewLyrics();
    // The readings of the lines came or went: lines are measured and drawn again.
    void OnReadingsChanged();
    // The row the panes follow: the current tag; on a desktop start, before the first line,
    // that line (shown unlit). -1 for none.
    int FollowedRow() const;

    // ---- reading the lines ----
    // The panes follow the song until the user scrolls them: the wheel (steps lines back when
    // > 0, whole lines at the top) or a drag (dy pixels down) scrolls both freely; scrollQuietMs
    // after the last scroll, or at once when a line is played, they glide back.
    void ScrollLyrics(int steps);
    void DragLyrics(int dy);
    // The line at the panes' top while they are scrolled freely; -1: they follow the song.
    int ScrolledLyricsLine() const { return freeScroll ? freeRow : -1; }
    bool IsGlidingBack() const { return returning || returnPending; }
    int scrollQuietMs = 5000;  // after the last scroll, until the panes glide back
    // Lines are rows: the tags in time order (a line sung twice is two rows), or the lines of
    // lyrics without times. The row drawn at y of a pane (0 lyrics, 1 comparison) at its
    // last paint; -1 for none.
    int LyricsRowAt(int pane, int y) const;
    // Where the engine plays a row's line from (ms: the line's time, the offset of all songs
    // taken off, rounded up so that the line is current there); -1 for a row without a time.
    int RowPlayMs(int row) const;
    // "Click a line to play from it", as the settings and the face have it.
    bool ClickLineToPlay() const;
    // A click (a press released without a drag) at y of a pane: a timed line there plays
    // from its time. True when one did.
    bool ClickLyrics(int pane, int y);
    // A row plays from its time (a stopped song starts, a paused one goes on).
    bool PlayRow(int row);
    // The pointer at y over a pane (y < 0: it left): in Scroll and Multi-Sentence, and while
    // scrolled, the timed line under it is marked.
    void HoverLyrics(int pane, int y);
    // The row the pointer or the keys mark; -1 for none.
    int MarkedLyricsRow() const { return markedRow; }
    // A key on a focused pane: Up and Down mark the line before or after, Enter plays the
    // marked line (else the current one again), Escape glides back. True when taken.
    bool LyricsPaneKey(int key);
    // The panes take the focus (for their keys) only where a click plays a line.
    void FollowClickSetting();

    // ---- the layout's measures ----
    // Where the panes place their lines across: the handheld's at the left, the desktop's centred.
    Qt::Alignment lineAlignment = Qt::AlignLeft;
    // The height the lines are laid out in and where the gliding line sits at its tag; with
    // baseAtMiddle each pane takes them from its own size at every paint.
    int paneHeight = 0;
    int scrollBase = 0;
    bool baseAtMiddle = false;

private:
    const LyricsSettings* Settings() const;
    int RowCount() const;
    QString RowText(int pane, int row) const;
    // The desktop's single pane shows each line's reading under it.
    bool ReadingUnderLine() const;
    // Rows drawn from row `anchor` with its top at `top`, upwards to `first` and downwards to
    // `last` while they are in the pane; `lit` in litColor. Returns the widest text drawn.
    int DrawRows(int pane, QPainter& dc, int width, int height, int anchor, int top, int first, int last, int lit,
                 const QColor& litColor);
    // Where the followed view's anchor row sits.
    struct RowView {
        int row = -1, top = 0, first = 0, last = -1;
    };
    RowView FollowedView(QPainter& dc, int width, int height);
    void NormalizeFreeScroll(QPainter& dc, int width, int height);
    // Where the gliding line's top is at DisplayPosition.
    int GlideTop() const;
    // Milliseconds until the gliding line's top moves by a pixel (within a frame's bounds).
    int NextGlideFrameMs() const;
    // Starts the glide back to the followed view.
    void GlideBack();
    void NoteFreeScroll();
    // Free scrolling from the view the panes show now.
    void EnterFreeScroll();
    // The pixels the view still lies off the followed one while it glides back.
    int ReturnOffset() const;

    PlayerCore& core;
    LyricsPanesHost& host;
    LyricsPane* lyricsPane = nullptr;
    LyricsPane* comparisonPane = nullptr;
    QTimer frameTimer;
    const LyricLine* wordsLine = nullptr;  // the line whose started words were last drawn
    int wordsStarted = 0;
    // Free scrolling: the row at the anchor and its top in the panes.
    bool freeScroll = false;
    int freeRow = 0, freeTop = 0;
    // The glide back: pending until the next paint works out how far the view lies from the
    // followed one (returnFrom pixels), then easing that to 0.
    bool returnPending = false, returning = false;
    double returnFrom = 0;
    QElapsedTimer returnClock;
    QTimer returnTimer;
    QTimer scrollBackTimer;  // brings the scrolled panes back to the song
    int markedRow = -1;
    struct RowHit {
        int row, top, bottom;
    };
    std::vector<RowHit> rowHits[2];  // the rows each pane drew at its last paint
    // The lyrics of an untimed song: their height at the width and font that measured it.
    struct UntimedHeight {
        int width = -1, lines = -1, total = 0;
        QString font;
        const void* first = nullptr;
    } untimedHeight;
    // The glide of Scroll Sentence as last painted: the current line's tag, the next one's and
    // the line's height; where its top was painted.
    struct Glide {
        double from = 0, to = 0;
        int height = 0;
    } glide;
    int paintedGlideTop[2] = {0, 0};  // of each pane
    int glidedTop[2] = {0, 0};        // the top the last glide of each pane moved its pixels to
    int glideWidth[2] = {0, 0};       // how much of each pane's width a glide moves
    int glideLeft[2] = {0, 0};        // from where
    // While a pane paints the strips of its glides: that top.
    std::optional<int> glidingTop;
};

}  // namespace vl
