#include "desktop/qt/lyrics_cell_delegate.h"

#include <QStyle>
#include <QWidget>

namespace vl {

void LyricsCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Measured only when drawn into a cell; a size asked for is the whole word's.
    if (!option->rect.isValid() || option->icon.isNull() || option->text.isEmpty()) return;
    const QWidget* view = option->widget;
    QStyle* style = view ? view->style() : nullptr;
    if (!style) return;
    if (style->sizeFromContents(QStyle::CT_ItemViewItem, option, QSize(), view).width() <= option->rect.width()) return;
    option->text.clear();
    option->features &= ~QStyleOptionViewItem::HasDisplay;
}

}  // namespace vl
