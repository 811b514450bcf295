#pragma once
// The player on the session bus as a media player the desktop can drive (its media keys, sound
// menu, playerctl): the MediaPlayer2 root and Player interfaces over the window's commands and core.
// Without a session bus it does nothing. Changes are found by comparing the published values
// every 200 ms and after each call, and sent as PropertiesChanged; a position more than 0.1 s away from
// where the clock would have taken it is sent as Seeked. The song's front cover is published as mpris:artUrl (a file in the cache
// folder), and when another song plays the desktop gets a note of it (TrackNotifier, unless the
// "TrackNotifications" setting is off). Destroy it before the window.
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <string>

#include "ui/position_watch.h"
#include "ui/qt/track_notifier.h"

namespace vl {

class PlayerCore;
class PlayerWindow;

class Mpris : public QObject {
    Q_OBJECT

public:
    explicit Mpris(PlayerWindow& window);
    ~Mpris() override;

    // False when there is no session bus or the name is taken.
    bool IsRegistered() const { return registered_; }

    // ---- what the interfaces publish ----
    QString PlaybackStatus() const;
    QString LoopStatus() const;
    void SetLoopStatus(const QString& status);
    bool Shuffle() const;
    void SetShuffle(bool on);
    double Volume() const;
    void SetVolume(double volume);
    qlonglong Position() const;  // microseconds
    QVariantMap Metadata() const;
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    bool CanPlay() const;
    bool CanSeek() const;

    // ---- what the interfaces do ----
    void Raise();
    void Quit();
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& track, qlonglong position);
    // False (with an error text) for a scheme or file the player cannot open.
    bool OpenUri(const QString& uri, QString& error);

    // Sends what changed since the last look.
    void Refresh();

private:
    QDBusObjectPath TrackId() const;
    void SeekTo(qlonglong position);
    bool HasEnds() const;
    // Opens entry index and goes on playing, paused or stopped as the player was.
    void GoTo(int index);
    void SendChanges(const char* interface, const QVariantMap& now, QVariantMap& before);

    // The cached front cover of a local song as a file:// address, empty when it has none; read
    // once per song (the properties are looked at every poll).
    QString CoverUrl(const std::wstring& songPath) const;
    // A note to the desktop when a song other than the last one noted is playing (the setting
    // allowing).
    void NotifyTrackChange(const QVariantMap& now);

    PlayerWindow& window_;
    PlayerCore& core_;
    TrackNotifier notifier_;
    QString notifiedUrl_;  // the song the last note was about
    mutable std::wstring coverSong_;
    mutable QString coverUrl_;
    QTimer poll_;
    bool registered_ = false;
    QVariantMap lastPlayer_;
    // The position as the desktop reckons it since it was last told.
    PositionWatch told_;
};

}  // namespace vl
