// The lyric panes drawn: the three sentence modes (the words of enhanced lines lit as they are
// sung), the smooth glide of the scroll mode, and what the panes follow of the song.
#include "lyrics/qt/lyrics_panes_view.h"

#include <QHash>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "engine/player_engine.h"
#include "lyrics/line_timer.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/qt/lyrics_pane.h"
#include "platform/screen_profile.h"
#include "ui/qt/player_core.h"
#include "ui/string_table.h"

namespace vl {

namespace {

constexpr int kNoLyricsPlaying = 40100;
constexpr int kNoLyricsWelcome = 40110;
// The smooth glide runs ahead of the last engine reading by at most this much, so a stalled
// engine (a stream that buffers) never lets the lines run away.
constexpr int kMaxGlideMs = 1000;
// A frame of the glide comes when the line has moved by a pixel: not sooner than a screen
// frame, and not later than this, so that a new line starts gliding without a visible stall.
constexpr int kGlideFrameMs = 16;
constexpr int kLongestGlideFrameMs = 100;

QTextOption WrapOption(Qt::Alignment align = Qt::AlignLeft) {
    // Words wrap; a word wider than the pane breaks anywhere instead of being clipped.
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The size a text takes when wrapped to width.
QSize TextSize(QPainter& dc, const QString& text, int width) {
    // Every frame of a glide asks again for the same few lines: their sizes are kept while
    // the font and the width stay.
    static QHash<QString, QSize> sizes;
    static QString sizesFont;
    static int sizesWidth = -1;
    const QString font = dc.font().key();
    if (width != sizesWidth || font != sizesFont || sizes.size() > 512) {
        sizes.clear();
        sizesWidth = width;
        sizesFont = font;
    }
    if (auto kept = sizes.constFind(text); kept != sizes.constEnd()) return *kept;
    const QRectF bounds = dc.boundingRect(QRectF(0, 0, width, 0), text, WrapOption());
    const QSize size(static_cast<int>(bounds.width() + 0.999), static_cast<int>(bounds.height() + 0.999));
    sizes.insert(text, size);
    return size;
}

// The height a text takes when wrapped to width.
int TextHeight(QPainter& dc, const QString& text, int width) { return TextSize(dc, text, width).height(); }

// lineHeight, where the caller knows it, lets a line wholly outside the painter's clip (the
// strip a glide draws) be passed over.
void DrawWrapped(QPainter& dc, const QString& text, int y, int width, int height, const QColor& color,
                 Qt::Alignment align, int lineHeight = -1) {
    if (dc.hasClipping()) {
        const QRect clip = dc.clipBoundingRect().toAlignedRect();
        if (y > clip.bottom() || (lineHeight >= 0 && y + lineHeight <= clip.top())) return;
    }
    dc.setPen(color);
    dc.drawText(QRectF(0, y, width, height), text, WrapOption(align));
}

// Whether a word time has been reached at position p, the comparison the line timer makes.
bool Started(const LyricWord& word, double p) { return !(p < word.time); }

int StartedWords(const LyricLine* line, double p) {
    if (!line) return 0;
    return static_cast<int>(
        std::count_if(line->words.begin(), line->words.end(), [p](const LyricWord& w) { return Started(w, p); }));
}

// A line with word times: the words reached at p (and the untimed text before the first word,
// sung with the line) in sung, the rest in rest; wrapped and placed as DrawWrapped places it.
void DrawSung(QPainter& dc, const LyricLine& line, double p, int y, int width, int height, const QColor& sung,
              const QColor& rest, Qt::Alignment align) {
    const QString text = QString::fromStdWString(line.text);
    // Spans count wide characters; the layout counts UTF-16 units.
    auto unit = [&line](size_t i) {
        return static_cast<int>(QString::fromStdWString(line.text.substr(0, std::min(i, line.text.size()))).size());
    };
    QTextCharFormat sungFormat, restFormat;
    sungFormat.setForeground(sung);
    restFormat.setForeground(rest);
    QList<QTextLayout::FormatRange> formats;
    formats.append({0, unit(line.words.front().start), sungFormat});
    for (const LyricWord& w : line.words) {
        const int start = unit(w.start);
        formats.append({start, unit(w.start + w.length) - start, Started(w, p) ? sungFormat : restFormat});
    }
    QTextLayout layout(text, dc.font(), dc.device());
    layout.setTextOption(WrapOption(align));
    layout.setFormats(formats);
    // Lines as the painter's own wrapped drawText stacks them: leading, then whole pixels.
    const qreal leading = QFontMetricsF(dc.font(), dc.device()).leading();
    qreal h = 0;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        h = std::ceil(h + leading);
        l.setPosition(QPointF(0, h));
        h += l.height();
    }
    layout.endLayout();
    dc.save();
    dc.setClipRect(QRectF(0, y, width, height), Qt::IntersectClip);
    dc.setPen(rest);
    layout.draw(&dc, QPointF(0, y));
    dc.restore();
}

}  // namespace

LyricsPanesView::LyricsPanesView(PlayerCore& core, LyricsPanesHost& host) : core(core), host(host) {
    frameTimer.setTimerType(Qt::PreciseTimer);
    // A frame moves the panes' pixels only when the gliding line has moved by a pixel.
    connect(&frameTimer, &QTimer::timeout, this, [this] { GlidePanes(); });
    scrollBackTimer.setSingleShot(true);
    connect(&scrollBackTimer, &QTimer::timeout, this, [this] { GlideBack(); });
    returnTimer.setTimerType(Qt::PreciseTimer);
    connect(&returnTimer, &QTimer::timeout, this, [this] {
        if (ReturnOffset() == 0) {
            returning = false;
            returnTimer.stop();
        }
        InvalidatePanes();
    });
}

// The panes draw through the view: they go with it, unless their parent took them first.
LyricsPanesView::~LyricsPanesView() { DeletePanes(); }

void LyricsPanesView::CreatePanes(QWidget* parent, std::function<void(const QPoint&)> menu) {
    lyricsPane = new LyricsPane(*this, 0, parent);
    comparisonPane = new LyricsPane(*this, 1, parent);
    for (LyricsPane* pane : {lyricsPane, comparisonPane}) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this,
                [pane, menu](const QPoint& at) { menu(pane->mapToGlobal(at)); });
        connect(pane, &QObject::destroyed, this, [this, pane] {
            if (lyricsPane == pane) lyricsPane = nullptr;
            if (comparisonPane == pane) comparisonPane = nullptr;
        });
    }
}

