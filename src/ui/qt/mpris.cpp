/*
 * Publishes the player on the session D-Bus as an MPRIS media player. Two adaptors, MprisRoot and
 * MprisPlayer, hang off one Mpris object: each property read and each method call goes through to
 * Mpris. Mpris reads the state from the window's core, engine and playlist, and it acts through
 * the window's commands. Once the object and the service are registered, a 200 ms timer runs
 * Refresh. Refresh takes a snapshot of the player properties, sends only the ones that changed,
 * raises a track notification and emits Seeked when the position leaves the told_ clock. Every
 * call that changes something ends with its own Refresh, so the desktop sees the result without
 * waiting for the timer.
 */
#include "ui/qt/mpris.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "engine/input/cover_art_cache.h"
#include "engine/input/file_formats.h"
#include "engine/input/tags.h"
#include "engine/player_engine.h"
#include "lyrics/lyrics_model.h"
#include "platform/files.h"
#include "platform/qt/qt_paths.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "settings/player_settings.h"
#include "ui/command_line.h"
#include "ui/commands.h"
#include "ui/playlist.h"
#include "ui/qt/player_window.h"

namespace vl {

namespace {

const char kObjectPath[] = "/org/mpris/MediaPlayer2";
const char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
// TrackId reports this path when there is no current entry.
const char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

}  // namespace

class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    // Built as a child of Mpris, so its properties and slots appear on the object that Mpris
    // registers at kObjectPath.
    explicit MprisRoot(Mpris* mpris) : QDBusAbstractAdaptor(mpris), mpris_(mpris) {}
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Versolune"); }
    QString DesktopEntry() const { return QStringLiteral("versolune"); }
    QStringList SupportedUriSchemes() const {
        return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    }
    QStringList SupportedMimeTypes() const {
        QStringList types;
        // Built afresh from AllMimeTypes on every read.
        for (const std::string& type : AllMimeTypes()) types << QString::fromStdString(type);
        return types;
    }

public slots:
    void Raise() { mpris_->Raise(); }
    void Quit() { mpris_->Quit(); }

private:
    Mpris* mpris_;
};

class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPlay)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    explicit MprisPlayer(Mpris* mpris) : QDBusAbstractAdaptor(mpris), mpris_(mpris) {
        // Seeked is declared here, and Mpris emits it on this adaptor, which it finds with
        // findChild.
        setAutoRelaySignals(true);
    }
    QString PlaybackStatus() const { return mpris_->PlaybackStatus(); }
    QString LoopStatus() const { return mpris_->LoopStatus(); }
    void SetLoopStatus(const QString& s) { mpris_->SetLoopStatus(s); }
    // Also serves MinimumRate and MaximumRate, so the allowed range is the single value 1.0; any
    // nonzero rate given to SetRate is ignored.
    double Rate() const { return 1.0; }
    // One speed only; a rate of 0 is taken as a pause, as desktop controllers expect.
    void SetRate(double rate) {
        if (rate == 0.0) mpris_->Pause();
    }
    bool Shuffle() const { return mpris_->Shuffle(); }
    void SetShuffle(bool on) { mpris_->SetShuffle(on); }
    QVariantMap Metadata() const { return mpris_->Metadata(); }
    double Volume() const { return mpris_->Volume(); }
    void SetVolume(double v) { mpris_->SetVolume(v); }
    qlonglong Position() const { return mpris_->Position(); }
    bool CanGoNext() const { return mpris_->CanGoNext(); }
    bool CanGoPrevious() const { return mpris_->CanGoPrevious(); }
    bool CanPlay() const { return mpris_->CanPlay(); }
    bool CanSeek() const { return mpris_->CanSeek(); }
    bool CanControl() const { return true; }

public slots:
    void Next() { mpris_->Next(); }
    void Previous() { mpris_->Previous(); }
    void Pause() { mpris_->Pause(); }
    void PlayPause() { mpris_->PlayPause(); }
    void Stop() { mpris_->Stop(); }
    void Play() { mpris_->Play(); }
    void Seek(qlonglong offset) { mpris_->Seek(offset); }
    void SetPosition(const QDBusObjectPath& track, qlonglong position) { mpris_->SetPosition(track, position); }
    void OpenUri(const QString& uri, const QDBusMessage& message) {
        QString error;
        if (mpris_->OpenUri(uri, error)) return;
        // On failure the reply is marked delayed, so no empty success reply goes out; an
        // InvalidArgs error carrying OpenUri's text is sent in its place. On success the slot
        // simply returns.
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(message.createErrorReply(QDBusError::InvalidArgs, error));
    }

