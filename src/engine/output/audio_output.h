#pragma once
// Plays the decode thread's PCM on the wave device through a ring of equal buffers, with
// prebuffering, a fade-in after restarts, the peak meter and an optional feeder thread that
// keeps the device open between tracks (fed with silence only as far as a device that keeps
// time would otherwise run dry).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/interruptible_lock.h"
#include "platform/thread.h"
#include <string>

#include "platform/wave_out.h"

namespace vl {

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool Configure(int bufferLenMs, int alwaysOpenDev, int fade);
    void GetDefaults(int& bufferLenMs, int& alwaysOpenDev, int& fade) const;
    // A backend of this output's own instead of the program's (set before OpenDevice).
    void UseBackend(const std::string& name) { backend_ = name; }
    bool OpenDevice(int channels, int sampleRate, int bits);
    // Why the last OpenDevice failed, in words for the user; empty after one that worked.
    std::wstring OpenFailure();
    // Holds the ring (while the prebuffer fills) or releases it; a kept-open device runs on
    // silence while held.
    void Start(bool hold);
    // The user's pause: everything stops where it is, also what the device already holds.
    // Start(false) or Pause(false) lets it go on.
    void Pause(bool paused);
    WaveHeader* GetFreeBuffer();
    void QueueBuffer(WaveHeader* header);
    void Reset();
    void StopOutput();
    void CloseDevice();
    bool IsOpen() const;
    uint32_t GetPlayedFrames();
    bool AllPlayed();
    int QueuedFrames();
    // How long until a change of the software volume made now is wholly heard (ms).
    int VolumeLagMs();
    // Frames queued since the last reset.
    uint32_t QueuedTotal() const { return totalQueued_; }
    void GetRingInfo(uint32_t& totalBytes, uint32_t& queuedBytes);
    uint32_t BufferSize() const { return bufferSize_; }
    int RingCount() const { return ringCount_; }
    int QueuedCount() const { return queuedCount_; }
    void CancelFade() {
        std::lock_guard<InterruptibleLock> device(deviceLock_);
        fadeFramesLeft_ = 0;
    }
    bool FadePending() const { return fadeFramesLeft_ > 0; }
    // The format the device is open at (its own sample width and rate); all zero when none is.
    WaveFormat OpenFormat() {
        std::lock_guard<InterruptibleLock> device(deviceLock_);
        return device_ ? device_->OpenedFormat() : WaveFormat{0, 0, 0};
    }
    // Set whenever a buffer has played, the ring was reset or the output was started, paused
    // or closed: the decode thread sleeps on it while it waits for the output.
    void SetChangeEvent(Event* event) { changed_ = event; }

    void SetPeakMeter(bool on) { peakMeterOn_ = on ? 1 : 0; }
    bool GetPeakMeter() const { return peakMeterOn_ != 0; }
    int PeakLeft() const { return peakLeft_; }
    int PeakRight() const { return peakRight_; }

    static uint32_t CountSilence(bool fromFront, const uint8_t* data, uint32_t length, int bits, int channels);
    // Measures one buffer into the peak levels (0..100).
    void MeasurePeaks(const uint8_t* data, uint32_t length);

private:
    static void NormalCallback(WaveOut* device, unsigned message, uintptr_t instance, WaveHeader* header);
    static void FeederCallback(WaveOut* device, unsigned message, uintptr_t instance, WaveHeader* header);
    bool CreateFeeder();
    void FeederLoop();
    void ArmFade();
    void ApplyFade(uint8_t* data, uint32_t length);
    void ResetLocked();
    void ReleaseDeviceLocked();
    void Changed() {
        if (Event* event = changed_.load()) event->Set();
    }

    std::string backend_;
    std::atomic<int> peakLeft_{0}, peakRight_{0};
    int bufferLenMs_ = 500;
    std::atomic<int> peakMeterOn_{0};
    std::unique_ptr<WaveOut> device_;
    std::unique_ptr<Event> ringFree_;
    std::vector<WaveHeader> ring_;
    std::vector<uint8_t> ringQueued_;  // 1 while header i is queued and not yet returned
    int ringCount_ = 8;
    std::atomic<int> queuedCount_{0};
    int writeIndex_ = 0;
    std::vector<uint8_t> ringData_;
    uint32_t bufferSize_ = 0x4000;
    std::atomic<uint32_t> totalQueued_{0};
    std::atomic<Event*> changed_{nullptr};
    std::mutex ringLock_;
    // Taken before ringLock_, never after. Re-entrant, and held while the feeder is joined: the
    // feeder waits for it only until it is told to quit.
    InterruptibleLock deviceLock_;
    WaveFormat format_{0, 0, 0};
    std::wstring openFailure_;  // guarded by deviceLock_
    int fade_ = 0;
    int fadeStep_ = 0;
    int fadeGain_ = 0;
    std::atomic<int> fadeFramesLeft_{0};
    std::atomic<int> paused_{0};
    bool deviceHeld_ = false;  // feeder mode: the device itself is paused (deviceLock_)
    std::atomic<uint32_t> framesPlayed_{0};
    int alwaysOpenDev_ = 0;
    // feeder mode
    std::unique_ptr<Event> deviceEvent_;
    Thread feeder_;
    std::atomic<bool> feederQuit_{false};
    int readIndex_ = 0;
    bool realTime_ = true;  // the device plays at the pace of the clock
    uint32_t deviceBlockBytes_ = 0;
    WaveHeader deviceHeaders_[8] = {};
    // With the device from Write until its done callback has run; the device may hand headers
    // back in another order than they went, so the feeder takes only headers that are back.
    std::atomic<bool> deviceBusy_[8] = {};
    bool holdsSilence_[8] = {};
    // Ring frames each device header carries, and the Reset it was filled after (ringLock_).
    uint32_t deviceFrames_[8] = {};
    uint32_t deviceGeneration_[8] = {};
    uint32_t resetGeneration_ = 0;
    int nextDeviceHeader_ = 0;
    std::vector<uint8_t> deviceBlocks_;
};

}  // namespace vl
