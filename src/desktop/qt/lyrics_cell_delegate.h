#pragma once
// Draws the playlist's lyrics cells: the icon and the word for the kind of lyrics, or the icon
// alone where the word does not fit (its start and "…" would say less than the icon does).
#include <QStyledItemDelegate>

namespace vl {

class LyricsCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace vl
