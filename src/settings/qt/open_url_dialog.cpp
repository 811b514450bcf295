/*
 * Builds the address dialog around an editable combo box filled from the stored history, and turns
 * Done into one address. picked_ holds the list row the user chose, from the popup or the
 * completer, and any edit by hand resets it to -1. accept then copies that row's text unchanged,
 * or passes the typed text to MakeUrlFromTyped, staying open when the result is empty and
 * otherwise adding it to the history.
 */
#include "settings/qt/open_url_dialog.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/url_history.h"

namespace vl {

OpenUrlDialog::OpenUrlDialog(QWidget* owner)
    : DeviceDialog(119, DesktopDialogs() ? QStringLiteral("Open Location") : QStringLiteral("Open URL"), kDoneAndCancel,
                   owner) {
    Body()->addWidget(new QLabel(DesktopDialogs() ? QStringLiteral("Address of a stream:") : QStringLiteral("URL :"), this));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("address"));
    combo_->setEditable(true);
    // With NoInsert, Enter never adds the typed text as an item, so the rows stay exactly the
    // history and picked_ keeps indexing them.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->lineEdit()->setMaxLength(kUrlMaxLength + 1);
    QStringList history;
    for (const std::wstring& url : ReadUrlHistory()) history << QString::fromStdWString(url);
    combo_->addItems(history);
    if (DesktopDialogs()) {
        // Typing offers every earlier address that holds the text, as a list under the field.
        combo_->setMinimumContentsLength(48);
        combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        auto* completer = new QCompleter(history, this);
        completer->setObjectName(QStringLiteral("history"));
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        combo_->setCompleter(completer);
        connect(completer, QOverload<const QString&>::of(&QCompleter::activated), this,
                [this](const QString& text) { picked_ = combo_->findText(text); });
    }
    // Adding items to an empty combo selects the first one; clearing the index and the text makes
    // the field start empty instead of showing the newest address.
    combo_->setCurrentIndex(-1);
    combo_->setEditText(QString());
    Body()->addWidget(combo_);
    if (!DesktopDialogs()) Body()->addStretch();
    connect(combo_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { picked_ = index; });
    // textEdited fires only for the user's own typing, not for the text the combo sets when a row
    // is chosen, so a pick survives until the user changes the text.
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this] { picked_ = -1; });
    combo_->setFocus();
}

void OpenUrlDialog::accept() {
    if (picked_ >= 0) {
        url_ = combo_->itemText(picked_).toStdWString();
    } else {
        url_ = MakeUrlFromTyped(combo_->currentText().toStdWString());
        if (url_.empty()) return;
        AddUrlToHistory(url_);
    }
    DeviceDialog::accept();
}

}  // namespace vl