void LyricsPanesView::DeletePanes() {
    delete lyricsPane;
    delete comparisonPane;
    lyricsPane = comparisonPane = nullptr;
}

const LyricsSettings* LyricsPanesView::Settings() const {
    return static_cast<const LyricsSettings*>(core.settings.get());
}

int LyricsPanesView::RowCount() const {
    if (!core.lyrics.IsLoaded()) return 0;
    return core.lyrics.IsUnsynced() ? core.lyrics.GetLineCount() : core.lyrics.GetTagCount() - 1;
}

QString LyricsPanesView::RowText(int pane, int row) const {
    if (row < 0 || row >= RowCount()) return QString();
    const size_t index = static_cast<size_t>(core.lyrics.IsUnsynced() ? row : core.lyrics.GetTag(row).lineIndex);
    const LyricLine& line = core.lyrics.GetLine(static_cast<int>(index));
    const std::vector<std::wstring>& read = host.LineReadings();
    const QString reading = index < read.size() ? QString::fromStdWString(read[index]) : QString();
    if (pane == 0) {
        const QString text = QString::fromStdWString(line.text);
        return reading.isEmpty() || !ReadingUnderLine() ? text : text + QLatin1Char('\n') + reading;
    }
    if (line.secondText) return QString::fromStdWString(*line.secondText);
    return reading;
}

bool LyricsPanesView::ReadingUnderLine() const {
    // The desktop layout without its second pane: the reading has no other place.
    const int mode = Settings()->showMode;
    return GetScreenProfile().followsWindow && mode != 3 && mode != 4;
}

int LyricsPanesView::FollowedRow() const {
    if (!core.lyrics.IsLoaded() || core.lyrics.IsUnsynced()) return -1;
    const int current = core.lyrics.GetCurrentTag();
    // A desktop start shows the first line before it is sung, where the device shows none.
    if (current < 0 && GetScreenProfile().followsWindow && core.lyrics.GetTagCount() > 1) return 0;
    return current;
}

