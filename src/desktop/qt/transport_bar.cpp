#include "desktop/qt/transport_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

#include "desktop/qt/cover_picture.h"
#include "desktop/qt/toggle_icons.h"
#include "platform/qt/eliding_label.h"
#include "ui/commands.h"

namespace vl {

QString ClockText(int ms, bool remaining) {
    const int total = std::max(0, ms) / 1000;
    const int h = total / 3600, m = total / 60 % 60, s = total % 60;
    QString text = h ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return remaining ? QStringLiteral("\u2212") + text : text;
}

namespace {

// The desktop's icon of that name, else the style's own.
QIcon ThemeIcon(const QWidget* w, const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), w->style()->standardIcon(fallback));
}

QIcon ThemeIcon(const char* name) { return QIcon::fromTheme(QString::fromLatin1(name)); }

// The theme's repeat or shuffle icon, else one drawn in the colour of the buttons' text.
void DressToggle(QToolButton* button, ToggleMark mark, const QColor& colour) {
    static const char* const kThemeNames[] = {"media-playlist-repeat", "media-playlist-repeat-song",
                                              "media-playlist-shuffle"};
    QIcon image = ThemeIcon(kThemeNames[static_cast<int>(mark)]);
    if (image.isNull() && mark == ToggleMark::kRepeatOne) image = ThemeIcon(kThemeNames[0]);
    if (image.isNull()) image = DrawnToggleIcon(mark, colour);
    button->setIcon(image);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

const char* const kRepeatNames[3] = {"off", "all songs", "this song"};

constexpr int kCoverSide = 48;
// In a narrow window the volume slider shrinks and then the cover goes, so that the seek
// slider keeps room to be aimed with; narrower still, the slider and the times take a row of
// their own under the rest, where the song's title keeps some room too.
constexpr int kSeekLeast = 100;
constexpr int kTitleLeast = 100;
constexpr int kVolumeMost = 110;
constexpr int kVolumeLeast = 56;

}  // namespace

