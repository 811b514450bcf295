#pragma once
// The song's cover as the desktop layout draws it: the picture fitted into a square (its
// proportions kept), in the screen's pixels, or a placeholder when there is none.
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QPalette;

namespace vl {

// A picture of side `side` (logical pixels) at the pixel ratio dpr.
QPixmap CoverPicture(const QImage& cover, int side, qreal dpr, const QPalette& palette);

// The large cover view: the picture as large as the view allows, centred.
class CoverView : public QWidget {
    Q_OBJECT

public:
    explicit CoverView(QWidget* parent = nullptr);
    void SetCover(const QImage& cover);
    const QImage& Cover() const { return cover_; }
    QSize sizeHint() const override { return {240, 240}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage cover_;
};

}  // namespace vl