int LyricsPanesView::DrawRows(int pane, QPainter& dc, int width, int height, int anchor, int top, int first, int last,
                              int lit, const QColor& litColor) {
    const LyricsPaneColors colors = host.GetPaneColors();
    const int index = pane == 0 ? 0 : 1;
    const int rows = RowCount();
    last = std::min(last, rows - 1);
    first = std::max(first, 0);
    // The line a click would play is marked where the pane shows several lines.
    const int mode = Settings()->sentenceMode;
    const bool marking = markedRow >= 0 && (freeScroll || returning || mode == 1 || mode == 2);
    int widest = 0;
    auto draw = [&](int row, int y, const QString& text, int h) {
        if (h <= 0) return;
        rowHits[index].push_back(RowHit{row, y, y + h});
        widest = std::max(widest, TextSize(dc, text, width).width());
        if (marking && row == markedRow) {
            QColor band = colors.highlight;
            band.setAlpha(48);
            dc.fillRect(QRect(0, y, width, h), band);
        }
        if (row != lit) return DrawWrapped(dc, text, y, width, height - y, colors.text, lineAlignment, h);
        const LyricLine& line = core.lyrics.GetLine(core.lyrics.GetTag(row).lineIndex);
        if (index == 0 && !line.words.empty()) {
            DrawSung(dc, line, host.CheckedLyricsPosition(), y, width, height - y, colors.highlight, colors.text,
                     lineAlignment);
            // A reading under the line (RowText's second line) is lit with it.
            const QString sung = QString::fromStdWString(line.text);
            if (text.size() > sung.size() + 1) {
                const int below = y + TextHeight(dc, sung, width);
                DrawWrapped(dc, text.mid(sung.size() + 1), below, width, height - below, litColor, lineAlignment);
            }
        } else {
            DrawWrapped(dc, text, y, width, height - y, litColor, lineAlignment, h);
        }
    };
    int y = top;
    for (int row = anchor; row <= last && y < height; ++row) {
        const QString text = RowText(pane, row);
        const int h = TextHeight(dc, text, width);
        draw(row, y, text, h);
        y += h;
    }
    y = top;
    for (int row = anchor - 1; row >= first && y > 0; --row) {
        const QString text = RowText(pane, row);
        const int h = TextHeight(dc, text, width);
        y -= h;
        draw(row, y, text, h);
    }
    std::sort(rowHits[index].begin(), rowHits[index].end(),
              [](const RowHit& a, const RowHit& b) { return a.top < b.top; });
    return widest;
}

LyricsPanesView::RowView LyricsPanesView::FollowedView(QPainter& dc, int width, int height) {
    const int rows = RowCount();
    RowView v;
    if (rows <= 0) return v;
    if (core.lyrics.IsUnsynced()) {
        // Lyrics without times: the place in the song is the place in the text.
        const QString font = dc.font().key();
        const void* firstLine = &core.lyrics.GetLine(0);
        UntimedHeight& u = untimedHeight;
        if (u.width != width || u.lines != rows || u.font != font || u.first != firstLine) {
            u = UntimedHeight{width, rows, 0, font, firstLine};
            for (int row = 0; row < rows; ++row) u.total += TextHeight(dc, RowText(0, row), width);
        }
        const int duration = core.engine->GetDuration();
        const double share = duration > 0 && core.engine->GetState() != kStopped
                                 ? std::clamp(core.engine->GetPosition() / double(duration), 0.0, 1.0)
                                 : 0.0;
        const int above = static_cast<int>(share * std::max(0, u.total - height));
        v = RowView{0, 0, 0, rows - 1};
        for (int row = 0, y = 0; row < rows; ++row) {
            const int h = TextHeight(dc, RowText(0, row), width);
            if (y + h > above || row == rows - 1) {
                v.row = row;
                v.top = y - above;
                break;
            }
            y += h;
        }
        return v;
    }
    const int current = FollowedRow();
    if (current < 0) return v;
    // A desktop shows every line that fits; the device the five before and after the current.
    const bool desktop = GetScreenProfile().followsWindow;
    const int before = desktop ? rows : kLyricCurrentSlot,
              after = desktop ? rows : kLyricWindowSlots - 1 - kLyricCurrentSlot;
    switch (Settings()->sentenceMode) {
    case 0: return RowView{current, 0, current, current};
    case 2: return RowView{current, 0, current, std::min(rows - 1, current + after)};
    default: break;
    }
    // Scroll Sentence: the current line glides up by its own height between its tag and the
    // next one, so at the tag it sits at scrollBase.
    const double from = core.lyrics.GetTag(current).time;
    const double to = current + 1 < rows ? core.lyrics.GetTag(current + 1).time : from;
    glide = {from, to, TextHeight(dc, RowText(0, current), width)};
    const int top = glidingTop ? *glidingTop : GlideTop();
    return RowView{current, top, std::max(0, current - before), std::min(rows - 1, current + after)};
}

