/*
 * Shows the current lyric line, and when two lines are set the next one below it, in a frameless
 * stay-on-top widget, with the sung part in another colour. Refresh asks the source and the
 * position callbacks for the text, lays it out into two prerendered images (plain and sung) and
 * works out the pixel edge between them; paintEvent copies each image on its side of that edge.
 * When the compositor offers an overlay layer, the widget never shows on screen. It renders into
 * the layer instead and receives the layer's pointer events as its own. Two timers call Refresh
 * again: one at the screen's frame rate while a line fills, one at the next tag otherwise.
 * Geometry goes back into settings_ on every move and resize. Locking lets input pass through and
 * hides the buttons.
 */
#include "lyrics/qt/desktop_lyrics.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "lyrics/qt/desktop_lyrics_wayland.h"
#include "lyrics/qt/desktop_lyrics_x11.h"


namespace vl {

namespace {

// Bit flags OR-ed into one int; a corner carries two of them, e.g. left and top give 5.
constexpr int kEdgeLeft = 1, kEdgeRight = 2, kEdgeTop = 4, kEdgeBottom = 8;
// Example: a 32 px first line gives about 20 px for the second.
constexpr double kBelowScale = 0.62;  // the second line's size against the first

// Reads 0xRRGGBB from the low 24 bits and ignores the rest; 0xFF8000 gives red 255, green 128,
// blue 0. The colour is always opaque.
QColor Rgb(int32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Only the centre has to be on a screen's available area; a rectangle hanging partly off an edge
// still counts.
bool OnSomeScreen(const QRect& r) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(r.center())) return true;
    return false;
}

}  // namespace

DesktopLyricsOverlay::DesktopLyricsOverlay(std::function<DesktopLyricsSource()> source,
                                           std::function<double()> position, std::function<bool()> playing)
    : QWidget(nullptr), source_(std::move(source)), position_(std::move(position)), playing_(std::move(playing)) {
    setObjectName(QStringLiteral("DesktopLyrics"));
    setWindowTitle(QStringLiteral("Desktop Lyrics"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // A real display's compositor may offer its overlay layer (never the offscreen one's).
    const QString platform = QGuiApplication::platformName();
    // On any other platform layer_ stays null and the overlay is an ordinary top-level window.
    if (platform == QStringLiteral("wayland") || platform == QStringLiteral("xcb")) layer_ = OverlayLayer::Open();
    if (layer_) {
        // The widget paints into the layer's pictures: it is never a window on screen.
        setAttribute(Qt::WA_DontShowOnScreen);
        // Pointer events arrive in global coordinates and are replayed to the widget as Qt events.
        layer_->onPointer = [this](QEvent::Type type, QPointF at, Qt::MouseButton button) {
            OnLayerPointer(type, at, button);
        };
        // The compositor closing the layer is handled as the Close button is: the widget hides and
        // tells the owner.
        layer_->onClosed = [this] {
            hide();
            if (onClose) onClose();
        };
    }
    ApplyWindowFlags();
    // Each map may put the window in a new frame, which must let clicks through as well.
    frameWatch_ = std::make_unique<FrameWatch>(*this, [this] {
        if (settings_.locked) PassInputThrough(*this, true);
    });

    // Buttons take no focus and start hidden; enterEvent shows them while the overlay is unlocked.
    auto makeButton = [this](const char* text) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromLatin1(text));
        button->setObjectName(QString::fromLatin1(text));
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        return button;
    };
    lockButton_ = makeButton("Lock");
    closeButton_ = makeButton("Close");
    connect(lockButton_, &QToolButton::clicked, this, [this] {
        SetLocked(true);
        if (onLockChanged) onLockChanged(true);
    });
    connect(closeButton_, &QToolButton::clicked, this, [this] {
        hide();
        if (onClose) onClose();
    });

    // The frame timer repeats while a line fills. The due timer fires once, at the next line's
    // tag.
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, &DesktopLyricsOverlay::Refresh);
    dueTimer_.setSingleShot(true);
    dueTimer_.setTimerType(Qt::PreciseTimer);
    connect(&dueTimer_, &QTimer::timeout, this, &DesktopLyricsOverlay::Refresh);
}