TransportBar::TransportBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("transportBar"));
    rows_ = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row_ = row;
    rows_->addLayout(row);
    prev_ = AddButton(IDM_PREVIOUS, QStringLiteral("Previous"));
    prev_->setIcon(ThemeIcon(this, "media-skip-backward", QStyle::SP_MediaSkipBackward));
    play_ = AddButton(IDM_PLAY_PAUSE, QStringLiteral("Play"));
    play_->setIcon(ThemeIcon(this, "media-playback-start", QStyle::SP_MediaPlay));
    stop_ = AddButton(IDM_STOP, QStringLiteral("Stop"));
    stop_->setIcon(ThemeIcon(this, "media-playback-stop", QStyle::SP_MediaStop));
    next_ = AddButton(IDM_NEXT, QStringLiteral("Next"));
    next_->setIcon(ThemeIcon(this, "media-skip-forward", QStyle::SP_MediaSkipForward));
    for (QToolButton* b : {prev_, play_, stop_, next_}) {
        b->setIconSize(QSize(24, 24));
        row->addWidget(b);
    }

    art_ = new QLabel(this);
    art_->setObjectName(QStringLiteral("cover"));
    art_->setAccessibleName(QStringLiteral("Cover"));
    art_->setFixedSize(kCoverSide, kCoverSide);
    row->addSpacing(8);
    row->addWidget(art_);

    // The song and the seek slider under it, with the times on either side.
    auto* middle = new QVBoxLayout();
    middle_ = middle;
    middle->setSpacing(2);
    title_ = new ElidingLabel(this);
    title_->setObjectName(QStringLiteral("songTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setTextFormat(Qt::PlainText);
    title_->setMinimumWidth(1);
    detail_ = new ElidingLabel(this);
    detail_->setObjectName(QStringLiteral("songDetail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setMinimumWidth(1);
    auto* song = new QHBoxLayout();
    song_ = song;
    song->addWidget(title_, 0);
    song->addWidget(detail_, 1);
    middle->addLayout(song);
    auto* times = new QHBoxLayout();
    times_ = times;
    elapsed_ = new QLabel(ClockText(0), this);
    elapsed_->setObjectName(QStringLiteral("elapsed"));
    elapsed_->setAccessibleName(QStringLiteral("Elapsed time"));
    seek_ = new QSlider(Qt::Horizontal, this);
    seek_->setObjectName(QStringLiteral("seek"));
    seek_->setAccessibleName(QStringLiteral("Position"));
    seek_->setToolTip(QStringLiteral("Position in the song"));
    seek_->setPageStep(10000);
    seek_->setSingleStep(5000);
    seek_->setEnabled(false);
    seek_->setMinimumWidth(kSeekLeast);
    remaining_ = new QLabel(ClockText(0, true), this);
    remaining_->setObjectName(QStringLiteral("remaining"));
    remaining_->setAccessibleName(QStringLiteral("Time left"));
    remaining_->setToolTip(QStringLiteral("Time left"));
    remaining_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    length_ = new QLabel(ClockText(0), this);
    length_->setObjectName(QStringLiteral("length"));
    length_->setAccessibleName(QStringLiteral("Length"));
    length_->setToolTip(QStringLiteral("Length of the song"));
    // What moves while playing fills its own background: a step of the position repaints the
    // slider and the times, not the bar and the window behind them.
    for (QWidget* moving : std::initializer_list<QWidget*>{elapsed_, seek_, remaining_}) moving->setAutoFillBackground(true);
    times->addWidget(elapsed_);
    times->addWidget(seek_, 1);
    times->addWidget(remaining_);
    times->addWidget(new QLabel(QStringLiteral("/"), this));
    times->addWidget(length_);
    middle->addLayout(times);
    row->addLayout(middle, 1);

    repeat_ = AddButton(IDM_REPEAT, QStringLiteral("Repeat"));
    repeat_->setCheckable(true);
    repeat_->setIconSize(QSize(24, 24));
    shuffle_ = AddButton(IDM_SHUFFLE, QStringLiteral("Shuffle"));
    shuffle_->setCheckable(true);
    shuffle_->setIconSize(QSize(24, 24));
    DressToggles();
    row->addSpacing(8);
    row->addWidget(repeat_);
    row->addWidget(shuffle_);

    auto* speaker = new QLabel(this);
    speaker->setPixmap(ThemeIcon(this, "audio-volume-high", QStyle::SP_MediaVolume).pixmap(16, 16));
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setObjectName(QStringLiteral("volume"));
    volume_->setAccessibleName(QStringLiteral("Volume"));
    volume_->setRange(0, 100);
    volume_->setFixedWidth(kVolumeMost);
    row->addSpacing(8);
    row->addWidget(speaker);
    row->addWidget(volume_);

    // A drag seeks where it is let go; a click or a key on the slider seeks at once.
    connect(seek_, &QSlider::valueChanged, this, [this](int ms) {
        if (!seek_->isSliderDown() && onSeek) onSeek(ms);
    });
    connect(seek_, &QSlider::sliderMoved, this, [this](int ms) { elapsed_->setText(ClockText(ms)); });
    connect(seek_, &QSlider::sliderReleased, this, [this] {
        if (onSeek) onSeek(seek_->value());
    });
    connect(volume_, &QSlider::valueChanged, this, [this](int percent) {
        volume_->setToolTip(QStringLiteral("Volume %1 %").arg(percent));
        if (onVolume) onVolume(percent);
    });
    UpdateTips();
}

QSize TransportBar::minimumSizeHint() const {
    // The times under the rest: as narrow as the bar goes.
    const QMargins margins = rows_->contentsMargins();
    const int width = std::max(RestLeast() + song_->minimumSize().width() + kVolumeLeast, times_->minimumSize().width());
    return QSize(width + margins.left() + margins.right(), QWidget::minimumSizeHint().height());
}

int TransportBar::CoverRoom() const { return kCoverSide + std::max(0, row_->spacing()); }

int TransportBar::RestLeast() const {
    // The top row's least less the song's block, the volume and the cover as they are now.
    return row_->minimumSize().width() - middle_->minimumSize().width() - volume_->minimumWidth() -
           (art_->isVisibleTo(this) ? CoverRoom() : 0);
}

void TransportBar::GiveWay() {
    const QMargins margins = rows_->contentsMargins();
    const int width = contentsRect().width() - margins.left() - margins.right();
    const int rest = RestLeast(), song = song_->minimumSize().width(), times = times_->minimumSize().width();
    // The song's block gives way first (its title cut, the slider shorter), then the volume,
    // then the cover, whose room goes back to the slider; then the times go under the rest.
    const bool below = width < rest + std::max(song, times) + kVolumeLeast;
    if (below != timesBelow_) {
        timesBelow_ = below;
        QBoxLayout* from = below ? static_cast<QBoxLayout*>(middle_) : rows_;
        QBoxLayout* to = below ? rows_ : static_cast<QBoxLayout*>(middle_);
        from->removeItem(times_);
        times_->setParent(nullptr);
        to->addLayout(times_);
    }
    const int room = width - rest - (below ? song + kTitleLeast : std::max(song, times));
    const int volume = std::clamp(room - CoverRoom(), kVolumeLeast, kVolumeMost);
    if (volume != volume_->minimumWidth()) volume_->setFixedWidth(volume);
    const bool cover = room >= kVolumeLeast + CoverRoom();
    if (cover != art_->isVisibleTo(this)) art_->setVisible(cover);
    // Placed now, in the size being given: not one frame later, with the song cut as before.
    rows_->activate();
}

void TransportBar::DressToggles() {
    // The bar's palette: its buttons take a new one only after the bar hears of it.
    const QColor colour = palette().color(QPalette::ButtonText);
    DressToggle(repeat_, repeatOne_ ? ToggleMark::kRepeatOne : ToggleMark::kRepeat, colour);
    DressToggle(shuffle_, ToggleMark::kShuffle, colour);
}

void TransportBar::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Drawn marks take the text colour of a palette switched to dark or light.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) DressToggles();
}

void TransportBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    GiveWay();
}