signals:
    void Seeked(qlonglong Position);

private:
    Mpris* mpris_;
};

Mpris::Mpris(PlayerWindow& window) : window_(window), core_(window.Core()) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus nothing is registered: registered_ stays false, no timer starts, and
    // Refresh does nothing.
    if (!bus.isConnected()) return;
    // The adaptors must exist before registerObject so that their interfaces are exported with the
    // object.
    new MprisRoot(this);
    new MprisPlayer(this);
    if (!bus.registerObject(kObjectPath, this)) return;
    // If the service name cannot be taken, the object is withdrawn again and the instance stays
    // unregistered.
    if (!bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.versolune"))) {
        bus.unregisterObject(kObjectPath);
        return;
    }
    registered_ = true;
    // Starts the seek reckoning from the current position, so the first Refresh has a baseline.
    told_.Reset(Position(), QDateTime::currentMSecsSinceEpoch(), PlaybackStatus() == QLatin1String("Playing"));
    connect(&poll_, &QTimer::timeout, this, &Mpris::Refresh);
    poll_.start(200);
}

Mpris::~Mpris() {
    // Unregisters only what the constructor actually registered.
    if (!registered_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.versolune"));
    bus.unregisterObject(kObjectPath);
}

QString Mpris::PlaybackStatus() const {
    // Engine states 1 and 3 both read as Playing, 2 reads as Paused, and every other value reads
    // as Stopped.
    switch (core_.engine->GetState()) {
    case 1:
    case 3: return QStringLiteral("Playing");
    case 2: return QStringLiteral("Paused");
    default: return QStringLiteral("Stopped");
    }
}

QString Mpris::LoopStatus() const {
    // Repeat-all is checked before repeat-one, so it wins if both were ever reported as set.
    if (window_.CommandState(IDM_REPEAT_ALL) == 1) return QStringLiteral("Playlist");
    if (window_.CommandState(IDM_REPEAT_ONE) == 1) return QStringLiteral("Track");
    return QStringLiteral("None");
}

void Mpris::SetLoopStatus(const QString& status) {
    // An unknown string sends no command, but Refresh still runs.
    if (status == QLatin1String("None")) window_.OnCommand(IDM_REPEAT_NONE);
    else if (status == QLatin1String("Playlist")) window_.OnCommand(IDM_REPEAT_ALL);
    else if (status == QLatin1String("Track")) window_.OnCommand(IDM_REPEAT_ONE);
    Refresh();
}

bool Mpris::Shuffle() const { return window_.CommandState(IDM_SHUFFLE) == 1; }

void Mpris::SetShuffle(bool on) {
    // IDM_SHUFFLE toggles, so it is sent only when the wanted state differs; asking for the
    // current state twice changes nothing.
    if (on != Shuffle()) window_.OnCommand(IDM_SHUFFLE);
    Refresh();
}

// Only the low 16 bits count: 0x8000 gives 32768 / 65535, about 0.5.
double Mpris::Volume() const { return (GetWaveVolume() & 0xFFFF) / 65535.0; }

void Mpris::SetVolume(double volume) {
    // NaN is ignored outright; any other value is clamped to 0..1. For 0.5, lround(32767.5) gives
    // 32768, and that level goes into both 16-bit halves.
    if (std::isnan(volume)) return;
    uint32_t level = static_cast<uint32_t>(std::lround(std::clamp(volume, 0.0, 1.0) * 65535.0));
    SetWaveVolume(level | (level << 16));
    window_.ShowVolumeChange();
    Refresh();
}

// The engine counts in milliseconds and MPRIS in microseconds, so 2500 ms becomes 2500000.
qlonglong Mpris::Position() const { return static_cast<qlonglong>(core_.engine->GetPosition()) * 1000; }

QDBusObjectPath Mpris::TrackId() const {
    int index = core_.playlist.GetCurrentIndex();
    if (index < 0 || !core_.playlist.GetEntry(index)) return QDBusObjectPath(kNoTrack);
    // The id comes from the playlist index: index 4 gives .../track/4.
    return QDBusObjectPath(QStringLiteral("/io/github/versolune/track/%1").arg(index));
}

QString Mpris::CoverUrl(const std::wstring& songPath) const {
    // One song is cached, so the timer's repeated reads don't look up the cover again; a song
    // without a cover caches an empty URL.
    if (songPath == coverSong_) return coverUrl_;
    coverSong_ = songPath;
    const std::optional<std::string> file = CoverArtFile(songPath);
    coverUrl_ = file ? FileUrl(WidePath(*file)).toString(QUrl::FullyEncoded) : QString();
    return coverUrl_;
}

void Mpris::NotifyTrackChange(const QVariantMap& now) {
    // Fires only while playing, and only once per URL.
    if (now.value(QStringLiteral("PlaybackStatus")).toString() != QLatin1String("Playing")) return;
    const QVariantMap track = now.value(QStringLiteral("Metadata")).toMap();
    const QString url = track.value(QStringLiteral("xesam:url")).toString();
    if (url.isEmpty() || url == notifiedUrl_) return;
    // The URL is recorded even when notifications are off, so turning them on partway through a
    // song shows nothing until the next song.
    notifiedUrl_ = url;
    const PlayerSettings* settings = core_.settings.get();
    if (!settings || !settings->trackNotifications) return;
    notifier_.Show(track.value(QStringLiteral("xesam:title")).toString(),
                   track.value(QStringLiteral("xesam:artist")).toStringList().join(QStringLiteral(", ")),
                   track.value(QStringLiteral("xesam:album")).toString(), track.value(QStringLiteral("mpris:artUrl")).toString());
}

QVariantMap Mpris::Metadata() const {
    QVariantMap m;
    int index = core_.playlist.GetCurrentIndex();
    PlaylistEntry* entry = index >= 0 ? core_.playlist.GetEntry(index) : nullptr;
    // The trackid is always present; the other keys need a current entry.
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId()));
    if (!entry) return m;
    int duration = core_.engine->GetDuration();
    // Length is given only when the engine knows a positive duration, converted from ms to µs.
    if (duration > 0) m.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(duration) * 1000);
    // A station's song of the moment stands for the station's own name.
    const std::optional<StreamSong> onAir = core_.PlayingStreamSong();
    QString title = QString::fromStdWString(onAir ? onAir->title : entry->tags.title);
    // An empty tag title falls back to the playlist's shown title for the entry.
    if (title.isEmpty()) {
        std::wstring shown;
        core_.playlist.GetEntryTitle(index, shown);
        title = QString::fromStdWString(shown);
    }
    m.insert(QStringLiteral("xesam:title"), title);
    // Several artists of the tags go as a list, in their order.
    QStringList artists;
    for (const std::wstring& artist : SplitTagValues(onAir ? onAir->artist : entry->tags.artist))
        artists << QString::fromStdWString(artist);
    if (!artists.isEmpty()) m.insert(QStringLiteral("xesam:artist"), artists);
    QString album = QString::fromStdWString(entry->tags.album);
    if (!album.isEmpty()) m.insert(QStringLiteral("xesam:album"), album);
    QString genre = QString::fromStdWString(entry->tags.genre);
    // The genre goes as a one-item list.
    if (!genre.isEmpty()) m.insert(QStringLiteral("xesam:genre"), QStringList{genre});
    if (entry->tags.track > 0) m.insert(QStringLiteral("xesam:trackNumber"), static_cast<int>(entry->tags.track));
    // Readers take the address as a URI: spaces, non-ASCII letters and a name's bytes that are
    // not UTF-8 percent-encoded, so a client opens the very file.
    QUrl url = Playlist::IsUrl(entry->path) ? QUrl(QString::fromStdWString(entry->path)) : FileUrl(entry->path);
    m.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
    // Cover art is looked up only for local files, never for URLs.
    if (!Playlist::IsUrl(entry->path))
        if (const QString art = CoverUrl(entry->path); !art.isEmpty()) m.insert(QStringLiteral("mpris:artUrl"), art);
    const LyricsModel& lyrics = core_.lyrics;
    if (lyrics.IsLoaded() && lyrics.GetLineCount() > 0) {
        QStringList lines;
        for (int i = 0; i < lyrics.GetLineCount(); ++i) {
            const LyricLine& line = lyrics.GetLine(i);
            // Each lyric line is trimmed, and any second text is added after " / "; the lines are
            // joined with newlines.
            QString text = QString::fromStdWString(line.text).trimmed();
            if (line.secondText) text += QStringLiteral(" / ") + QString::fromStdWString(*line.secondText);
            lines << text;
        }
        m.insert(QStringLiteral("xesam:asText"), lines.join(QLatin1Char('\n')));
    }
    return m;
}