DesktopLyricsOverlay::~DesktopLyricsOverlay() = default;

void DesktopLyricsOverlay::ApplyWindowFlags() {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    // The overlay layer lets input through by its input region: its window stays as it is.
    if (settings_.locked && !layer_) flags |= Qt::WindowTransparentForInput;
    // Without this return, every Apply would recreate and briefly hide the window even when
    // nothing changed.
    if (flags == windowFlags()) return;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);  // hides a shown window
    if (wasVisible) show();
}

void DesktopLyricsOverlay::Apply(const DesktopLyricsSettings& settings) {
    // Place runs only when the saved rectangle changed or nothing has been placed yet, so
    // reapplying the same settings leaves a dragged window where it is.
    const bool placeChanged = settings.left != settings_.left || settings.top != settings_.top ||
                              settings.width != settings_.width || settings.height != settings_.height;
    settings_ = settings;
    ApplyWindowFlags();
    if (isVisible()) {
        // A window the flags made again is a new window to the manager: ask again.
        AskOverlayStates(*this);
        PassInputThrough(*this, settings_.locked != 0);
        // The new window may still be on its way to the manager, which then maps it without
        // the states asked before: ask once more when it has surely been mapped.
        QTimer::singleShot(300, this, [this] {
            if (isVisible()) AskOverlayStates(*this);
        });
    }
    if (layer_) layer_->PassInputThrough(settings_.locked != 0);
    // Hover is cleared because enterEvent ignores a locked overlay; after unlocking, the plate and
    // buttons come back only when the pointer enters again.
    if (settings_.locked) {
        hovered_ = false;
        lockButton_->hide();
        closeButton_->hide();
    }
    if (placeChanged || !placed_) Place();
    // Forces Refresh to lay out the text again even when the words are unchanged, as fonts,
    // colours or the outline may differ.
    textDirty_ = true;
    Refresh();
    Redraw();
}

void DesktopLyricsOverlay::SetLocked(bool locked) {
    // Goes through Apply so the window flags, the layer's input and the buttons all follow the new
    // state.
    if ((settings_.locked != 0) == locked) return;
    DesktopLyricsSettings s = settings_;
    s.locked = locked ? 1 : 0;
    Apply(s);
}

void DesktopLyricsOverlay::Place() {
    const QRect saved(settings_.left, settings_.top, settings_.width, settings_.height);
    QRect frame;
    // A saved rectangle is used only when it has a positive size and its centre is on some screen.
    if (settings_.width > 0 && settings_.height > 0 && OnSomeScreen(saved)) {
        frame = saved;
    } else {
        // Centred low on the primary screen, as wide as most of it.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // Points to pixels times 2.6, at least 60. Example: 24 pt at 96 dpi is 32 px, so the
        // height is 83.
        const int h = std::max(60, static_cast<int>(settings_.fontSize * logicalDpiY() / 72.0 * 2.6));
        const int w = area.width() * 7 / 10;
        // Example: an area of 1920×1040 at the origin gives w 1344, x 288, and y 1039 − 130 − 83 =
        // 826.
        frame = QRect(area.left() + (area.width() - w) / 2, area.bottom() - area.height() / 8 - h, w, h);
    }
    placed_ = true;
    setGeometry(frame);
    // Writes the chosen frame back, so a default placement is saved like a dragged one.
    KeepGeometry();
}

void DesktopLyricsOverlay::KeepGeometry() {
    // Before the first Place the widget's geometry is not a real placement and is not kept.
    if (!placed_) return;
    const QRect g = geometry();
    settings_.left = g.left();
    settings_.top = g.top();
    settings_.width = g.width();
    settings_.height = g.height();
}

void DesktopLyricsOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    AskOverlayStates(*this);
    // The layer is shown at the widget's geometry with the current input setting, then drawn once.
    if (layer_) {
        layer_->PassInputThrough(settings_.locked != 0);
        layer_->Show(geometry());
        Redraw();
    }
    Refresh();
}

void DesktopLyricsOverlay::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (layer_) layer_->Hide();
}

void DesktopLyricsOverlay::Redraw() {
    if (!layer_) {
        update();
        return;
    }
    // Any number of requests before the next event-loop pass make one draw.
    if (layerDrawQueued_) return;
    layerDrawQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        layerDrawQueued_ = false;
        DrawLayer();
    });
}

