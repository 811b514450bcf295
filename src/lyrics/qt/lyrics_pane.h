#pragma once
// A lyric pane: a child of the window with a one-pixel border. Its inside is drawn by the panes'
// view, through an off-screen image so that scrolling never flickers. The wheel and a drag
// scroll it; a click, the pointer over it and the keys while it has the focus go to the view
// (which plays a clicked line only with "click a line to play from it").
#include <QImage>
#include <QRegion>
#include <QWidget>

namespace vl {

class LyricsPanesView;

class LyricsPane : public QWidget {
    Q_OBJECT

public:
    // index 0: the lyrics pane (a line's text); 1: the comparison pane (its second text).
    LyricsPane(LyricsPanesView& view, int index, QWidget* parent);
    int Index() const { return index_; }
    // The pane's inside as the view draws it now.
    QImage Render();
    // Everything in the pane may have changed: drawn whole at the next paint.
    void Invalidate();
    // Only the gliding lines moved, dy pixels up (down when negative): the pixels on the
    // screen move and only the strip that comes in is painted.
    void Glide(int dy);

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    LyricsPanesView& view_;
    int index_;
    QImage image_;
    bool whole_ = true;    // the next paint draws the whole inside
    QRegion glideStrips_;  // what the glides since the last paint left to show
    // A press of the left button: where it began and was last seen, and whether it has
    // become a drag.
    bool pressed_ = false, dragging_ = false;
    int pressY_ = 0, lastY_ = 0;
};

}  // namespace vl
