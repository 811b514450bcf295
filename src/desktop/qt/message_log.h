#pragma once
// The messages of this session, in the order they came, each with the time it came; and the
// dialog that lists them (View > Messages).
#include <QString>
#include <QTime>

#include <vector>

class QWidget;

namespace vl {

class MessageLog {
public:
    struct Message {
        QTime time;
        QString text;
    };
    // An empty text is no message.
    void Add(const QString& text);
    const std::vector<Message>& All() const { return messages_; }

private:
    std::vector<Message> messages_;
};

// A modal dialog over owner (object name "messages") with the list "messageList": one row per
// message, "hh:mm:ss text", long ones wrapped; the newest is shown.
void ShowMessageLog(const MessageLog& log, QWidget* owner);

}  // namespace vl
