#pragma once
// A one-line label that, narrower than its text, cuts the text at its end with "…" instead of
// clipping it in the middle of a word; the whole text stays its text (and its size hint).
#include <QLabel>

namespace vl {

class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
    // The text as it is drawn at the label's width now.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace vl