void DesktopLyricsOverlay::DrawLayer() {
    // Renders the widget and its child buttons into the layer's image at the device pixel ratio;
    // does nothing while either is hidden.
    if (!isVisible() || !layer_->Shown()) return;
    layer_->Draw([this](QImage& image) { render(&image, QPoint(), QRegion(), QWidget::DrawChildren); },
                 devicePixelRatioF());
}

void DesktopLyricsOverlay::OnLayerPointer(QEvent::Type type, QPointF global, Qt::MouseButton button) {
    // Global to widget coordinates by subtracting the widget's top-left.
    const QPointF at = global - QPointF(geometry().topLeft());
    if (type == QEvent::Enter) {
        QEnterEvent enter(at, at, global);
        QCoreApplication::sendEvent(this, &enter);
        return;
    }
    if (type == QEvent::Leave) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(this, &leave);
        return;
    }
    // As a window system does: a press goes to the button under it, or to the overlay, and so
    // do the moves and releases until the last button is up.
    if (type == QEvent::MouseButtonPress) {
        // Only the first press picks the target: the child under the point, or the overlay itself.
        if (!layerGrab_) {
            QWidget* child = childAt(at.toPoint());
            layerGrab_ = child ? child : this;
        }
        layerButtons_ |= button;
    } else if (type == QEvent::MouseButtonRelease) {
        layerButtons_ &= ~Qt::MouseButtons(button);
    }
    QWidget* target = layerGrab_ ? layerGrab_.data() : this;
    const QPointF local = target == this ? at : QPointF(target->mapFrom(this, at.toPoint()));
    // Moves carry NoButton as their button and the held set in buttons, as Qt's own move events
    // do.
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, layerButtons_,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    // The grab ends when the last button is released.
    if (type == QEvent::MouseButtonRelease && !layerButtons_) layerGrab_ = nullptr;
    if (target != this) Redraw();  // a button pressed or let go looks so
}

bool DesktopLyricsOverlay::AskSystemMove() {
    QWindow* window = windowHandle();
    // Only a plain Wayland window takes this path. Elsewhere false is returned and mouseMoveEvent
    // moves or resizes the widget itself.
    if (layer_ || !window || QGuiApplication::platformName() != QStringLiteral("wayland")) return false;
    Qt::Edges edges;
    if (pressEdges_ & kEdgeLeft) edges |= Qt::LeftEdge;
    if (pressEdges_ & kEdgeRight) edges |= Qt::RightEdge;
    if (pressEdges_ & kEdgeTop) edges |= Qt::TopEdge;
    if (pressEdges_ & kEdgeBottom) edges |= Qt::BottomEdge;
    // Press edges ask the compositor for a resize from those edges; none asks for a move.
    return edges ? window->startSystemResize(edges) : window->startSystemMove();
}

QFont DesktopLyricsOverlay::LineFont(double scale) const {
    QFont font(settings_.fontFamily.empty() ? QStringLiteral("Sans Serif") : QString::fromStdWString(settings_.fontFamily));
    // Points times dpi/72 times scale, at least 6 px. Example: 24 pt at 96 dpi at scale 0.62 is
    // 19.84, rounded to 20 px.
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(settings_.fontSize * logicalDpiY() / 72.0 * scale))));
    font.setBold(true);
    return font;
}