QToolButton* TransportBar::AddButton(int command, const QString& name) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::number(command));
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QToolButton::clicked, this, [this, command] {
        if (onCommand) onCommand(command);
    });
    return button;
}

void TransportBar::NameKeys(const std::function<QString(int command)>& keyOf) {
    keyOf_ = keyOf;
    UpdateTips();
}

void TransportBar::UpdateTips() {
    auto tip = [this](QToolButton* b, int command, const QString& text) {
        const QString key = keyOf_ ? keyOf_(command) : QString();
        b->setToolTip(key.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, key));
    };
    tip(prev_, IDM_PREVIOUS, QStringLiteral("Previous song"));
    tip(play_, IDM_PLAY_PAUSE, shown_.state == 1 ? QStringLiteral("Pause") : QStringLiteral("Play"));
    tip(stop_, IDM_STOP, QStringLiteral("Stop"));
    tip(next_, IDM_NEXT, QStringLiteral("Next song"));
    tip(repeat_, IDM_REPEAT,
        QStringLiteral("Repeat: %1; click for the next choice").arg(QLatin1String(kRepeatNames[shown_.repeat % 3])));
    tip(shuffle_, IDM_SHUFFLE, shown_.shuffle ? QStringLiteral("Shuffle: on") : QStringLiteral("Shuffle: off"));
}

void TransportBar::ShowCover(const QImage& cover) {
    cover_ = cover;
    DrawCover();
}

void TransportBar::DrawCover() {
    // Drawn in the screen's own pixels: sharp at 192 dpi as at 96.
    coverRatio_ = devicePixelRatioF();
    art_->setPixmap(CoverPicture(cover_, kCoverSide, coverRatio_, palette()));
    art_->setToolTip(cover_.isNull() ? QStringLiteral("No cover") : QString());
}

void TransportBar::Show(const TransportState& s) {
    if (devicePixelRatioF() != coverRatio_) DrawCover();
    const bool playing = s.state == 1;
    if (playing != (shown_.state == 1) || s.repeat != shown_.repeat || s.shuffle != shown_.shuffle) {
        shown_ = s;
        play_->setIcon(playing ? ThemeIcon(this, "media-playback-pause", QStyle::SP_MediaPause)
                               : ThemeIcon(this, "media-playback-start", QStyle::SP_MediaPlay));
        play_->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
        UpdateTips();
    }
    shown_ = s;
    repeat_->setChecked(s.repeat != 0);
    if ((s.repeat == 2) != repeatOne_) {
        repeatOne_ = s.repeat == 2;
        DressToggles();
    }
    repeat_->setText(repeatOne_ ? QStringLiteral("Repeat 1") : QStringLiteral("Repeat"));
    shuffle_->setChecked(s.shuffle);
    const bool known = s.lengthMs > 0 && s.state != 0;
    if (!seek_->isSliderDown()) {
        const QSignalBlocker quiet(seek_);
        seek_->setEnabled(known);
        seek_->setRange(0, known ? s.lengthMs : 0);
        seek_->setValue(known ? std::min(s.positionMs, s.lengthMs) : 0);
        elapsed_->setText(ClockText(s.state != 0 ? s.positionMs : 0));
    }
    if (s.lengthMs != timesFor_) {
        // The times keep one width through a song: the bar does not shift as they count.
        timesFor_ = s.lengthMs;
        const QString widest = ClockText(s.lengthMs);
        const QFontMetrics metrics = elapsed_->fontMetrics();
        for (QLabel* time : {elapsed_, length_}) time->setMinimumWidth(metrics.horizontalAdvance(widest));
        remaining_->setMinimumWidth(metrics.horizontalAdvance(ClockText(s.lengthMs, true)));
        GiveWay();
    }
    remaining_->setText(ClockText(known ? s.lengthMs - std::min(s.positionMs, s.lengthMs) : 0, true));
    length_->setText(s.lengthMs > 0 ? ClockText(s.lengthMs) : QStringLiteral("\u2013:\u2013\u2013"));
    if (!volume_->isSliderDown()) {
        const QSignalBlocker quiet(volume_);
        volume_->setValue(s.volume);
        volume_->setToolTip(QStringLiteral("Volume %1 %").arg(s.volume));
    }
    title_->setText(s.title);
    title_->setToolTip(s.title);
    QStringList detail;
    if (!s.artist.isEmpty()) detail << s.artist;
    if (!s.album.isEmpty()) detail << s.album;
    const QString text = detail.join(QStringLiteral(" \u2014 "));
    detail_->setText(text);
    detail_->setToolTip(text);
}

}  // namespace vl
