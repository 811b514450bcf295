/*
 * Paints a label's text cut at its right end with an ellipsis to fit the current contents width,
 * while text() and the size hint keep the full string.
 */
#include "platform/qt/eliding_label.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace vl {

QString ElidingLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(contentsRect().width(), 1));
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

}  // namespace vl