void DesktopLyricsOverlay::LayOutText() {
    textDirty_ = false;
    lineText_ = QString::fromStdWString(shown_.text);
    belowText_ = QString::fromStdWString(shown_.below);
    // The outline width in 96-dpi pixels plus 4, at least 4; outline 2 at 96 dpi gives 6.
    const double margin = std::max(4.0, settings_.outlineWidth * logicalDpiX() / 96.0 + 4.0);
    const double room = std::max(10.0, width() - 2 * margin);

    // A line wider than the overlay is drawn smaller until it fits.
    auto fitted = [&](const QString& s, double scale) {
        QFont font = LineFont(scale);
        const double w = QFontMetricsF(font).horizontalAdvance(s);
        // Scales the pixel size by room over width, truncated. Example: room 800, text 1000 wide
        // at 32 px gives 25 px.
        if (w > room) font.setPixelSize(std::max(6, static_cast<int>(font.pixelSize() * room / w)));
        return font;
    };
    lineFont_ = fitted(lineText_, 1.0);
    belowFont_ = fitted(belowText_, kBelowScale);
    const QFontMetricsF lm(lineFont_), bm(belowFont_);
    const double lineH = lm.height();
    const double belowH = belowText_.isEmpty() ? 0.0 : bm.height();
    // Centres the one or two lines vertically; a block taller than the widget starts at the top.
    const double top = std::max(0.0, (height() - lineH - belowH) / 2);

    // Alignment 0 is left, 2 is right, and any other value is centred.
    auto x = [&](double w) {
        switch (settings_.alignment) {
            case 0: return margin;
            case 2: return width() - margin - w;
            default: return (width() - w) / 2;
        }
    };
    const double lineW = lm.horizontalAdvance(lineText_);
    lineBox_ = QRectF(x(lineW), top, lineW, lineH);
    lineBaseline_ = QPointF(lineBox_.left(), top + lm.ascent());
    belowBaseline_ = QPointF(x(bm.horizontalAdvance(belowText_)), top + lineH + bm.ascent());
    PaintTexts();
}

void DesktopLyricsOverlay::ComputeFillEdge() {
    // Not a lyric: the edge sits at the line's left, so nothing is drawn in the sung colour.
    int edge = static_cast<int>(lineBox_.left());
    if (shown_.isLyric) {
        if (shown_.byCharacters) {
            const QString& text = lineText_;
            const QFontMetricsF fm(lineFont_);
            const int whole = std::clamp(static_cast<int>(shown_.sung), 0, static_cast<int>(text.size()));
            double x = fm.horizontalAdvance(text.left(whole));
            // sung counts characters with a fraction. Example: 3.5 is the width of the first three
            // characters plus half the fourth.
            if (whole < text.size()) x += (shown_.sung - whole) * fm.horizontalAdvance(text.at(whole));
            edge = static_cast<int>(std::lround(lineBox_.left() + x));
        } else {
            // Here sung is a fraction of the line's width. Example: 0.25 of a 400 px box starting
            // at 100 gives an edge at 200.
            edge = static_cast<int>(std::lround(lineBox_.left() + shown_.sung * lineBox_.width()));
        }
    }
    // Redraws only when the edge moves by a whole pixel.
    if (edge != fillEdge_) {
        fillEdge_ = edge;
        Redraw();
    }
}

void DesktopLyricsOverlay::Refresh() {
    DesktopLyricsSource source = source_ ? source_() : DesktopLyricsSource{};
    // The two-line choice comes from settings_, whatever the source said.
    source.twoLines = settings_.lines >= 2;
    const double p = position_ ? position_() : 0.0;
    const DesktopLyricsText next = ComposeDesktopLyrics(source, p);
    const bool newText = next.text != shown_.text || next.below != shown_.below || next.isLyric != shown_.isLyric || textDirty_;
    shown_ = next;
    if (newText) {
        LayOutText();
        Redraw();
    }
    ComputeFillEdge();
    AimTimers(source.lyrics, p);
}

void DesktopLyricsOverlay::AimTimers(const LyricsModel* model, double p) {
    // A hidden or paused overlay keeps no timer running; the next showEvent or Refresh aims them
    // again.
    const bool playing = playing_ && playing_();
    if (!isVisible() || !playing) {
        frameTimer_.stop();
        dueTimer_.stop();
        return;
    }
    if (shown_.isLyric && shown_.filling) {
        const QScreen* s = screen();
        const double hz = s && s->refreshRate() > 1 ? s->refreshRate() : 60.0;
        // One frame at the screen's rate, at least 8 ms: 60 Hz gives 16 ms, and 144 Hz gives 8
        // instead of 6.
        const int interval = std::max(8, static_cast<int>(1000.0 / hz));
        if (!frameTimer_.isActive() || frameTimer_.interval() != interval) frameTimer_.start(interval);
        dueTimer_.stop();
        return;
    }
    frameTimer_.stop();
    // Nothing moves until the next line: wait for its tag.
    if (!model || !model->IsLoaded() || model->IsUnsynced()) {
        dueTimer_.stop();
        return;
    }
    const int next = model->NextTagAfter(p);
    if (next < 0) {
        dueTimer_.stop();
        return;
    }
    const double delay = (model->GetTag(next).time - p) * 1000.0;
    // Rounded up so the timer does not fire just before the tag, and kept between 0 and one hour.
    // Example: a tag at 12.3405 s with the position at 12.0 gives 341 ms.
    dueTimer_.start(static_cast<int>(std::clamp(std::ceil(delay), 0.0, 3600000.0)));
}

