/*
 * Builds the desktop Preferences dialog and runs its pages through their life cycle. AddPage
 * places each page in the stack with a row in the side list, and fills its hidden twin at once.
 * Choosing a row calls Activate, which fills a page the first time it is shown and passes the
 * leave and enter calls between pages. Apply writes back every filled page and records which ones
 * it wrote; reject then has the twins of those pages write the opening values again. Pages are
 * activated only once the dialog is visible, so showEvent makes the first activation.
 */
#include "settings/qt/preferences_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "settings/qt/dialog_conventions.h"

namespace vl {

PreferencesDialog::PreferencesDialog(QWidget* owner) : QDialog(owner), owner_(owner) {
    setObjectName(QStringLiteral("preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(true);
    setFont(DialogFont());
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("pageList"));
    list_->setAccessibleName(QStringLiteral("Pages"));
    list_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    list_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    list_->setSpacing(2);
    row->addWidget(list_);
    stack_ = new QStackedWidget(this);
    row->addWidget(stack_, 1);
    column->addLayout(row, 1);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("done"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    buttons_->button(QDialogButtonBox::Apply)->setObjectName(QStringLiteral("apply"));
    column->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &PreferencesDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &PreferencesDialog::reject);
    connect(buttons_->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &PreferencesDialog::Apply);
    // Every row change goes through Activate, whether it comes from a click or from
    // SetCurrentPage.
    connect(list_, &QListWidget::currentRowChanged, this, &PreferencesDialog::Activate);
}

void PreferencesDialog::AddPage(PropertyPage* page, PropertyPage* twin) {
    stack_->addWidget(page);
    // The twin is filled here, at AddPage time, so it holds the values from before any Apply. It
    // stays hidden and writes only in reject.
    twin->setParent(this);
    twin->hide();
    twin->OnInitDialog();
    pages_.push_back(Entry{page, twin});
    list_->addItem(page->TabTitle());
    // The list is as wide as its longest name: no name is cut.
    list_->setFixedWidth(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 24);
}

void PreferencesDialog::SetCurrentPage(int index) { list_->setCurrentRow(index); }

void PreferencesDialog::Activate(int index) {
    // Repeated signals for the page already shown do nothing. So does the -1 the list sends when
    // it has no current row.
    if (index < 0 || index >= PageCount() || index == active_) return;
    stack_->setCurrentIndex(index);
    // Nothing is filled before the dialog shows: the first page is filled in showEvent.
    if (!isVisible()) return;
    // The page being left gets OnKillActive before the new page becomes active.
    if (active_ >= 0) pages_[active_].page->OnKillActive();
    active_ = index;
    Entry& entry = pages_[index];
    if (!entry.filled) {
        entry.filled = true;
        entry.page->OnInitDialog();
    }
    entry.page->OnSetActive();
}

void PreferencesDialog::showEvent(QShowEvent* event) {
    InitFullScreenDialog(*this, owner_);
    QDialog::showEvent(event);
    if (list_->currentRow() < 0 && PageCount() > 0) list_->setCurrentRow(0);
    // Example: SetCurrentPage(2) before exec selects row 2, but Activate returns early because the
    // dialog is hidden. Here currentRow is 2 and active_ is still -1, so page 2 is filled and
    // activated now. If row 0 was just set above, its signal has already activated it and active_
    // is 0.
    if (active_ < 0) Activate(list_->currentRow());
}

void PreferencesDialog::Apply() {
    for (Entry& entry : pages_) {
        if (!entry.filled) continue;
        entry.page->OnApply();
        // applied marks the pages whose twins must undo on Cancel. It is never cleared, so a later
        // Apply keeps it set.
        entry.applied = true;
    }
    emit applied();
}

void PreferencesDialog::accept() {
    // The shown page gets its leave call before the write-back.
    if (active_ >= 0) pages_[active_].page->OnKillActive();
    Apply();
    QDialog::accept();
}

void PreferencesDialog::reject() {
    if (active_ >= 0) pages_[active_].page->OnKillActive();
    bool undone = false;
    for (Entry& entry : pages_) {
        // Only filled pages are asked; a page that was never shown gets no cancel call.
        if (entry.filled) entry.page->OnQueryCancel();
        if (!entry.applied) continue;
        // The twin writes the values it was filled with when the page was added back over what
        // Apply wrote.
        entry.twin->OnApply();
        undone = true;
    }
    if (undone) emit applied();
    QDialog::reject();
}

}  // namespace vl
