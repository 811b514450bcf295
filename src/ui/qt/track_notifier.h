#pragma once
// The desktop's note that another song plays (org.freedesktop.Notifications on the session
// bus): its title, who sings it and the album, with its front cover. Each note replaces the one
// before, so a quick run through the list leaves one note. Sent without waiting for an answer;
// nothing happens when no notification service runs. User-interface thread only.
#include <QObject>
#include <QString>

namespace vl {

class TrackNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // coverUrl: the picture as a file:// address, or empty.
    void Show(const QString& title, const QString& artist, const QString& album, const QString& coverUrl);

private:
    uint lastId_ = 0;  // the note the next one replaces
};

}  // namespace vl
