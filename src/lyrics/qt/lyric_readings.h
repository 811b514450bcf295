#pragma once
// The readings in Latin letters of a song's lines (by line index), for the lyric panes and the
// desktop lyrics: made once per song on a worker (the romaniser's first use loads its
// dictionaries, a quarter of a second) and taken when they come; until then there are none.
// Each request has a number, and only the answer to the latest is taken.
//
// Threads: asked and answered on the owner's thread; the worker only romanises.
#include <QObject>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vl {

class LyricsModel;

class LyricReadings {
public:
    // ready runs on the owner's thread when readings were made or dropped.
    explicit LyricReadings(std::function<void()> ready);
    ~LyricReadings();
    LyricReadings(const LyricReadings&) = delete;
    LyricReadings& operator=(const LyricReadings&) = delete;

    // The readings by line index; empty while none are made or wanted.
    const std::vector<std::wstring>& Lines() const { return lines_; }
    bool Pending() const { return pending_; }
    // Readings wanted (on) for the model's lines: made when there are none yet; not wanted:
    // those there are dropped.
    void Follow(bool on, const LyricsModel& lyrics);
    // The lines are others (another song, an edit): readings made for the old ones are dropped.
    void Renew(bool on, const LyricsModel& lyrics);

private:
    void Take(int job, std::vector<std::wstring> made);

    std::function<void()> ready_;
    std::vector<std::wstring> lines_;
    int job_ = 0;
    bool pending_ = false;
    std::thread worker_;
    // Receives the worker's answer; what is still queued to it goes with it.
    QObject receiver_;
};

}  // namespace vl
