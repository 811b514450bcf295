/*
 * Keeps a job counter and a pending flag on the owner's thread. Follow romanises a copy of the
 * lines on a worker, which posts its result to receiver_. Take keeps the result only if its job is
 * still the latest. Switching off and Renew raise the counter, so any late answer is dropped.
 */
#include "lyrics/qt/lyric_readings.h"

#include <utility>

#include "lyrics/lyrics_model.h"
#include "lyrics/romanizer.h"

namespace vl {

LyricReadings::LyricReadings(std::function<void()> ready) : ready_(std::move(ready)) {}

LyricReadings::~LyricReadings() {
    // The worker's queued answer goes with receiver_, so only the thread itself needs waiting for.
    if (worker_.joinable()) worker_.join();
}

void LyricReadings::Follow(bool on, const LyricsModel& lyrics) {
    // An unloaded or empty model counts as not wanted.
    on = on && lyrics.IsLoaded() && lyrics.GetLineCount() > 0;
    if (!on) {
        ++job_;
        pending_ = false;
        if (lines_.empty()) return;
        lines_.clear();
        if (ready_) ready_();
        return;
    }
    // Already made or still making: the same lines are not romanised twice.
    if (!lines_.empty() || pending_) return;
    std::vector<std::wstring> texts;
    for (int i = 0; i < lyrics.GetLineCount(); ++i) texts.push_back(lyrics.GetLine(i).text);
    const int job = ++job_;
    pending_ = true;
    // Only one thread object exists, so this may wait for an earlier worker to finish.
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this, job, texts = std::move(texts)] {
        std::vector<std::wstring> made;
        made.reserve(texts.size());
        for (const std::wstring& text : texts) made.push_back(RomanizeLine(text));
        QMetaObject::invokeMethod(
            &receiver_, [this, job, made = std::move(made)]() mutable { Take(job, std::move(made)); },
            Qt::QueuedConnection);
    });
}

void LyricReadings::Renew(bool on, const LyricsModel& lyrics) {
    ++job_;
    pending_ = false;
    lines_.clear();
    Follow(on, lyrics);
}

void LyricReadings::Take(int job, std::vector<std::wstring> made) {
    if (job != job_) return;  // asked for other lines, or turned off since
    pending_ = false;
    lines_ = std::move(made);
    if (ready_) ready_();
}

}  // namespace vl