void LyricsPanesView::NormalizeFreeScroll(QPainter& dc, int width, int height) {
    const int rows = RowCount();
    if (rows <= 0) return;
    freeRow = std::clamp(freeRow, 0, rows - 1);
    // The lyrics pane's lines decide where rows lie in both panes.
    auto h = [&](int row) { return TextHeight(dc, RowText(0, row), width); };
    while (freeTop > 0 && freeRow > 0) freeTop -= h(--freeRow);
    while (freeRow < rows - 1 && freeTop + h(freeRow) <= 0) freeTop += h(freeRow++);
    // Never further than the first line at the middle, or the last one.
    if (freeRow == 0 && freeTop > height / 2) freeTop = height / 2;
    if (freeRow == rows - 1 && freeTop + h(freeRow) < height / 2) freeTop = height / 2 - h(freeRow);
}

void LyricsPanesView::DrawLyricsPane(int pane, QPainter& dc, const QSize& size) {
    if (baseAtMiddle) {
        // As many lines as fit the pane, the gliding line in its middle.
        paneHeight = size.height();
        scrollBase = size.height() / 2;
    }
    const int width = size.width();
    const int index = pane == 0 ? 0 : 1;
    const LyricsPaneColors colors = host.GetPaneColors();
    dc.fillRect(QRect(QPoint(0, 0), size), colors.back);
    dc.setFont(host.PanesFont());
    glideWidth[index] = width;  // narrowed below where Scroll Sentence knows its lines
    glideLeft[index] = 0;
    rowHits[index].clear();
    const int height = std::max(paneHeight, size.height());
    if (!core.lyrics.IsLoaded()) {
        const int id = core.engine->GetState() == kPlaying ? kNoLyricsPlaying : kNoLyricsWelcome;
        const QString message =
            core.Lookup().Busy() ? QStringLiteral("Searching lyrics\u2026") : QString::fromWCharArray(GetString(id));
        DrawWrapped(dc, message, 0, width, height, colors.text, lineAlignment);
        return;
    }
    const int rows = RowCount();
    if (rows <= 0) return;
    if (freeScroll || returnPending) NormalizeFreeScroll(dc, width, height);
    const RowView followed = FollowedView(dc, width, height);
    const int mode = Settings()->sentenceMode;
    const int current = FollowedRow();
    // The current line is lit from its tag on (One Sentence draws it in the text colour).
    const bool reached = current >= 0 && !(host.CheckedLyricsPosition() < core.lyrics.GetTag(current).time &&
                                           GetScreenProfile().followsWindow);
    const int lit = reached ? current : -1;
    const QColor& litColor = mode == 0 && !freeScroll && !returning && !returnPending ? colors.text : colors.highlight;
    if (returnPending) {
        returnPending = false;
        if (followed.row >= 0) {
            // How far the free view's rows lie from where the followed view puts them.
            auto h = [&](int row) { return TextHeight(dc, RowText(0, row), width); };
            int y = freeTop, row = freeRow;
            while (row < followed.row && y < 3 * height) y += h(row++);
            while (row > followed.row && y > -3 * height) y -= h(--row);
            if (row != followed.row) y = row < followed.row ? 2 * height : -2 * height;
            returnFrom = std::clamp(y - followed.top, -2 * height, 2 * height);
            returning = returnFrom != 0;
            returnClock.start();
            if (returning) returnTimer.start(kGlideFrameMs);
        }
    }
    if (freeScroll) {
        DrawRows(pane, dc, width, height, freeRow, freeTop, 0, rows - 1, lit, litColor);
        return;
    }
    if (followed.row < 0) return;
    if (returning) {
        DrawRows(pane, dc, width, height, followed.row, followed.top + ReturnOffset(), 0, rows - 1, lit, litColor);
        return;
    }
    const int widest = DrawRows(pane, dc, width, height, followed.row, followed.top, followed.first, followed.last,
                                core.lyrics.IsUnsynced() ? -1 : lit, litColor);
    if (mode != 1 || core.lyrics.IsUnsynced()) return;
    // A glide brings in only lines next to those drawn: beside the widest of them there is
    // only the pane's colour, which a glide need not move.
    int wide = widest;
    const int below = rowHits[index].empty() ? followed.row : rowHits[index].back().row;
    for (int row = below + 1; row <= std::min(followed.last, below + 3); ++row)
        wide = std::max(wide, TextSize(dc, RowText(pane, row), width).width());
    glideWidth[index] = std::min(width, wide + dc.fontMetrics().height() / 2);
    glideLeft[index] = lineAlignment & Qt::AlignHCenter ? (width - glideWidth[index]) / 2 : 0;
    paintedGlideTop[index] = followed.top;
}

