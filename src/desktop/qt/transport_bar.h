#pragma once
// The desktop layout's transport bar: previous, play/pause, stop and next; the seek slider
// with the elapsed time, the time left and the length; the volume; repeat and shuffle as
// toggles; the playing song's title, artist and album beside its cover. It only
// shows what Show hands it and reports what the user does: the window carries it out.
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace vl {

class ElidingLabel;

struct TransportState {
    int state = 0;        // the engine's: 0 stopped, 1 playing, 2 paused
    int positionMs = 0;
    int lengthMs = 0;     // 0: unknown (a stream)
    int volume = 0;       // 0..100
    int repeat = 0;       // 0 none, 1 all, 2 one
    bool shuffle = false;
    QString title, artist, album;
};

// "1:05", "1:02:03"; "−0:41" with remaining.
QString ClockText(int ms, bool remaining = false);

class TransportBar : public QWidget {
    Q_OBJECT

public:
    explicit TransportBar(QWidget* parent = nullptr);
    void Show(const TransportState& state);
    // The playing song's cover (null: none, a placeholder shows).
    void ShowCover(const QImage& cover);
    // The tool tips name the keys: keyOf(command) gives a command's key text (empty: none).
    void NameKeys(const std::function<QString(int command)>& keyOf);

    // What the user did: a command id, a seek to ms, a volume 0..100.
    std::function<void(int command)> onCommand;
    std::function<void(int ms)> onSeek;
    std::function<void(int percent)> onVolume;

    QToolButton* playButton() const { return play_; }
    QSlider* seekSlider() const { return seek_; }
    QSlider* volumeSlider() const { return volume_; }
    QToolButton* repeatButton() const { return repeat_; }
    QToolButton* shuffleButton() const { return shuffle_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    QLabel* remainingLabel() const { return remaining_; }
    QLabel* lengthLabel() const { return length_; }
    ElidingLabel* titleLabel() const { return title_; }
    ElidingLabel* detailLabel() const { return detail_; }
    // The cover, or a placeholder.
    QLabel* artLabel() const { return art_; }
    // As narrow as the bar goes: the times in a row of their own, the volume small, no cover.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QToolButton* AddButton(int command, const QString& name);
    QToolButton* prev_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* stop_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* repeat_ = nullptr;
    QToolButton* shuffle_ = nullptr;
    bool repeatOne_ = false;  // the repeat button shows "this song"
    void DressToggles();
    QSlider* seek_ = nullptr;
    QSlider* volume_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QLabel* remaining_ = nullptr;
    QLabel* length_ = nullptr;
    QLabel* art_ = nullptr;
    ElidingLabel* title_ = nullptr;
    ElidingLabel* detail_ = nullptr;
    TransportState shown_;
    QImage cover_;
    qreal coverRatio_ = 0;  // the pixel ratio the cover was drawn at
    void DrawCover();
    int timesFor_ = -1;  // the song length the times' widths were set for
    QVBoxLayout* rows_ = nullptr;    // the controls' row, and the times' when they go under it
    QHBoxLayout* row_ = nullptr;
    QVBoxLayout* middle_ = nullptr;  // the song, and the times beside the rest when there is room
    QHBoxLayout* song_ = nullptr;
    QHBoxLayout* times_ = nullptr;
    bool timesBelow_ = false;
    int CoverRoom() const;
    // The least of the controls' row but for the song's block, the volume and the cover.
    int RestLeast() const;
    // Sizes the volume and shows the cover as the bar's width allows.
    void GiveWay();
    bool dragging_ = false;
    std::function<QString(int)> keyOf_;
    void UpdateTips();
};

}  // namespace vl
