/*
 * Sends a desktop notification for a newly playing track through an asynchronous Notify call on
 * the session D-Bus. Show packs the arguments in the order Notify takes them: application name, id
 * to replace, icon, summary, body, actions, hints and timeout. The id returned by the service is
 * stored in lastId_, so the next Show replaces that notification. The reply comes back through a
 * watcher owned by this object, and the watcher is deleted once it has finished.
 */
#include "ui/qt/track_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace vl {

void TrackNotifier::Show(const QString& title, const QString& artist, const QString& album, const QString& coverUrl) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is sent, and lastId_ keeps its old value.
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    // The body holds the artist, then the album, one per line, each only when non-empty; if both
    // are empty the body is empty.
    QStringList lines;
    if (!artist.isEmpty()) lines << artist;
    if (!album.isEmpty()) lines << album;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("versolune"));
    hints.insert(QStringLiteral("transient"), true);  // not kept in the history
    // The cover, when given, replaces the named icon and also goes out as the image-path hint, so
    // services that read only one of the two still show it.
    QString icon = QStringLiteral("versolune");
    if (!coverUrl.isEmpty()) {
        hints.insert(QStringLiteral("image-path"), coverUrl);
        icon = coverUrl;
    }
    // The body is markup to some services: the tags are text.
    call << QStringLiteral("Versolune") << lastId_ << icon << title << lines.join(QLatin1Char('\n')).toHtmlEscaped()
         << QStringList() << hints << -1;
    // The watcher is parented to this object, so it is freed with the notifier if no reply ever
    // arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        // The first call sends 0, which asks for a new notification. An invalid reply (an error,
        // or no service) leaves lastId_ unchanged, so the next Show replaces the previous id
        // again.
        QDBusPendingReply<uint> reply = *done;
        if (reply.isValid()) lastId_ = reply.value();
        done->deleteLater();
    });
}

}  // namespace vl