void LyricsPanesView::InvalidatePanes() {
    const int mode = Settings()->showMode;
    if (lyricsPane) lyricsPane->Invalidate();
    if (comparisonPane && (mode == 1 || mode == 3 || mode == 4)) comparisonPane->Invalidate();
}

void LyricsPanesView::GlidePanes() {
    // Scrolled by the user, or on the way back: the view is not the glide's to move.
    if (freeScroll || returning || returnPending) return;
    const int top = GlideTop();
    for (LyricsPane* pane : {lyricsPane, comparisonPane}) {
        const int index = pane == lyricsPane ? 0 : 1;
        if (!pane || !pane->isVisible() || paintedGlideTop[index] == top) continue;
        const int moved = paintedGlideTop[index] - top;
        glidedTop[index] = top;
        pane->Glide(moved);
        // A pane drawn whole instead says where at its paint.
        paintedGlideTop[index] = top;
    }
    // Wake again only when there is a pixel to move.
    if (frameTimer.isActive()) frameTimer.start(NextGlideFrameMs());
}

int LyricsPanesView::NextGlideFrameMs() const {
    const int ms = MsToNextGlidePixel(glide.from, glide.to, glide.height, DisplayPosition());
    return ms < 0 ? kLongestGlideFrameMs : std::clamp(ms + 1, kGlideFrameMs, kLongestGlideFrameMs);
}

void LyricsPanesView::DrawGlidedPane(int pane, QPainter& dc, const QSize& size) {
    glidingTop = glidedTop[pane == 0 ? 0 : 1];
    DrawLyricsPane(pane, dc, size);
    glidingTop.reset();
}

int LyricsPanesView::GlideTop() const {
    const double d = glide.from - glide.to;
    if (d == 0) return scrollBase;
    double position = DisplayPosition();
    // Between two checks the glide stops at the next tag; the check there moves the line.
    if (position > glide.to) position = glide.to;
    return std::min(static_cast<int>(scrollBase + (position - glide.from) * glide.height / d), scrollBase);
}

double LyricsPanesView::DisplayPosition() const {
    if (!frameTimer.isActive() || !core.Clock().IsPlaying()) return host.CheckedLyricsPosition();
    return std::min(core.Clock().Position(), static_cast<double>(core.Clock().LastReading()) + kMaxGlideMs) * 0.001;
}

void LyricsPanesView::StartSmoothScroll() {
    const LyricsSettings* s = Settings();
    const bool glide = s && s->sentenceMode == 1 && s->showMode != 0 && core.Clock().IsPlaying() && host.PanesSeen() &&
                       core.lyrics.IsLoaded() && lyricsPane && lyricsPane->isVisible() &&
                       core.engine->GetState() == kPlaying;
    if (!glide) {
        if (frameTimer.isActive()) {
            frameTimer.stop();
            InvalidatePanes();
        }
        return;
    }
    // A glide under way takes a new anchor at its next frame, a pixel at a time: only its
    // start draws the panes whole.
    if (frameTimer.isActive()) return;
    frameTimer.start(kGlideFrameMs);
    InvalidatePanes();
}

void LyricsPanesView::FollowWords(double p) {
    const LyricLine* line = core.lyrics.GetVisibleLine(kLyricCurrentSlot).line;
    const int started = StartedWords(line, p);
    if (line == wordsLine && started == wordsStarted) return;
    wordsLine = line;
    wordsStarted = started;
    if (line && !line->words.empty()) InvalidatePanes();
}

void LyricsPanesView::FollowNewLyrics() {
    freeScroll = returning = returnPending = false;
    markedRow = -1;
    scrollBackTimer.stop();
    returnTimer.stop();
}

void LyricsPanesView::OnReadingsChanged() {
    untimedHeight = UntimedHeight{};  // the lines are taller with their readings under them
    InvalidatePanes();
}

}  // namespace vl