// Without repeat the list has ends: no next after the last entry, no previous before the first
// (in shuffle the order has no ends to see).
bool Mpris::HasEnds() const { return LoopStatus() == QLatin1String("None") && !Shuffle(); }

bool Mpris::CanGoNext() const {
    int count = core_.playlist.GetEntryCount();
    // With 5 entries and the current one at index 4, repeat off and shuffle off gives false;
    // turning on repeat or shuffle gives true. An empty list always gives false.
    return count > 0 && !(HasEnds() && core_.playlist.GetCurrentIndex() >= count - 1);
}

bool Mpris::CanGoPrevious() const {
    // With ends, a current index of 0 or of -1 (none) gives false.
    return core_.playlist.GetEntryCount() > 0 && !(HasEnds() && core_.playlist.GetCurrentIndex() <= 0);
}

bool Mpris::CanPlay() const { return core_.playlist.GetEntryCount() > 0; }
// Needs a current entry and a positive duration, so anything of unknown length cannot seek.
bool Mpris::CanSeek() const { return core_.playlist.GetCurrentIndex() >= 0 && core_.engine->GetDuration() > 0; }

void Mpris::Raise() {
    QWidget* window = window_.GetHandle();
    window->show();
    // showNormal brings the window back from minimized or maximized before it is raised and
    // focused.
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void Mpris::Quit() { window_.GetHandle()->close(); }

void Mpris::Play() {
    int state = core_.engine->GetState();
    // Paused toggles back to playing. Stopped with entries plays the current entry, or entry 0
    // when there is none (-1 becomes 0). Any other state does nothing.
    if (state == 2) window_.OnCommand(IDM_PLAY_PAUSE);
    else if (state == 0 && CanPlay()) window_.Play(std::max(core_.playlist.GetCurrentIndex(), 0));
    Refresh();
}

void Mpris::Pause() {
    // Only state 1 is toggled; the other state that reads as Playing (3) is left alone.
    if (core_.engine->GetState() == 1) window_.OnCommand(IDM_PLAY_PAUSE);
    Refresh();
}

void Mpris::PlayPause() {
    int state = core_.engine->GetState();
    // Stopped goes through Play, which refreshes too. The second Refresh sends nothing new,
    // because SendChanges sends only differences.
    if (state == 0) Play();
    else window_.OnCommand(IDM_PLAY_PAUSE);
    Refresh();
}

void Mpris::Stop() {
    window_.OnCommand(IDM_STOP);
    Refresh();
}

void Mpris::Next() {
    // With ends, NextIndex is asked not to wrap past the last entry.
    if (CanGoNext()) GoTo(core_.NextIndex(false, HasEnds()));
    Refresh();
}

void Mpris::Previous() {
    if (CanGoPrevious()) GoTo(core_.PreviousIndex());
    Refresh();
}

void Mpris::GoTo(int index) {
    if (index < 0) return;
    PlayerEngine* engine = core_.engine.get();
    // The state is read before OpenEntry, because OpenEntry stops the engine.
    const int state = engine->GetState();
    // Refused (the sync editor stays on its song): the current entry goes on as it was.
    if (!window_.OpenEntry(index) && core_.playlist.GetCurrentIndex() != index) return;
    // Stopped before means stopped after: the entry is opened but not played.
    if (state == kStopped) return;
    window_.Play(-1);
    PlaylistEntry* entry = core_.playlist.GetEntry(index);
    if (state != kPaused || !entry || Playlist::IsUrl(entry->path)) return;  // a stream cannot pause
    // Paused stays paused: the run starts on its own thread and can be paused once it plays.
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 3000;
    while (engine->GetState() != kPlaying && QDateTime::currentMSecsSinceEpoch() < until) QThread::msleep(2);
    if (engine->GetState() == kPlaying) core_.engine->Pause();
}

void Mpris::SeekTo(qlonglong position) {
    // µs become ms by integer division: 1500999 becomes 1500.
    window_.SeekTo(static_cast<int>(position / 1000));
    const qlonglong now = Position();
    // The position is read again after the seek, and the clock restarts there, so the next Refresh
    // does not report the same jump a second time; Seeked carries the position actually reached.
    told_.Reset(now, QDateTime::currentMSecsSinceEpoch(), PlaybackStatus() == QLatin1String("Playing"));
    emit findChild<MprisPlayer*>()->Seeked(now);
    Refresh();
}

void Mpris::Seek(qlonglong offset) {
    if (!CanSeek()) return;
    qlonglong length = static_cast<qlonglong>(core_.engine->GetDuration()) * 1000;
    qlonglong target = Position() + offset;
    // Seeking to or past the end counts as Next. A target before the start is clamped: at 10 s, an
    // offset of -30 s goes to 0.
    if (target >= length) {
        Next();
        return;
    }
    SeekTo(std::max<qlonglong>(target, 0));
}

void Mpris::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    // Ignored unless the track id is the current one and the position lies within 0..length.
    if (!CanSeek() || track != TrackId()) return;
    qlonglong length = static_cast<qlonglong>(core_.engine->GetDuration()) * 1000;
    if (position < 0 || position > length) return;
    SeekTo(position);
}