void DesktopLyricsOverlay::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    dc.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the old pixels with transparent ones, rather than blending onto them,
    // before normal drawing resumes.
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.fillRect(rect(), Qt::transparent);
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double radius = 8.0 * logicalDpiX() / 96.0;
    if (settings_.backgroundOpacity > 0) {
        dc.setPen(Qt::NoPen);
        // The opacity is a percentage turned into alpha: 50 gives 127.
        dc.setBrush(QColor(0, 0, 0, settings_.backgroundOpacity * 255 / 100));
        dc.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    if (hovered_ && !settings_.locked) {
        // The handle of an unlocked overlay: a faint plate and a thin frame.
        dc.setBrush(QColor(0, 0, 0, 60));
        dc.setPen(QPen(QColor(255, 255, 255, 160), 1));
        dc.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    // The sung part comes from the sung picture, the rest from the plain one.
    const double ratio = devicePixelRatioF();
    const int edge = shown_.isLyric ? std::clamp(fillEdge_, 0, width()) : 0;
    // Source rectangles are in device pixels: at ratio 2 an edge at 100 takes the images' first
    // 200 columns.
    if (edge > 0)
        dc.drawImage(QRectF(0, 0, edge, height()), sungText_, QRectF(0, 0, edge * ratio, height() * ratio));
    if (edge < width())
        dc.drawImage(QRectF(edge, 0, width() - edge, height()), plainText_,
                     QRectF(edge * ratio, 0, (width() - edge) * ratio, height() * ratio));
}

void DesktopLyricsOverlay::PaintTexts() {
    const double ratio = devicePixelRatioF();
    // The images are sized in device pixels and are at least 1×1.
    const QSize size(std::max(1, static_cast<int>(std::ceil(width() * ratio))),
                     std::max(1, static_cast<int>(std::ceil(height() * ratio))));
    const double outline = settings_.outlineWidth * logicalDpiX() / 96.0;
    // The outline is the text drawn around its place in the outline colour: glyphs come from
    // the font cache, where a stroked outline of a long line costs far more than a frame.
    const int steps = outline <= 0 ? 0 : outline < 2.5 ? 8 : 16;
    auto drawText = [&](QPainter& dc, const QPointF& at, const QFont& font, const QString& text, const QColor& fill) {
        if (text.isEmpty()) return;
        dc.setFont(font);
        dc.setPen(Rgb(settings_.outlineColor));
        for (int i = 0; i < steps; ++i) {
            const double a = 2 * M_PI * i / steps;
            dc.drawText(at + QPointF(outline * std::cos(a), outline * std::sin(a)), text);
        }
        dc.setPen(fill);
        dc.drawText(at, text);
    };
    auto paint = [&](QImage& image, const QColor& lineColour) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter dc(&image);
        dc.setRenderHint(QPainter::TextAntialiasing);
        // The second line is drawn in the text colour in both images, so only the current line
        // changes colour as it is sung.
        drawText(dc, belowBaseline_, belowFont_, belowText_, Rgb(settings_.textColor));
        drawText(dc, lineBaseline_, lineFont_, lineText_, lineColour);
    };
    paint(plainText_, Rgb(settings_.textColor));
    if (shown_.isLyric) paint(sungText_, Rgb(settings_.sungColor));
    else sungText_ = plainText_;
}

void DesktopLyricsOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Close sits at the top-right corner 4 px in, Lock 4 px to its left.
    closeButton_->move(width() - closeButton_->sizeHint().width() - 4, 4);
    lockButton_->move(closeButton_->x() - lockButton_->sizeHint().width() - 4, 4);
    KeepGeometry();
    // The room and the centring depend on the size, so the text is laid out again.
    LayOutText();
    ComputeFillEdge();
    if (layer_ && isVisible()) layer_->Show(geometry());
    Redraw();
}

