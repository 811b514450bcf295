#pragma once
// The engine's posted notifications, taken on the window's thread: each WM_ENGINE_* event posted
// to this object (through a WindowMessageSink) calls the listener's answer to it.
//
// Threads: the engine posts from any thread; the listener is called on the object's thread.
#include <QObject>

#include <cstdint>

namespace vl {

// What a window answers to the engine's notifications.
class EngineListener {
public:
    // state: 0 stopped, 1 playing, 2 paused, 3 starting; detail 1 = a stop by an error.
    virtual void OnEngineState(int state, int detail) = 0;
    virtual void OnEnginePeaks(int left, int right) = 0;
    virtual void OnStreamInfo(uintptr_t wParam) = 0;
    // The engine went on into the queued entry without a gap and it is heard now.
    virtual void OnEngineTrack() = 0;

protected:
    ~EngineListener() = default;
};

class EngineMessages : public QObject {
public:
    explicit EngineMessages(EngineListener& listener) : listener(listener) {}
    // Posted notifications of one message number not yet taken are dropped.
    void Drop(int message);

protected:
    bool event(QEvent* e) override;

private:
    EngineListener& listener;
};

}  // namespace vl
