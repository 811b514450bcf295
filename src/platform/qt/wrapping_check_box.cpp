/*
 * A QCheckBox whose label is laid out word-wrapped to the right of the indicator, so its height
 * depends on its width. heightForWidth measures the text in TextRect at a given width, and
 * sizeHint and resizeEvent feed that height back to the layout. paintEvent draws the indicator
 * with the style and then the text itself with the same flags, so what is drawn matches what was
 * measured. hitButton makes every point of the widget toggle the box.
 */
#include "platform/qt/wrapping_check_box.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace vl {

namespace {
// The same flags measure the text in heightForWidth and draw it in paintEvent, so the painted
// lines fit the height the layout gave.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // A fixed vertical policy with height-for-width: the layout sets the height from
    // heightForWidth instead of stretching the box.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The x at which the text starts: the indicator plus the style's gap between indicator and label.
int WrappingCheckBox::IndicatorWidth() const {
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

QRect WrappingCheckBox::TextRect(int width, int height) const {
    // At least one pixel wide, so a box narrower than the indicator still gives a rectangle the
    // text can be measured in.
    return QRect(IndicatorWidth(), 0, std::max(1, width - IndicatorWidth()), height);
}

int WrappingCheckBox::heightForWidth(int width) const {
    // 0x7fff as a height that never limits the measurement; the bounding rectangle's height is
    // that of all the wrapped lines.
    const QRect text = fontMetrics().boundingRect(TextRect(width, 0x7fff), kTextFlags, this->text());
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // Never shorter than the indicator or the stock hint, so a one-line label keeps the usual
    // check box height.
    return std::max({text.height(), indicator, QCheckBox::sizeHint().height()});
}

QSize WrappingCheckBox::sizeHint() const {
    // As high as the lines the text takes at the width the layout gave (layouts that do not
    // ask heightForWidth keep a fixed height at the hint).
    const QSize one = QCheckBox::sizeHint();
    // Before the first resize, width() has not been set by a layout yet, so the stock hint's width
    // stands in for it.
    return QSize(one.width(), heightForWidth(testAttribute(Qt::WA_Resized) ? width() : one.width()));
}

void WrappingCheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    // A new width can change the number of lines; updateGeometry has the layout ask heightForWidth
    // again, but only when the height is off, so a correct size causes no further passes.
    if (heightForWidth(width()) != height()) updateGeometry();
}

QSize WrappingCheckBox::minimumSizeHint() const {
    // As narrow as the longest word allows.
    int word = 0;
    // Wrapping breaks only at spaces, so the widest single word is the narrowest the text can get.
    for (const QString& part : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(part));
    return QSize(IndicatorWidth() + word + 2, QCheckBox::minimumSizeHint().height());
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the indicator alone; the text is drawn below with wrapping, which the
    // style's own text drawing would not do.
    option.text.clear();
    // The indicator level with the first line of text.
    const int line = std::max(fontMetrics().height(), style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this));
    // A row one line high, in which the style places the indicator, so it sits level with the
    // first line and not in the middle of a tall box.
    option.rect = QRect(0, 0, width(), std::min(height(), line));
    painter.drawControl(QStyle::CE_CheckBox, option);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Moves the text down by half of what the row exceeds the font height: for a 20-pixel row and
    // a 16-pixel font, 2 pixels, which centres the first line on the indicator.
    const QRect textRect = TextRect(width(), height()).adjusted(0, (line - fontMetrics().height()) / 2, 0, 0);
    painter.drawText(textRect, kTextFlags, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame surrounds the text as actually laid out, one pixel wider on each side.
        focus.rect = fontMetrics().boundingRect(textRect, kTextFlags, text()).adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// Clicks on the wrapped lines below the indicator row toggle the box too.
bool WrappingCheckBox::hitButton(const QPoint& point) const { return rect().contains(point); }

}  // namespace vl
