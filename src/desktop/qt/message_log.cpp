/*
 * Keeps a capped, time-stamped list of the session's messages and shows it in a modal dialog. Add
 * drops empty texts and, once the cap is reached, the oldest entry. ShowMessageLog reads All()
 * once to fill the list, then blocks until the dialog is closed.
 */
#include "desktop/qt/message_log.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace vl {

namespace {
// A long session keeps its latest messages.
constexpr size_t kMostMessages = 1000;
}  // namespace

void MessageLog::Add(const QString& text) {
    if (text.isEmpty()) return;
    // At the cap the front entry, which is the oldest, goes before the new one is appended, so the
    // log never holds more than 1000 messages.
    if (messages_.size() >= kMostMessages) messages_.erase(messages_.begin());
    messages_.push_back(Message{QTime::currentTime(), text});
}

void ShowMessageLog(const MessageLog& log, QWidget* owner) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("messages"));
    dialog.setWindowTitle(QStringLiteral("Messages"));
    auto* column = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("messageList"));
    list->setAccessibleName(QStringLiteral("Messages of this session"));
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(false);
    for (const MessageLog::Message& m : log.All())
        list->addItem(m.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + m.text);
    if (log.All().empty()) {
        list->addItem(QStringLiteral("No messages yet"));
        // The placeholder row gets no flags, so it can't be selected or focused like a real
        // message.
        list->item(0)->setFlags(Qt::NoItemFlags);
    }
    column->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog.resize(560, 360);
    // This scrolls before exec() so the dialog opens on the newest message, which is the last row.
    list->scrollToBottom();
    dialog.exec();
}

}  // namespace vl