void DesktopLyricsOverlay::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    KeepGeometry();
    // The layer follows the widget's new place.
    if (layer_ && isVisible()) layer_->Show(geometry());
}

void DesktopLyricsOverlay::enterEvent(QEnterEvent*) {
    // A locked overlay shows no handle or buttons.
    if (settings_.locked) return;
    hovered_ = true;
    lockButton_->show();
    closeButton_->show();
    Redraw();
}

void DesktopLyricsOverlay::leaveEvent(QEvent*) {
    // While dragging, the pointer can outrun the window: the handle stays until the release.
    if (pressing_) return;
    hovered_ = false;
    lockButton_->hide();
    closeButton_->hide();
    Redraw();
}

int DesktopLyricsOverlay::EdgesAt(const QPoint& p) const {
    // 6 px at 96 dpi, growing with the dpi: 192 dpi gives 12. A point inside a side band and the
    // top or bottom band is a corner.
    const int grip = std::max(6, logicalDpiX() * 6 / 96);
    int edges = 0;
    if (p.x() < grip) edges |= kEdgeLeft;
    if (p.x() >= width() - grip) edges |= kEdgeRight;
    if (p.y() < grip) edges |= kEdgeTop;
    if (p.y() >= height() - grip) edges |= kEdgeBottom;
    return edges;
}

void DesktopLyricsOverlay::mousePressEvent(QMouseEvent* event) {
    // Only the left button of an unlocked overlay starts a drag.
    if (settings_.locked || event->button() != Qt::LeftButton) return;
    pressing_ = true;
    pressPos_ = event->globalPosition().toPoint();
    pressGeometry_ = geometry();
    pressEdges_ = EdgesAt(event->position().toPoint());
    // A Wayland window cannot place itself: the compositor drags it.
    if (AskSystemMove()) pressing_ = false;
}

void DesktopLyricsOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (settings_.locked) return;
    if (!pressing_) {
        const int e = EdgesAt(event->position().toPoint());
        const bool diagonal = (e & (kEdgeLeft | kEdgeRight)) && (e & (kEdgeTop | kEdgeBottom));
        // Top-left and bottom-right fall from left to right and take the F diagonal; the other two
        // corners take the B diagonal.
        const bool falling = ((e & kEdgeLeft) && (e & kEdgeTop)) || ((e & kEdgeRight) && (e & kEdgeBottom));
        const Qt::CursorShape shape = diagonal ? (falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor)
                                      : (e & (kEdgeLeft | kEdgeRight)) ? Qt::SizeHorCursor
                                      : (e & (kEdgeTop | kEdgeBottom)) ? Qt::SizeVerCursor
                                                                       : Qt::SizeAllCursor;
        setCursor(shape);
        if (layer_) layer_->SetCursor(shape);
        return;
    }
    // Each move works from the press geometry and the total offset, so small steps do not add up
    // errors.
    const QPoint d = event->globalPosition().toPoint() - pressPos_;
    QRect g = pressGeometry_;
    if (pressEdges_ == 0) {
        g.translate(d);
    } else {
        const int minW = 80, minH = 30;
        // Every edge stops 80 px wide or 30 px high from its opposite one. Example: a left edge
        // dragged past right − 80 stops there.
        if (pressEdges_ & kEdgeLeft) g.setLeft(std::min(g.left() + d.x(), g.right() - minW));
        if (pressEdges_ & kEdgeRight) g.setRight(std::max(g.right() + d.x(), g.left() + minW));
        if (pressEdges_ & kEdgeTop) g.setTop(std::min(g.top() + d.y(), g.bottom() - minH));
        if (pressEdges_ & kEdgeBottom) g.setBottom(std::max(g.bottom() + d.y(), g.top() + minH));
    }
    setGeometry(g);
}

void DesktopLyricsOverlay::mouseReleaseEvent(QMouseEvent*) {
    pressing_ = false;
    // The final geometry goes into settings_ once the drag ends.
    KeepGeometry();
}

}  // namespace vl
