#pragma once
// The desktop lyrics: a frameless, see-through window that floats the current lyric line above
// every other window, filling the sung part in the sung colour as the song goes.
//
// It is a tool window, kept out of task bars and pagers, stays on top (locked or not), shows on
// every workspace and never takes the focus. Unlocked, hovering shows a thin frame with Lock and
// Close buttons, and it can be dragged and resized anywhere; locked, pointer input passes
// through to the windows below (on X11 an empty input region on the window and on the frame the
// manager put around it: desktop_lyrics_x11.h). Where a Wayland compositor offers the layer shell
// the overlay is drawn into a surface of its overlay layer instead of a window of its own
// (desktop_lyrics_wayland.h), and the pointer on that surface comes back as the window's own
// events; on other Wayland compositors the compositor moves and sizes the window when asked.
//
// Drawing happens only when the text or the fill changes: the fill animates at the display's
// rate only while a line is being sung; otherwise a single-shot timer waits for the next line.
// The outlined text is drawn once per text and size, in both colours; a frame copies the sung
// part from one picture and the rest from the other.
//
// Thread: user-interface thread only.
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "lyrics/desktop_lyrics_settings.h"
#include "lyrics/desktop_lyrics_text.h"

class QToolButton;

namespace vl {
class FrameWatch;
class OverlayLayer;
}

namespace vl {

class DesktopLyricsOverlay : public QWidget {
    Q_OBJECT

public:
    // source gives the lyrics and the song; position the play position (seconds) now;
    // playing whether it advances.
    DesktopLyricsOverlay(std::function<DesktopLyricsSource()> source, std::function<double()> position,
                         std::function<bool()> playing);
    ~DesktopLyricsOverlay() override;

    // Takes the settings (look, lock, place) and redraws; the place is used only when it still
    // lies on a screen.
    void Apply(const DesktopLyricsSettings& settings);
    // The settings with the overlay's place and lock as they are now.
    const DesktopLyricsSettings& Settings() const { return settings_; }
    // Reads the position again: call on every position check, seek, change of the play state
    // and of the lyrics.
    void Refresh();
    const DesktopLyricsText& Shown() const { return shown_; }
    // The x of the fill edge in widget pixels (for the tests and the frame bench).
    int FillEdge() const { return fillEdge_; }
    bool Animating() const { return frameTimer_.isActive(); }

    // Called when the user locks it or closes it with its own buttons.
    std::function<void()> onClose;
    std::function<void(bool locked)> onLockChanged;
    void SetLocked(bool locked);
    // Whether it is a surface of the compositor's overlay layer rather than a window.
    bool OnOverlayLayer() const { return layer_ != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Place();
    void ApplyWindowFlags();
    void LayOutText();
    // Draws the text once in the plain and once in the sung colours; frames only copy them.
    void PaintTexts();
    void ComputeFillEdge();
    // The frame timer while a line is sung, else a single shot for the next tag after p.
    void AimTimers(const LyricsModel* model, double p);
    void KeepGeometry();
    // update() for a window; a picture for the overlay layer, drawn once the events are done.
    void Redraw();
    void DrawLayer();
    // The pointer on the overlay layer's surface, handed on as the widgets' own mouse events.
    void OnLayerPointer(QEvent::Type type, QPointF global, Qt::MouseButton button);
    // On a Wayland window the compositor moves and sizes it; false where it cannot.
    bool AskSystemMove();
    QFont LineFont(double scale) const;
    int EdgesAt(const QPoint& p) const;

    std::function<DesktopLyricsSource()> source_;
    std::function<double()> position_;
    std::function<bool()> playing_;
    DesktopLyricsSettings settings_;
    DesktopLyricsText shown_;
    QTimer frameTimer_;  // while a line is being sung
    QTimer dueTimer_;    // single shot: the next line
    QString lineText_, belowText_;
    QPointF lineBaseline_, belowBaseline_;
    QRectF lineBox_;
    QFont lineFont_, belowFont_;
    QImage plainText_, sungText_;
    int fillEdge_ = 0;
    bool textDirty_ = true;
    bool hovered_ = false;
    bool placed_ = false;
    std::unique_ptr<FrameWatch> frameWatch_;
    QToolButton* lockButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QPoint pressPos_;
    QRect pressGeometry_;
    int pressEdges_ = 0;
    bool pressing_ = false;
    std::unique_ptr<OverlayLayer> layer_;
    bool layerDrawQueued_ = false;
    QPointer<QWidget> layerGrab_;  // takes the layer's pointer from a press to its release
    Qt::MouseButtons layerButtons_;
};

}  // namespace vl
