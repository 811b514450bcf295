#pragma once
// A check box whose text wraps onto more lines when the box is narrower than the text, so
// that a long label is never cut at the dialog's edge.
#include <QCheckBox>

namespace vl {

class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    WrappingCheckBox(const QString& text, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& point) const override;

private:
    // Where the indicator and the text go in a box width pixels wide.
    int IndicatorWidth() const;
    QRect TextRect(int width, int height) const;
};

}  // namespace vl
