// The main window's skinned face: the background drawn once per skin, an off-screen
// composition image redrawn region by region, the marquee lines, and the stylus on the
// buttons, time, peak meter, seek bar and volume slider.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "engine/player_engine.h"
#include "platform/qt/device_image.h"
#include "platform/screen_profile.h"
#include "platform/wave_out.h"
#include "settings/player_settings.h"
#include "ui/commands.h"
#include "ui/qt/main_window.h"
#include "ui/qt/skin_info.h"
#include "ui/qt/window_message.h"
#include "ui/string_table.h"

namespace vl {

namespace {

int SX(int n) { return ScaleX(n); }
int SY(int n) { return ScaleY(n); }

// Index i serves as button i in ButtonRect, hit-testing, kButtonNames and ButtonToolTip. With
// buttonCount 7, the eighth entry (Menu) is neither drawn nor hit.
const int kButtonCommands[8] = {IDM_OPEN_FILE, IDM_PLAY_PAUSE, IDM_STOP, IDM_PREVIOUS,
                                IDM_REWIND,    IDM_FORWARD,    IDM_NEXT, IDM_SHOW_MENU};
const char* const kButtonNames[8] = {"Open File", "Play/Pause", "Stop", "Previous",
                                     "Rewind 5 s", "Forward 5 s", "Next", "Menu"};
// GetString ids of the wide printf formats used by DrawFormatInfo and DrawVolumeText; the
// arguments passed there must match those formats.
constexpr int kStringFormatInfo = 14;
constexpr int kStringVolume = 15;
// DrawTextW 0x828: one line, bottom-aligned, no prefix characters.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine;

// Region rectangles of the base layout.
QRect DisplayRect(const MainWindow& w) { return QRect(SX(5), SY(5), w.displayWidth, w.displayHeight); }
// Two number cells SX(10) apart, where DrawTrackNumber draws the track's tens and units digits.
QRect TrackNumberRect() { return QRect(2 * SX(5), 2 * SY(5), SX(20), SY(15)); }
// Covers the five number cells that DrawTime places from SX(30) + SX(5) onward; UpdateTime
// repaints just this rectangle when the shown second changes.
QRect TimeRect() { return QRect(SX(30) + SX(5), 2 * SY(5), SX(45), SY(15)); }
QRect PlayOptionsRect() { return QRect(SX(30) + SX(48) + SX(5), 2 * SY(5), SX(10), SY(15)); }
// Two 2-pixel bars at y and y + 3 fill this SY(5)-high strip. A click between 2*SY(5) and 3*SY(5)
// over it turns the meter on or off.
QRect PeakRect() { return QRect(SX(96) + SX(5), 2 * SY(5), SX(120), SY(5)); }
// From under the peak meter down to the display's text lines, so the format line's glyphs
// are never cut.
QRect FormatInfoRect() {
    // The top is PeakRect's bottom edge (2*SY(5) + SY(5)). If SY(n) is n, the rectangle spans y 15
    // to 25, a height of 5 + 12 + 9 - 15 = 11.
    const int top = 3 * SY(5);
    return QRect(SX(96) + SX(5), top, SX(120), SY(5) + SY(12) + SY(9) - top);
}
int TitleLeft() { return SX(10) + SX(9) + SX(5); }
QRect TitleRect(const MainWindow& w) { return QRect(TitleLeft(), w.titleTop, w.titleWidth, w.titleHeight); }
// This x matches the position where DrawPlayState draws its cell; the two must change together.
QRect PlayStateRect(const MainWindow& w) { return QRect(SX(5) + SY(5), w.statusTop, SX(9), w.statusHeight); }
QRect StreamRect(const MainWindow& w) { return QRect(TitleLeft(), w.streamTop, w.streamWidth, w.streamHeight); }
int SeekLeft() { return SX(5) + SX(1); }
QRect SeekRect(const MainWindow& w) {
    // The height follows the vertical dpi: at 96 dpi (108*4)/96 = 4 pixels, and at 144 dpi
    // (156*4)/96 = 6.
    return QRect(SeekLeft(), w.seekTop, w.seekWidth, ((GetScreenProfile().dpiY + 12) * 4) / 96);
}
// Buttons sit side by side, SX(25) apart from SX(5); OnLButtonDown and ButtonToolTip find the
// index the same way, as (x - SX(5)) / SX(25).
QRect ButtonRect(const MainWindow& w, int i) { return QRect(SX(5) + i * SX(25), w.buttonTop, SX(25), SY(20)); }
// When LoadSkin has zeroed the volume fields, this rectangle is empty, so it neither intersects a
// paint region nor contains a point.
QRect VolumeRect(const MainWindow& w) { return QRect(w.volumeLeft, w.volumeTop, w.volumeWidth, w.volumeHeight); }

QColor ColorOf(const SkinInfo* skin, int index) { return ColorFromRef(skin ? skin->GetColor(index) : 0); }

const ImageList* Images(const SkinInfo* skin, int index) { return skin ? skin->GetImageList(index) : nullptr; }

void DrawCell(QPainter& dc, const SkinInfo* skin, int list, int cell, int x, int y) {
    // A missing skin or image list draws nothing, so each skin part is optional.
    if (const ImageList* images = Images(skin, list)) images->Draw(dc, cell, x, y);
}

// DrawEdge with a sunken inner border on all four sides.
void DrawSunkenEdge(QPainter& dc, const QRect& r) {
    // Dark top and left lines and light bottom and right lines; QRect's right() and bottom() are
    // the last column and row inside r, so the edge stays within the rectangle.
    dc.fillRect(r.left(), r.top(), r.width(), 1, QColor(64, 64, 64));
    dc.fillRect(r.left(), r.top(), 1, r.height(), QColor(64, 64, 64));
    dc.fillRect(r.left(), r.bottom(), r.width(), 1, QColor(224, 224, 224));
    dc.fillRect(r.right(), r.top(), 1, r.height(), QColor(224, 224, 224));
}

void DrawLineText(QPainter& dc, const QFont& font, const QRect& r, const QColor& color, const QString& text) {
    // save and restore keep the clip, font and pen from leaking into later drawing, and the clip
    // is intersected with any clip the caller already set.
    dc.save();
    dc.setClipRect(r, Qt::IntersectClip);
    dc.setFont(font);
    dc.setPen(color);
    dc.drawText(r, kTextFlags, text);
    dc.restore();
}

// A line of text wider than its rectangle scrolls left (timer `timerId` moves `offset`),
// followed by a gap of S(25) before it starts again.
void DrawMarquee(MainWindow& w, QPainter& dc, const QRect& r, const QString& text, int& extent, int& offset,
                 int& ticks, int timerId) {
    const int gap = SX(25);
    const int width = QFontMetrics(w.textFont).horizontalAdvance(text);
    // extent caches the text width plus the gap. A different width, as with a new title or the
    // first call when extent is 0, resets the scroll and restarts the 500 ms timer only for text
    // wider than r.
    if (width != extent - gap) {
        w.KillTimer(timerId);
        offset = 0;
        ticks = 0;
        extent = width + gap;
        if (extent - gap > r.width()) w.SetTimer(timerId, 500);
    }
    while (extent > 0 && offset >= extent) offset -= extent;
    const QColor color = ColorOf(w.skin.get(), kTitleColor);
    const bool scroll = w.settings && w.settings->scrollTitle;
    // The first copy is shifted left by offset in a box extent wide. When its tail is narrower
    // than r, a second copy follows at +extent: with extent 325, offset 200 and a 200-wide r, the
    // tail is 125 wide and the second copy starts 125 into r.
    if (scroll && offset != 0 && extent - gap >= r.width()) {
        QRect first(r.left() - offset, r.top(), extent, r.height());
        dc.save();
        dc.setClipRect(r, Qt::IntersectClip);
        DrawLineText(dc, w.textFont, first, color, text);
        if (extent - offset < r.width()) DrawLineText(dc, w.textFont, first.translated(extent, 0), color, text);
        dc.restore();
    } else {
        DrawLineText(dc, w.textFont, r, color, text);
    }
}

int VolumeLevel(uint32_t volume) {
    // The louder of the two 16-bit channel halves, as a percentage: 0x0000FFFF gives 100, and
    // 0x00008000 gives 3276800/65535 = 50.
    return static_cast<int>(std::max(volume & 0xFFFF, volume >> 16) * 100 / 65535);
}

// The font cell height of (11 x LOGPIXELSY + 48) / 96 pixels, as a GDI font of that height.
QFont MakeTextFont() {
    // At 96 dpi, (1056+48)/96 gives 11; at 144 dpi, 1632/96 gives 17.
    const int cell = (11 * GetScreenProfile().dpiY + 48) / 96;
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    int size = cell;
    font.setPixelSize(size);
    while (size > 1 && QFontMetrics(font).height() > cell) font.setPixelSize(--size);
    return font;
}

// Reads the live keyboard state rather than the modifiers carried by an event.
bool AltHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

// The device screen is drawn with the skin: a face without one has none to repaint (its
// widgets repaint themselves, and a repaint of the window would repaint them all for nothing).
void Repaint(MainWindow& w, const QRect& r) {
    if (r.isEmpty() || !w.skin) return;
    // A visible window is repainted synchronously, so the change shows before control returns; a
    // hidden one only queues the region.
    if (w.isVisible()) w.repaint(r);
    else w.update(r);
}

}  // namespace

// ---------------------------------------------------------------- skin and drawing resources

SkinInfo* MainWindow::CreateSkin() {
    // The skin records the dpi and device pixel ratio of the moment it is made; LoadSkin compares
    // that ratio to decide whether to make a new one.
    return new SkinInfo(GetScreenProfile().dpiX, GetScreenProfile().dpiY, devicePixelRatioF());
}

void MainWindow::DeleteSkin() {
    skin.reset();
}

bool MainWindow::LoadSkin() {
    // A window moved to a screen of another pixel density gets bitmaps for that density.
    if (skin && skin->PixelRatio() != devicePixelRatioF()) skin.reset(CreateSkin());
    if (skin) skin->Load(settings ? std::wstring(settings->skinFile) : std::wstring());
    // Both images take the client size at the current pixel ratio. The background is painted only
    // here, so whatever DrawBackground draws, the display panel included, changes only on the next
    // LoadSkin.
    compositionImage = DeviceImage(QSize(clientWidth, clientHeight), devicePixelRatioF());
    backgroundImage = DeviceImage(QSize(clientWidth, clientHeight), devicePixelRatioF());
    // The black fill stays visible wherever a skin background smaller than the client leaves
    // pixels uncovered.
    backgroundImage.fill(Qt::black);
    {
        QPainter dc(&backgroundImage);
        DrawBackground(dc);
    }
    // The font is rebuilt for the current dpi. The zeroed extents make the next DrawMarquee
    // measure again with the new font and restart its timer.
    textFont = MakeTextFont();
    titleExtent = titleOffset = 0;
    streamExtent = streamOffset = 0;
    // The eighth (Menu) button exists only when the skin has the kSkinButton list.
    buttonCount = Images(skin.get(), kSkinButton) ? 8 : 7;
    if (Images(skin.get(), kSkinVolumeSlider) && Images(skin.get(), kSkinVolumeTrack)) {
        volumeLeft = 7 * SX(25) + SX(5) + SX(2);
        volumeTop = SY(57);
        volumeWidth = SX(51);
        volumeHeight = SY(20);
    } else {
        // Zero fields turn off drawing, pressing and the wheel on the slider, since each of those
        // checks volumeWidth > 0 or an empty VolumeRect.
        volumeLeft = volumeTop = volumeWidth = volumeHeight = 0;
    }
    return true;
}

void MainWindow::UnloadSkin() {
    // The SkinInfo object is kept and only unloaded. The null images make OnPaint draw nothing
    // until LoadSkin runs again.
    if (skin) skin->Unload();
    backgroundImage = QImage();
    compositionImage = QImage();
    textFont = QFont();
}

// ---------------------------------------------------------------- painting

void MainWindow::OnPaint(QPainter& dc, const QRect& paintRect) {
    if (compositionImage.isNull()) return;
    QPainter c(&compositionImage);
    c.setClipRect(paintRect);
    // Source mode copies the background pixels, alpha included, over everything left in that area;
    // the parts drawn after it blend with SourceOver.
    c.setCompositionMode(QPainter::CompositionMode_Source);
    DrawImagePart(c, paintRect, backgroundImage);
    c.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Only parts whose rectangles meet the paint region are redrawn, and where rectangles overlap,
    // later parts draw over earlier ones.
    for (int i = 0; i < buttonCount; ++i)
        if (ButtonRect(*this, i).intersects(paintRect)) DrawButton(c, i);
    if (TrackNumberRect().intersects(paintRect)) DrawTrackNumber(c);
    if (TimeRect().intersects(paintRect)) DrawTime(c);
    if (SeekRect(*this).intersects(paintRect)) DrawSeekBar(c);
    if (FormatInfoRect().intersects(paintRect)) DrawFormatInfo(c);
    if (PlayOptionsRect().intersects(paintRect)) DrawPlayOptions(c);
    if (TitleRect(*this).intersects(paintRect)) DrawTitle(c);
    if (PlayStateRect(*this).intersects(paintRect)) DrawPlayState(c);
    if (PeakRect().intersects(paintRect)) DrawPeakMeter(c);
    if (StreamRect(*this).intersects(paintRect)) DrawStreamInfo(c);
    if (VolumeRect(*this).intersects(paintRect)) DrawVolumeSlider(c);
    c.end();
    // The finished composition reaches the widget in a single copy of the painted region.
    DrawImagePart(dc, paintRect, compositionImage);
}

void MainWindow::DrawBackground(QPainter& dc) {
    const QImage* background = skin ? skin->GetBackground() : nullptr;
    if (background) {
        // A background made for 96 dpi grows with the layout on a denser screen.
        const QSize base = background->deviceIndependentSize().toSize();
        QSize scaled(SX(base.width()), SY(base.height()));
        dc.setRenderHint(QPainter::SmoothPixmapTransform);
        if (base.width() < clientWidth && base.height() < clientHeight)
            dc.drawImage(QRect(QPoint(0, 0), scaled), *background);
        else
            dc.drawImage(QRect(QPoint(0, 0), base), *background);
    } else {
        dc.fillRect(0, 0, clientWidth, clientHeight, QColor(192, 192, 192));
    }
    // The display panel is drawn into the cached background, not on each paint.
    if (skin && skin->GetDisplayFlag()) DrawDisplayPanel(dc);
}

void MainWindow::DrawDisplayPanel(QPainter& dc) {
    const QRect r = DisplayRect(*this);
    dc.fillRect(r, ColorOf(skin.get(), kDispColor));
    DrawSunkenEdge(dc, r);
}

void MainWindow::DrawButton(QPainter& dc, int i) {
    if (i < 0 || i >= buttonCount) return;
    const QRect r = ButtonRect(*this, i);
    // A button shows as pressed only while the pointer stays over it; OnMouseMove keeps
    // buttonPressed in step.
    const bool pressed = buttonPressed && pressedIndex == i;
    // With the normal list present, cell i is button i; a missing push list falls back to the
    // normal image even when the button is pressed.
    if (const ImageList* normal = Images(skin.get(), kSkinButtonNormal)) {
        const ImageList* push = Images(skin.get(), kSkinButtonPush);
        (pressed && push ? push : normal)->Draw(dc, i, r.left(), r.top());
        return;
    }
    const ImageList* old = Images(skin.get(), kSkinButton);
    if (!old) return;
    // Centred with the cell's own size, which grows with the resolution.
    int x = r.left() + (r.width() - old->CellWidth()) / 2;
    int y = r.top() + (r.height() - old->CellHeight()) / 2;
    if (pressed) {
        DrawSunkenEdge(dc, r);
        ++x;
        ++y;
    }
    old->Draw(dc, i, x, y);
}

void MainWindow::DrawTrackNumber(QPainter& dc) {
    // Two digits only: index -1 shows 00, index 99 shows 00 (100 % 100), and index 122 shows 23.
    const int n = (GetCurrentIndex() + 1) % 100;
    DrawCell(dc, skin.get(), kSkinNumber, n / 10, 2 * SX(5), 2 * SY(5));
    DrawCell(dc, skin.get(), kSkinNumber, n % 10, SX(10) + 2 * SX(5), 2 * SY(5));
}

int MainWindow::GetDisplaySeconds() {
    int s;
    PlaylistEntry* entry = GetEntry(GetCurrentIndex());
    // Stopped shows the duration. URL entries, missing settings or timeReverse off show elapsed
    // time, and the rest show the remaining time, where anything under one second becomes 0.
    if (engine->GetState() == kStopped) {
        s = engine->GetDuration() / 1000;
    } else if ((entry && IsUrl(entry->path)) || !settings || !settings->timeReverse) {
        s = engine->GetPosition() / 1000;
    } else {
        s = (engine->GetDuration() - engine->GetPosition()) / 1000;
        if (s < 1) s = 0;
    }
    // Minutes have two digits, so 5999 (99:59) is the largest value shown; 6125 wraps to 125,
    // shown as 02:05.
    if (s > 5999) s %= 6000;
    return s < 0 ? 0 : s;
}

void MainWindow::DrawTime(QPainter& dc) {
    // lastSeconds lets UpdateTime repaint the time only when the shown second changes.
    const int s = lastSeconds = GetDisplaySeconds();
    const int y = 2 * SY(5);
    // The cells are tens of minutes, units of minutes, cell 10 of the number list, tens of seconds
    // and units of seconds: 754 s gives 1, 2, 10, 3, 4.
    const int cells[5] = {s / 600, s / 60 - 10 * (s / 600), 10, (s % 60) / 10, s % 10};
    const int xs[5] = {SX(30) + SX(5), SX(30) + SX(10) + SX(5), SX(30) + SX(20) + SX(5), SX(30) + SX(5) + SX(24),
                       SX(34) + SX(30) + SX(5)};
    for (int i = 0; i < 5; ++i) DrawCell(dc, skin.get(), kSkinNumber, cells[i], xs[i], y);
}

void MainWindow::DrawSeekBar(QPainter& dc) {
    const int duration = engine->GetDuration();
    // lastPosition lets UpdateTime skip repainting the seek bar while the position is unchanged.
    const int position = lastPosition = engine->GetPosition();
    // Nothing is drawn for a zero duration or position, which also keeps the division below away
    // from zero.
    if (duration == 0 || position == 0) return;
    // 64-bit: position x width overflows 32 bits for tracks longer than about 2.5 hours.
    const int64_t width = std::min<int64_t>(int64_t(position) * seekWidth / duration, seekWidth);
    if (width <= 0) return;
    QRect bar = SeekRect(*this);
    bar.setWidth(static_cast<int>(width));
    dc.fillRect(bar, ColorOf(skin.get(), kSeekColor));
}

void MainWindow::DrawFormatInfo(QPainter& dc) {
    PlaylistEntry* entry = GetEntry(GetCurrentIndex());
    // Nothing is drawn until the entry's sample rate and channel count are known.
    if (!entry || entry->trackInfo.sampleRate == 0 || entry->trackInfo.channels == 0) return;
    wchar_t text[128];
    // In the wide printf family "%s" takes a narrow string.
    std::swprintf(text, 128, GetString(kStringFormatInfo), entry->trackInfo.bitrate,
                  entry->trackInfo.sampleRate / 1000, entry->trackInfo.channels == 1 ? "MONO" : "STEREO");
    // The whole line always shows: a line wider than its place is drawn in smaller type.
    const QRect r = FormatInfoRect();
    const QString line = QString::fromWCharArray(text);
    QFont font = textFont;
    // The size shrinks one pixel at a time but not below 6; a line that still overflows at 6 is
    // clipped by DrawLineText.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(line) > r.width())
        font.setPixelSize(font.pixelSize() - 1);
    DrawLineText(dc, font, r, ColorOf(skin.get(), kInfoColor), line);
}

void MainWindow::DrawPlayOptions(QPainter& dc) {
    if (!settings) return;
    const QRect r = PlayOptionsRect();
    const ImageList* options = Images(skin.get(), kSkinPlayOption);
    if (!options) return;
    // Repeat 1 draws cell 0. Repeat 2 draws cell 2, or cell 0 in a list of fewer than three
    // images, where it looks the same as repeat 1. Repeat 0 draws nothing.
    if (settings->repeat == 1) options->Draw(dc, 0, r.left(), r.top());
    else if (settings->repeat == 2) options->Draw(dc, options->GetImageCount() >= 3 ? 2 : 0, r.left(), r.top());
    if (settings->shuffle) options->Draw(dc, 1, r.left(), 2 * (SY(5) + 4));
}

void MainWindow::DrawPlayState(QPainter& dc) {
    const int state = engine->GetState();
    // States 1 to 3 use the cell of the same number, and any other state uses cell 0, placed at
    // the bottom of the status line.
    const int cell = state == 1 || state == 2 || state == 3 ? state : 0;
    DrawCell(dc, skin.get(), kSkinStatus, cell, SX(5) + SY(5), statusTop + statusHeight - SY(9) - 2);
}

void MainWindow::DrawTitle(QPainter& dc) {
    // The volume readout takes precedence over a failure message, and both take precedence over
    // the scrolling title, which uses timer 5 and its own extent and offset.
    if (volumeDisplay) {
        DrawVolumeText(dc);
        return;
    }
    if (!failureText.empty()) {
        DrawLineText(dc, textFont, TitleRect(*this), ColorOf(skin.get(), kTitleColor), QString::fromStdWString(failureText));
        return;
    }
    std::wstring title;
    GetEntryTitle(GetCurrentIndex(), title);
    DrawMarquee(*this, dc, TitleRect(*this), QString::fromStdWString(title), titleExtent, titleOffset, titleTicks, 5);
}

void MainWindow::DrawPeakMeter(QPainter& dc) {
    if (!settings || !settings->drawPeek) return;
    const int x = SX(96) + SX(5);
    const int y = 2 * SY(5);
    // Percentages map onto SX(120) pixels and are capped there, so a level above 100 still fits
    // the strip.
    auto width = [](int level) { return std::min(level * SX(120) / 100, SX(120)); };
    if (width(peakLeft) > 0) dc.fillRect(x, y, width(peakLeft), 2, ColorOf(skin.get(), kPeekColorL));
    if (width(peakRight) > 0) dc.fillRect(x, y + 3, width(peakRight), 2, ColorOf(skin.get(), kPeekColorR));
}

void MainWindow::DrawStreamInfo(QPainter& dc) {
    std::wstring text;
    GetStreamStatus(text);
    // The stream line scrolls like the title but with timer 6 and its own extent, offset and
    // ticks.
    DrawMarquee(*this, dc, StreamRect(*this), QString::fromStdWString(text), streamExtent, streamOffset, streamTicks,
                6);
}

void MainWindow::DrawVolumeText(QPainter& dc) {
    const int level = VolumeLevel(GetWaveVolume());
    wchar_t text[64];
    std::swprintf(text, 64, GetString(kStringVolume), level);
    const QRect r = TitleRect(*this);
    const QColor color = ColorOf(skin.get(), kTitleColor);
    DrawLineText(dc, textFont, r, color, QString::fromWCharArray(text));
    // The bar is level*SX(125)/100 wide and one pixel shorter than the text line, with its bottom
    // aligned to the text; level 0 draws no bar.
    if (level > 0) {
        const int bottom = r.top() + r.height();
        const int textHeight = QFontMetrics(textFont).height();
        dc.fillRect(QRect(QPoint(SX(80) + SX(5) + SX(9) + SX(10), bottom - textHeight + 1),
                          QSize(level * SX(125) / 100, textHeight - 1)),
                    color);
    }
}

void MainWindow::DrawVolumeSlider(QPainter& dc) {
    const uint32_t volume = GetWaveVolume();
    if (volumeWidth > 0) {
        DrawCell(dc, skin.get(), kSkinVolumeSlider, 0, volumeLeft, volumeTop);
        const int level = VolumeLevel(volume);
        // The moving cell travels volumeWidth - volumeThumbWidth pixels, so at level 100 its right
        // edge meets the slider's end: with width 51 and a thumb 11 wide, level 50 puts it 20
        // pixels in.
        DrawCell(dc, skin.get(), kSkinVolumeTrack, 0,
                 volumeLeft + static_cast<int>((volumeWidth - volumeThumbWidth) * level * 0.01), volumeTop);
    }
    // The volume is cached even when no slider is shown.
    cachedVolume = volume;
}

// ---------------------------------------------------------------- invalidation

void MainWindow::InvalidateDisplayPanel() { Repaint(*this, DisplayRect(*this)); }
void MainWindow::InvalidateTrackNumber() { Repaint(*this, TrackNumberRect()); }
void MainWindow::InvalidateFormatInfo() { Repaint(*this, FormatInfoRect()); }
void MainWindow::InvalidatePlayOptions() { Repaint(*this, PlayOptionsRect()); }
void MainWindow::InvalidatePlayState() { Repaint(*this, PlayStateRect(*this)); }
void MainWindow::InvalidateTitle() { Repaint(*this, TitleRect(*this)); }
void MainWindow::InvalidatePeakMeter() { Repaint(*this, PeakRect()); }
void MainWindow::InvalidateVolumeSlider() { Repaint(*this, VolumeRect(*this)); }

void MainWindow::InvalidateStreamInfo() {
    PlaylistEntry* entry = GetEntry(GetCurrentIndex());
    // The stream line is repainted only for URL entries.
    if (entry && IsUrl(entry->path)) Repaint(*this, StreamRect(*this));
}

void MainWindow::UpdateTime() {
    if (!skin) return;
    QRegion dirty;
    // The time and seek bar are polled against the cached values, and only the parts that changed
    // go into the region. The seek bar is not refreshed here for URL entries.
    if (GetDisplaySeconds() != lastSeconds) dirty += TimeRect();
    PlaylistEntry* entry = GetEntry(GetCurrentIndex());
    if (!(entry && IsUrl(entry->path)) && engine->GetPosition() != lastPosition) dirty += SeekRect(*this);
    if (dirty.isEmpty()) return;
    if (isVisible()) repaint(dirty);
    else update(dirty);
}

// ---------------------------------------------------------------- stylus

namespace {

// The wave volume for a pointer x on the volume slider, both channels alike.
void SetVolumeFromX(const MainWindow& w, int x) {
    // The thumb's centre follows the pointer: with left 200, width 51, thumb 11 and x 225, (225 -
    // 5 - 200) * 100 / 40 = 50 percent, times 655.35, which truncates to 32767.
    double level = (x - w.volumeThumbWidth / 2 - w.volumeLeft) * 100.0 / (w.volumeWidth - w.volumeThumbWidth) * 655.35;
    level = std::clamp(level, 0.0, 65535.0);
    // Multiplying by 0x10001 copies the 16-bit level into both halves, the two channels that
    // VolumeLevel reads.
    SetWaveVolume(static_cast<uint32_t>(level) * 0x10001u);
}

}  // namespace

void MainWindow::OnLButtonDown(int x, int y) {
    // Presses with Alt held are ignored here; the matching release opens the menu in OnLButtonUp.
    if (AltHeld()) return;
    QPoint point(x, y);
    const QRect peak = PeakRect();
    // A press on the button row only marks the button; its command runs on release.
    if (x >= SX(5) && y >= buttonTop && x < SX(5) + buttonCount * SX(25) && y < buttonTop + SY(20)) {
        buttonPressed = 1;
        pressedIndex = (x - SX(5)) / SX(25);
        Repaint(*this, ButtonRect(*this, pressedIndex));
    } else if (TimeRect().contains(point)) {
        // Switches between elapsed and remaining time; UpdateTime repaints only if the shown value
        // changes.
        if (settings) settings->timeReverse = !settings->timeReverse;
        UpdateTime();
    } else if (x >= peak.left() && x <= peak.right() && y >= 2 * SY(5) && y < 3 * SY(5)) {
        // The levels are cleared and repainted so that no stale bars remain when the meter is
        // switched off, and the engine is told of the new setting.
        peakLeft = peakRight = 0;
        InvalidatePeakMeter();
        if (settings) {
            settings->drawPeek = !settings->drawPeek;
            engine->SetPeakMeter(settings->drawPeek != 0);
        }
    } else if (x >= SeekLeft() && x < SeekLeft() + seekWidth && y >= titleTop && y < SY(5) + displayHeight) {
        // The time is proportional to x: halfway across a 200000 ms track seeks to 100000.
        SeekTo(static_cast<int>((x - SeekLeft()) / static_cast<double>(seekWidth) * engine->GetDuration()));
    } else if (volumeWidth > 0 && VolumeRect(*this).contains(point)) {
        volumeDrag = 1;
        SetVolumeFromX(*this, x);
        ShowVolumeChange();
    } else if (x < SX(5) || x > SX(5) + SX(228) || y < SY(5) || y > SY(5) + SX(48)) {
        ShowMenu(&point);
    }
    pressX = x;
    pressY = y;
}

bool MainWindow::OnMouseWheel(int steps, int x, int y) {
    if (volumeWidth > 0 && VolumeRect(*this).contains(x, y)) {
        // Each wheel step is one volume step, and its sign picks the direction.
        for (int i = 0; i < std::abs(steps); ++i) steps > 0 ? CmdVolumeUp() : CmdVolumeDown();
        return true;
    }
    // Where a press seeks, the wheel seeks 5 s a step.
    if (x >= SeekLeft() && x < SeekLeft() + seekWidth && y >= titleTop && y < SY(5) + displayHeight) {
        // Each step is 5000 ms, never below 0; nothing seeks when the duration is 0, but the wheel
        // is still consumed.
        if (engine->GetDuration() > 0) SeekTo(std::max(0, engine->GetPosition() + steps * 5000));
        UpdateTime();
        return true;
    }
    // false leaves the wheel to the caller everywhere else.
    return false;
}

QString MainWindow::ButtonToolTip(int x, int y) {
    if (x < SX(5) || y < buttonTop || y >= buttonTop + SY(20)) return QString();
    const int i = (x - SX(5)) / SX(25);
    if (i < 0 || i >= buttonCount) return QString();
    QString tip = QString::fromLatin1(kButtonNames[i]);
    const QString key = KeyText(kButtonCommands[i]);
    // Adds the first window key of the command, as in "Play/Pause (Z)" or "Rewind 5 s (V)".
    return key.isEmpty() ? tip : tip + QStringLiteral(" (%1)").arg(key);
}

void MainWindow::OnMouseMove(int, int x, int y) {
    // pressedIndex is -1 when no button press is in progress; the button repaints only when the
    // pointer crosses its edge.
    if (pressedIndex >= 0) {
        const QRect r = ButtonRect(*this, pressedIndex);
        const int inside = r.contains(x, y) ? 1 : 0;
        if (inside != buttonPressed) {
            buttonPressed = inside;
            Repaint(*this, r);
        }
    }
    // The volume follows the pointer for as long as the slider drag that began in OnLButtonDown
    // lasts.
    if (volumeDrag) {
        SetVolumeFromX(*this, x);
        ShowVolumeChange();
    }
}

void MainWindow::OnLButtonUp(int x, int y) {
    if (pressedIndex >= 0) {
        // A release away from the button counts as outside even without a move before it.
        OnMouseMove(1, x, y);
        if (buttonPressed) {
            buttonPressed = 0;
            Repaint(*this, ButtonRect(*this, pressedIndex));
            // The command runs only when the release lands on the button that was pressed.
            PostCommand(this, kButtonCommands[pressedIndex]);
        }
    } else if (!volumeDrag && AltHeld()) {
        QPoint point(x, y);
        ShowMenu(&point);
    }
    // All press state is cleared whichever branch ran, ready for the next press.
    buttonPressed = 0;
    volumeDrag = 0;
    pressedIndex = -1;
    pressX = pressY = -1;
}

}  // namespace vl