bool Mpris::OpenUri(const QString& uri, QString& error) {
    QUrl url(uri);
    std::wstring path;
    if (url.isLocalFile()) {
        path = PathOfFileUrl(url);
        // A local path must exist as a file or as a directory.
        if (!FileExists(path) && !IsDirectory(path)) {
            error = QStringLiteral("No such file: ") + QString::fromStdWString(DisplayPath(path));
            return false;
        }
    } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        // http and https addresses are passed on as typed; any other scheme is refused with a
        // message.
        path = uri.toStdWString();
    } else {
        error = QStringLiteral("Unsupported address: ") + uri;
        return false;
    }
    // The path is packed as a one-item command line and handed to OnCopyData as kCommandLineData,
    // the window's own command-line hand-over.
    window_.OnCopyData(kCommandLineData, BuildCommandLineRecord(JoinCommandLine({path})));
    Refresh();
    return true;
}

void Mpris::SendChanges(const char* interface, const QVariantMap& now, QVariantMap& before) {
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (before.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    // before takes the new snapshot even when nothing changed.
    before = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The list of invalidated properties stays empty; every changed value is sent in full.
    signal << QString::fromLatin1(interface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void Mpris::Refresh() {
    if (!registered_) return;
    QVariantMap now;
    now.insert(QStringLiteral("PlaybackStatus"), PlaybackStatus());
    now.insert(QStringLiteral("LoopStatus"), LoopStatus());
    now.insert(QStringLiteral("Shuffle"), Shuffle());
    now.insert(QStringLiteral("Volume"), Volume());
    now.insert(QStringLiteral("Metadata"), Metadata());
    now.insert(QStringLiteral("CanGoNext"), CanGoNext());
    now.insert(QStringLiteral("CanGoPrevious"), CanGoPrevious());
    now.insert(QStringLiteral("CanPlay"), CanPlay());
    now.insert(QStringLiteral("CanPause"), CanPlay());
    now.insert(QStringLiteral("CanSeek"), CanSeek());
    NotifyTrackChange(now);
    const QString status = now.value(QStringLiteral("PlaybackStatus")).toString();
    // Worked out before SendChanges, which overwrites lastPlayer_. An empty lastPlayer_ (the first
    // pass) never counts as the same run.
    const bool sameRun = !lastPlayer_.isEmpty() &&
                         lastPlayer_.value(QStringLiteral("Metadata")) == now.value(QStringLiteral("Metadata")) &&
                         lastPlayer_.value(QStringLiteral("PlaybackStatus")).toString() == status;
    SendChanges(kPlayerInterface, now, lastPlayer_);

    // Another song or state is read afresh by the desktop; within one, a position that left
    // the clock's reckoning (the output fell behind, a seek by key or A-B loop) is a seek. A
    // run still starting has no position yet: it is looked at once it plays.
    const qint64 clock = QDateTime::currentMSecsSinceEpoch();
    const qlonglong position = Position();
    // A new song or state restarts the clock. Within one run, Seeked is emitted only when the
    // position has left the reckoning and the engine is not in kStarting.
    if (!sameRun) told_.Reset(position, clock, status == QLatin1String("Playing"));
    else if (core_.engine->GetState() != kStarting && told_.Left(position, clock))
        emit findChild<MprisPlayer*>()->Seeked(position);
}

}  // namespace vl

#include "mpris.moc"
