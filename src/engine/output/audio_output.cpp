/*
 * Plays PCM through a wave device using a ring of equal-sized buffers: a producer takes a buffer
 * with GetFreeBuffer, fills it and hands it back with QueueBuffer. In normal mode each ring buffer
 * goes straight to the device when queued, and NormalCallback frees it once it has played. In
 * feeder mode (alwaysOpenDev_), a time-critical thread copies ring audio into eight fixed device
 * blocks, sending silence only when the device would otherwise go idle, and FeederCallback counts
 * the frames played. deviceLock_ guards the device and is taken before ringLock_, which guards the
 * ring counters and indices shared with the callbacks. OpenDevice must succeed before anything is
 * queued, and CloseDevice ends the feeder before it lets the device go.
 */
#include "engine/output/audio_output.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace vl {

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput() { CloseDevice(); }

// Refused while a device is open, because OpenDevice sizes the ring and feeder from these values;
// a buffer length under 10 ms is rejected and the old settings stay.
bool AudioOutput::Configure(int bufferLenMs, int alwaysOpenDev, int fade) {
    std::lock_guard<InterruptibleLock> lock(deviceLock_);
    if (device_ || bufferLenMs < 10) return false;
    bufferLenMs_ = bufferLenMs;
    alwaysOpenDev_ = alwaysOpenDev;
    fade_ = fade;
    return true;
}

void AudioOutput::GetDefaults(int& bufferLenMs, int& alwaysOpenDev, int& fade) const {
    bufferLenMs = bufferLenMs_;
    alwaysOpenDev = alwaysOpenDev_;
    fade = fade_;
}

bool AudioOutput::IsOpen() const { return device_ != nullptr; }

namespace {

// Describes a format for the failure messages, e.g. 1 channel, 44100 Hz and 16 bits gives "44100
// Hz, 1 channel, 16 bits".
std::wstring FormatWords(int channels, int sampleRate, int bits) {
    return std::to_wstring(sampleRate) + L" Hz, " + std::to_wstring(channels) +
           (channels == 1 ? L" channel, " : L" channels, ") + std::to_wstring(bits) + L" bits";
}

}  // namespace

std::wstring AudioOutput::OpenFailure() {
    std::lock_guard<InterruptibleLock> lock(deviceLock_);
    return openFailure_;
}

bool AudioOutput::OpenDevice(int channels, int sampleRate, int bits) {
    std::lock_guard<InterruptibleLock> lock(deviceLock_);
    openFailure_.clear();
    // With no backend named and no wave devices at all, any device still open is closed too, so
    // IsOpen then reports false.
    if (backend_.empty() && WaveOut::GetNumDevs() == 0) {
        CloseDevice();
        openFailure_ = L"no sound device";
        return false;
    }
    // A device already open at the same format is kept as it is, with its ring and queued audio,
    // so reopening between tracks of one format costs nothing.
    if (device_ && format_.channels == channels && format_.sampleRate == sampleRate &&
        format_.bitsPerSample == bits)
        return true;
    // Any other format needs a new device; closing first means that a format refused below leaves
    // none open.
    CloseDevice();
    if (channels < 1 || channels > 8 || sampleRate < 1000 || sampleRate > 384000 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        openFailure_ = L"the sound output plays 1000 to 384000 Hz, 1 to 8 channels, not " +
                       FormatWords(channels, sampleRate, bits);
        return false;
    }
    format_ = WaveFormat{channels, sampleRate, bits};

    // The buffer size grows with rate, channels and width: 44100 Hz stereo 16-bit starts at 2048
    // and is doubled three times to 16384 bytes; with a 12-byte frame, 16384 is trimmed to 16380.
    uint32_t size = 1024;
    if (sampleRate > 11025) size = 2048;
    if (sampleRate > 22050) size *= 2;
    if (channels > 1) size *= 2;
    if (bits > 8) size *= 2;
    // Keep whole frames in every buffer (3- and 6-channel layouts do not divide powers of two).
    uint32_t align = static_cast<uint32_t>(format_.BlockAlign());
    size -= size % align;
    bufferSize_ = size;

    // The callback follows the mode chosen by Configure, which cannot change while a device is
    // open.
    WaveOutCallback callback = alwaysOpenDev_ ? &AudioOutput::FeederCallback : &AudioOutput::NormalCallback;
    int result = MMSYSERR_ERROR;
    // MMSYSERR_ALLOCATED means the device is busy elsewhere; it is retried up to 10 times, 100 ms
    // apart (about one second in all), while any other result ends the loop.
    for (int attempt = 0; attempt < 10; ++attempt) {
        result = WaveOut::Open(device_, format_, callback, reinterpret_cast<uintptr_t>(this), backend_);
        if (result != MMSYSERR_ALLOCATED) break;
        Sleep(100);
    }
    // A call that reports success but leaves device_ empty also counts as a failure.
    if (result != MMSYSERR_NOERROR || !device_) {
        device_.reset();
        CloseDevice();
        openFailure_ = L"the sound device does not play " + FormatWords(channels, sampleRate, bits);
        return false;
    }

    // Ring length from the buffer setting, in 64-bit so long buffers cannot wrap around.
    uint64_t avgBytes = static_cast<uint64_t>(sampleRate) * align;
    // The number of buffers needed to hold bufferLenMs_ of audio, plus one. Example: 44100 Hz with
    // 4-byte frames is 176400 bytes a second; times 500 ms, divided by 16384 and then by 1000,
    // gives 5, so 6 buffers. The result is kept between 2 and 65536.
    uint64_t q = (avgBytes * static_cast<uint64_t>(bufferLenMs_) / bufferSize_) / 1000;
    ringCount_ = static_cast<int>(std::min<uint64_t>(q + 1, 65536));
    if (ringCount_ < 2) ringCount_ = 2;
    bool allocated = true;
    {
        std::lock_guard<std::mutex> ring(ringLock_);
        // A very large ring may not fit in memory; that failure closes the device instead of
        // throwing out of OpenDevice.
        try {
            ring_.assign(static_cast<size_t>(ringCount_), WaveHeader{});
            ringQueued_.assign(static_cast<size_t>(ringCount_), 0);
            ringData_.assign(static_cast<size_t>(ringCount_) * bufferSize_, 0);
        } catch (...) {
            allocated = false;
        }
        if (allocated) {
            for (int i = 0; i < ringCount_; ++i) {
                // Every header points into one shared block. In feeder mode dwUser is the feeder's
                // read offset into that buffer, so it starts at 0; otherwise it holds this
                // object's address.
                ring_[i].lpData = ringData_.data() + static_cast<size_t>(i) * bufferSize_;
                ring_[i].dwBufferLength = bufferSize_;
                ring_[i].dwUser = alwaysOpenDev_ ? 0 : reinterpret_cast<uintptr_t>(this);
            }
            queuedCount_ = 0;
            writeIndex_ = 0;
            readIndex_ = 0;
            totalQueued_ = 0;
            ringFree_ = std::make_unique<Event>(true, true);
        }
    }
    if (!allocated) {
        CloseDevice();
        return false;
    }
    // Feeder mode also needs the device blocks and the thread; if the thread fails to start, the
    // device is closed again.
    if (alwaysOpenDev_ && !CreateFeeder()) {
        CloseDevice();
        return false;
    }
    // A fresh device starts unpaused with nothing played; when fading is on, a new fade is armed
    // so the first audio rises from silence.
    framesPlayed_ = 0;
    paused_ = 0;
    deviceHeld_ = false;
    peakLeft_ = 0;
    peakRight_ = 0;
    if (fade_) ArmFade();
    return true;
}

bool AudioOutput::CreateFeeder() {
    // Whole frames for every sample size: a partial frame would shift every later byte.
    const int frames = format_.sampleRate <= 11025 ? 512 : format_.sampleRate <= 22050 ? 1024 : 2048;
    const int c = frames * format_.BlockAlign();
    // The blocks start as silence: unsigned 8-bit samples rest at 0x80, not 0.
    deviceBlocks_.assign(static_cast<size_t>(c) * 8, format_.bitsPerSample == 8 ? 0x80 : 0);
    for (int i = 0; i < 8; ++i) {
        deviceHeaders_[i] = WaveHeader{};
        deviceHeaders_[i].lpData = deviceBlocks_.data() + static_cast<size_t>(i) * c;
        deviceHeaders_[i].dwBufferLength = static_cast<uint32_t>(c);
        deviceHeaders_[i].dwUser = reinterpret_cast<uintptr_t>(this);
        holdsSilence_[i] = true;
        deviceBusy_[i] = false;
        deviceFrames_[i] = 0;
    }
    deviceBlockBytes_ = static_cast<uint32_t>(c);
    // RealTime decides whether silence may be sent to keep the device running (see FeederLoop).
    realTime_ = device_->RealTime();
    nextDeviceHeader_ = 0;
    // The feeder reads the ring from its start and counts played frames from zero.
    readIndex_ = 0;
    framesPlayed_ = 0;
    deviceEvent_ = std::make_unique<Event>(true, true);
    feederQuit_ = false;
    // deviceEvent_, feederQuit_ and the blocks must be ready before the thread starts, because it
    // reads them at once.
    if (!feeder_.Start([this] { FeederLoop(); })) return false;
    feeder_.SetPriority(THREAD_PRIORITY_TIME_CRITICAL);
    return true;
}

// Runs on the feeder thread until feederQuit_ is set or the device is gone. Each wake-up hands
// every free device block as much queued ring audio as it can take, one block per pass of the
// inner loop.
void AudioOutput::FeederLoop() {
    const int silence = format_.bitsPerSample == 8 ? 0x80 : 0;
    const uint32_t align = static_cast<uint32_t>(format_.BlockAlign());
    for (;;) {
        deviceEvent_->Wait();
        if (feederQuit_) return;
        // Reset before the blocks are handed out, not after: a done callback or QueueBuffer that
        // sets the event in the meantime then wakes the next Wait instead of being lost.
        deviceEvent_->Reset();
        // Every header that is back gets audio; silence goes out only to keep a real-time
        // device from running dry (one block at a time, so audio that arrives waits behind
        // no more than that), and never to a device that does not keep time.
        for (;;) {
            // Whoever holds the device lock may be waiting for this thread to end: the wait
            // gives up once told to quit.
            if (!deviceLock_.LockUnless([this] { return feederQuit_.load(); })) return;
            // LockUnless returned with the lock held; adopt_lock makes the guard release it at the
            // end of each pass.
            std::lock_guard<InterruptibleLock> device(deviceLock_, std::adopt_lock);
            if (feederQuit_ || !device_) return;
            int h = -1;
            bool anyBusy = false;
            // Scans the eight blocks from nextDeviceHeader_ around and takes the first free one,
            // so blocks go out in turn; anyBusy records whether the device still has something to
            // play.
            for (int k = 0; k < 8; ++k) {
                const int i = (nextDeviceHeader_ + k) % 8;
                if (deviceBusy_[i].load(std::memory_order_acquire)) anyBusy = true;
                else if (h < 0) h = i;
            }
            if (h < 0) break;  // all with the device: the next done callback wakes us
            // paused_ holds ring audio back even when some is queued, so a held or reset output
            // only ever gets silence.
            const bool haveAudio = queuedCount_ > 0 && !paused_;
            // A held device does not run dry.
            if (!haveAudio && (!realTime_ || anyBusy || deviceHeld_)) break;

            WaveHeader& hdr = deviceHeaders_[h];
            uint32_t fill = 0;
            uint32_t frames = 0;
            const uint32_t length = deviceBlockBytes_;
            // A block that is already silent is not cleared again; a full block of silence goes
            // out.
            if (!haveAudio) {
                if (!holdsSilence_[h]) std::memset(hdr.lpData, silence, length);
                holdsSilence_[h] = true;
                fill = length;
            }
            // Copies from the ring buffer at readIndex_, starting at its dwUser offset, until the
            // block is full or the ring is empty; the rest of a longer ring buffer goes out on a
            // later pass, so 16384-byte ring buffers fill two 8192-byte blocks each.
            while (haveAudio && fill < length && queuedCount_ > 0) {
                // The ring lock is taken once per copied piece, so callbacks and QueueBuffer wait
                // for at most one copy.
                std::lock_guard<std::mutex> ring(ringLock_);
                WaveHeader& src = ring_[readIndex_];
                uint32_t left = src.dwBufferLength - static_cast<uint32_t>(src.dwUser);
                uint32_t n = std::min(length - fill, left);
                std::memcpy(hdr.lpData + fill, src.lpData + src.dwUser, n);
                fill += n;
                src.dwUser += n;
                holdsSilence_[h] = false;
                frames += n / align;
                // A drained ring buffer is freed here rather than by a callback: its offset
                // returns to 0, queuedCount_ drops, and ringFree_ lets the producer refill it.
                if (src.dwUser >= src.dwBufferLength) {
                    src.dwUser = 0;
                    ringQueued_[readIndex_] = 0;
                    --queuedCount_;
                    readIndex_ = (readIndex_ + 1) % ringCount_;
                    ringFree_->Set();
                }
            }
            // The ring ran dry within the block: what there is goes out now.
            hdr.dwBufferLength = fill;
            {
                // Counted as played when the device hands the header back, not now: the headers
                // ahead of it are still to be heard.
                std::lock_guard<std::mutex> ring(ringLock_);
                deviceFrames_[h] = frames;
                deviceGeneration_[h] = resetGeneration_;
            }
            // Marked busy before Write, since the done callback may run before Write returns and
            // clear the mark.
            deviceBusy_[h].store(true, std::memory_order_relaxed);
            // On a failed write the block stays free and the pass ends; the next event tries
            // again.
            if (device_->Write(&hdr) != MMSYSERR_NOERROR) {
                deviceBusy_[h].store(false, std::memory_order_relaxed);
                break;
            }
            // The next search starts after the block just sent.
            nextDeviceHeader_ = (h + 1) % 8;
        }
    }
}

// In normal mode the device returns the ring headers themselves.
void AudioOutput::NormalCallback(WaveOut*, unsigned message, uintptr_t instance, WaveHeader* header) {
    if (message != WOM_DONE) return;
    auto* self = reinterpret_cast<AudioOutput*>(instance);
    // Peaks are measured from the returned buffer outside the ring lock.
    if (self->peakMeterOn_) self->MeasurePeaks(header->lpData, header->dwBufferLength);
    std::lock_guard<std::mutex> ring(self->ringLock_);
    // The header's offset from the start of ring_ is its ring index.
    size_t index = static_cast<size_t>(header - self->ring_.data());
    // Only headers still counted as queued are returned; a Reset has already forgotten the rest.
    if (index < self->ringQueued_.size() && self->ringQueued_[index]) {
        self->ringQueued_[index] = 0;
        --self->queuedCount_;
    }
    // ringFree_ is set even for a header a Reset has forgotten, which wakes a producer waiting in
    // GetFreeBuffer; Changed wakes whoever sleeps on the change event.
    self->ringFree_->Set();
    self->Changed();
}

// In feeder mode the device returns only the eight device blocks; FeederLoop frees the ring
// buffers.
void AudioOutput::FeederCallback(WaveOut*, unsigned message, uintptr_t instance, WaveHeader* header) {
    if (message != WOM_DONE) return;
    auto* self = reinterpret_cast<AudioOutput*>(instance);
    if (self->peakMeterOn_) self->MeasurePeaks(header->lpData, header->dwBufferLength);
    {
        std::lock_guard<std::mutex> ring(self->ringLock_);
        size_t index = static_cast<size_t>(header - self->deviceHeaders_);
        // Audio of a header written before the last Reset is not part of the new position.
        if (index < 8 && self->deviceGeneration_[index] == self->resetGeneration_)
            self->framesPlayed_ += self->deviceFrames_[index];
        // The release store pairs with the feeder's acquire load, so a block is seen as free only
        // after the counts above are updated.
        if (index < 8) self->deviceBusy_[index].store(false, std::memory_order_release);
    }
    // Wakes the feeder to refill the block just returned.
    self->deviceEvent_->Set();
    self->Changed();
}

namespace {

// The largest top-16-bit value of the first two channels. kBytes 2 is the common case, with
// the sample width fixed so the loop carries no width arithmetic; 0 reads `bytes` at run time.
template <int kBytes, bool kStereo>
void PeakScan(const uint8_t* data, uint32_t frames, uint32_t align, int& maxL, int& maxR, int bytes = kBytes) {
    // For b bytes per sample, the last two bytes of each sample, at p + b - 2, are read as its top
    // 16 bits; the second channel's sample starts one sample later. Only the positive side is
    // tracked, starting from 0, so values run from 0 to 32767.
    const int b = kBytes ? kBytes : bytes;
    int16_t l = 0, r = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        const uint8_t* p = data + f * align;
        int16_t s;
        std::memcpy(&s, p + b - 2, 2);
        l = std::max(l, s);
        if (kStereo) {
            std::memcpy(&s, p + 2 * b - 2, 2);
            r = std::max(r, s);
        }
    }
    maxL = l;
    maxR = r;
}

}  // namespace

// Called from the done callbacks with each returned buffer, so it measures what has just played;
// only whole frames and only the first two channels count.
void AudioOutput::MeasurePeaks(const uint8_t* data, uint32_t length) {
    const int channels = format_.channels;
    const int bits = format_.bitsPerSample;
    const uint32_t align = static_cast<uint32_t>(format_.BlockAlign());
    if (align == 0 || !data) return;
    const uint32_t frames = length / align;
    int maxL, maxR;
    if (bits == 8) {
        // 8-bit samples are unsigned around 128 and only values above it count, so 255 gives 100
        // and 200 gives 72 × 100 / 127 = 56.
        maxL = maxR = 128;
        for (uint32_t f = 0; f < frames; ++f) {
            const uint8_t* p = data + f * align;
            maxL = std::max<int>(maxL, p[0]);
            if (channels > 1) maxR = std::max<int>(maxR, p[1]);
        }
        peakLeft_ = (maxL - 128) * 100 / 127;
        peakRight_ = channels > 1 ? (maxR - 128) * 100 / 127 : peakLeft_.load();
        return;
    }
    // 16 bits and wider: the top 16 bits of each sample.
    const int bytes = bits / 8;
    if (bytes == 2 && channels == 2) {
        PeakScan<2, true>(data, frames, align, maxL, maxR);
    } else if (bytes == 2 && channels == 1) {
        PeakScan<2, false>(data, frames, align, maxL, maxR);
    } else if (channels > 1) {
        PeakScan<0, true>(data, frames, align, maxL, maxR, bytes);
    } else {
        PeakScan<0, false>(data, frames, align, maxL, maxR, bytes);
    }
    // Scaled to 0..100, so a peak of 16384 gives 50 and 32767 gives 100; a mono buffer shows the
    // same level on both sides.
    peakLeft_ = maxL * 100 / 32767;
    peakRight_ = channels > 1 ? maxR * 100 / 32767 : peakLeft_.load();
}

// Start(true) holds back ring audio while the prebuffer fills. In feeder mode that hold is only
// the paused_ flag, so the device keeps running on silence; in normal mode the device itself is
// paused.
void AudioOutput::Start(bool hold) {
    std::lock_guard<InterruptibleLock> lock(deviceLock_);
    if (!device_) return;
    if (alwaysOpenDev_) {
        paused_ = hold ? 1 : 0;
        if (!hold) ReleaseDeviceLocked();
        // The feeder is woken so it acts on the new flag at once.
        if (deviceEvent_) deviceEvent_->Set();
    } else if (hold) {
        device_->Pause();
    } else {
        device_->Restart();
    }
    Changed();
}

void AudioOutput::Pause(bool paused) {
    std::lock_guard<InterruptibleLock> lock(deviceLock_);
    if (!device_) return;
    if (!paused) {
        ReleaseDeviceLocked();
    } else if (alwaysOpenDev_) {
        // The feeder's blocks already with the device hold too: silent at once, and the
        // position stays where it is.
        paused_ = 1;
        // paused_ is set first so the feeder copies no more audio; deviceHeld_ then stops it from
        // sending silence to the paused device (see FeederLoop).
        device_->Pause();
        deviceHeld_ = true;
    } else {
        device_->Pause();
    }
    Changed();
}

// The caller holds deviceLock_. Restarts a device that Pause(true) paused in feeder mode and wakes
// the feeder, which may then send audio or silence again; it does nothing when no such hold is in
// place.
void AudioOutput::ReleaseDeviceLocked() {
    if (!deviceHeld_) return;
    device_->Restart();
    deviceHeld_ = false;
    if (deviceEvent_) deviceEvent_->Set();
}

// Blocks without the device lock until the ring has room: QueueBuffer resets ringFree_ once every
// buffer is queued, and it is set again when one is freed. Returns the buffer at writeIndex_ for
// the caller to fill and pass to QueueBuffer, or null when no device is open.
WaveHeader* AudioOutput::GetFreeBuffer() {
    Event* event = ringFree_.get();
    if (!event || ring_.empty()) return nullptr;
    event->Wait();
    std::lock_guard<std::mutex> ring(ringLock_);
    return &ring_[writeIndex_];
}

// Arms a 750 ms fade in 16.16 fixed-point gain. At 44100 Hz n is 33075, and 65536 / 33075
// truncates to 1, so the step is 2 and full gain is reached after 32768 frames; at 8000 Hz n is
// 6000 and the step is 11.
void AudioOutput::ArmFade() {
    int n = format_.sampleRate * 750 / 1000;
    if (n <= 0) return;
    fadeGain_ = 0;
    fadeStep_ = 1 - static_cast<int>((1.0 / n) * -65536.0);
    fadeFramesLeft_ = n;
}

// Scales each sample of the leading whole frames by fadeGain_ / 65536 and raises the gain by
// fadeStep_ after each frame; the gain carries over between calls, so one fade spans several
// buffers.
void AudioOutput::ApplyFade(uint8_t* data, uint32_t length) {
    const uint32_t align = static_cast<uint32_t>(format_.BlockAlign());
    const int bytes = format_.bitsPerSample / 8;
    const uint32_t frames = length / align;
    for (uint32_t f = 0; f < frames && fadeFramesLeft_ > 0; ++f) {
        uint8_t* p = data + f * align;
        for (int c = 0; c < format_.channels; ++c, p += bytes) {
            if (bytes == 1) {
                // 8-bit samples are centred on 128 before scaling.
                int s = p[0] - 128;
                p[0] = static_cast<uint8_t>(((static_cast<int64_t>(s) * fadeGain_) >> 16) + 128);
            } else if (bytes == 2) {
                int16_t s = static_cast<int16_t>(p[0] | (p[1] << 8));
                int v = static_cast<int>((static_cast<int64_t>(s) * fadeGain_) >> 16);
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v >> 8);
            } else {
                // Wider samples are read little-endian into the top bytes of a 32-bit value, so
                // 24-bit ones scale with their sign, and are written back to the same bytes.
                int32_t s = 0;
                for (int b = 0; b < bytes; ++b) s |= static_cast<int32_t>(p[b]) << (8 * (4 - bytes + b));
                int64_t v = (static_cast<int64_t>(s) * fadeGain_) >> 16;
                uint32_t u = static_cast<uint32_t>(v);
                for (int b = 0; b < bytes; ++b) p[b] = static_cast<uint8_t>(u >> (8 * (4 - bytes + b)));
            }
        }
        fadeGain_ += fadeStep_;
        // Once the gain passes 0xFFFF the rest plays unscaled, even if frames were left in the
        // count.
        if (fadeGain_ > 0xFFFF) fadeFramesLeft_ = 0;
        else --fadeFramesLeft_;
    }
}

// Takes a buffer from GetFreeBuffer whose dwBufferLength is set to the number of bytes filled.
void AudioOutput::QueueBuffer(WaveHeader* header) {
    const uint32_t length = header->dwBufferLength;
    // An empty buffer is not queued and writeIndex_ stays where it is, so the same buffer is
    // handed out again; ringFree_ is set so the next GetFreeBuffer does not block.
    if (length == 0) {
        std::lock_guard<std::mutex> ring(ringLock_);
        if (ringFree_) ringFree_->Set();
        return;
    }
    const uint32_t align = static_cast<uint32_t>(format_.BlockAlign());
    std::lock_guard<InterruptibleLock> device(deviceLock_);
    if (!device_) return;
    // Under the device lock: a Reset from another thread re-arms the fade.
    if (fadeFramesLeft_ > 0) ApplyFade(header->lpData, length);
    size_t index = static_cast<size_t>(header - ring_.data());
    {
        // Counted as queued before the device sees it: a fast device may return it at once.
        std::lock_guard<std::mutex> ring(ringLock_);
        if (index < ringQueued_.size()) ringQueued_[index] = 1;
        // When this fills the last free buffer, ringFree_ is reset so GetFreeBuffer waits.
        // totalQueued_ counts whole frames: 16384 bytes at 4 bytes a frame adds 4096.
        if (++queuedCount_ >= ringCount_) ringFree_->Reset();
        writeIndex_ = (writeIndex_ + 1) % ringCount_;
        totalQueued_ += length / align;
    }
    if (alwaysOpenDev_) deviceEvent_->Set();  // the feeder has audio to copy
    // In normal mode the device plays the buffer itself. If Write fails, the counts are taken back
    // and the buffer freed, unless a callback has already returned it.
    if (!alwaysOpenDev_ && device_->Write(header) != MMSYSERR_NOERROR) {
        std::lock_guard<std::mutex> ring(ringLock_);
        if (index < ringQueued_.size() && ringQueued_[index]) {
            ringQueued_[index] = 0;
            --queuedCount_;
            totalQueued_ -= length / align;
        }
        ringFree_->Set();
    }
}

void AudioOutput::Reset() {
    std::lock_guard<InterruptibleLock> device(deviceLock_);
    if (!device_) return;
    ResetLocked();
}

// The caller holds deviceLock_. Drops all queued audio and restarts the counts. The output is then
// left held until Start or Pause lets it go: the device is paused in normal mode, and paused_ is
// set in feeder mode.
void AudioOutput::ResetLocked() {
    if (!alwaysOpenDev_) {
        // Reset returns every header through the device's callback, which clears the queued marks
        // of those still counted.
        device_->Pause();
        device_->Reset();
    } else {
        paused_ = 1;
        // Audio already with the device is not heard after a stop or seek; silence there may
        // play out.
        bool audioWithDevice = false;
        {
            std::lock_guard<std::mutex> ring(ringLock_);
            for (int i = 0; i < 8; ++i)
                audioWithDevice |= deviceBusy_[i].load(std::memory_order_acquire) && deviceFrames_[i] > 0 &&
                                   deviceGeneration_[i] == resetGeneration_;
        }
        // Only a device holding current audio is reset; blocks of silence or from an older Reset
        // are left to finish.
        if (audioWithDevice) device_->Reset();
        // A user's pause ends with the audio it held: silence keeps the device running again.
        ReleaseDeviceLocked();
    }
    {
        std::lock_guard<std::mutex> ring(ringLock_);
        if (alwaysOpenDev_) {
            framesPlayed_ = 0;
            // The new generation makes FeederCallback ignore blocks filled before this Reset, so
            // framesPlayed_ restarts from 0 and counts only new audio.
            ++resetGeneration_;
        }
        std::fill(ringQueued_.begin(), ringQueued_.end(), 0);
        // dwUser is a read offset only in feeder mode; in normal mode it keeps this object's
        // address.
        for (auto& h : ring_)
            if (alwaysOpenDev_) h.dwUser = 0;
        queuedCount_ = 0;
        writeIndex_ = 0;
        readIndex_ = 0;
        totalQueued_ = 0;
        if (ringFree_) ringFree_->Set();
    }
    // Left paused so nothing plays until Start(false).
    if (!alwaysOpenDev_) device_->Pause();
    peakLeft_ = 0;
    peakRight_ = 0;
    // Audio after a reset fades in again when fading is on.
    if (fade_) ArmFade();
    Changed();
}

void AudioOutput::StopOutput() {
    std::lock_guard<InterruptibleLock> lock(deviceLock_);
    // A kept-open device only loses its queued audio; otherwise the device is closed. deviceLock_
    // is re-entrant, so Reset and CloseDevice may take it again.
    if (alwaysOpenDev_) Reset();
    else CloseDevice();
}

// Also called with deviceLock_ held (from OpenDevice and StopOutput). So the feeder, which may be
// waiting for that lock, is told to quit, woken and has its wait interrupted before it is joined.
void AudioOutput::CloseDevice() {
    if (feeder_.Joinable()) {
        feederQuit_ = true;
        if (deviceEvent_) deviceEvent_->Set();
        deviceLock_.Interrupt();
        feeder_.Join();
    }
    std::lock_guard<InterruptibleLock> device(deviceLock_);
    if (device_) {
        // Queued audio is dropped before the device is closed.
        ResetLocked();
        if (alwaysOpenDev_) paused_ = 1;
        device_->Close();
        device_.reset();
    }
    deviceEvent_.reset();
    deviceBlocks_.clear();
    // The device blocks are cleared only after the feeder has ended and the device has closed,
    // since both may use them until then.
    for (auto& h : deviceHeaders_) h = WaveHeader{};
    {
        std::lock_guard<std::mutex> ring(ringLock_);
        ring_.clear();
        ringQueued_.clear();
        ringData_.clear();
        ringData_.shrink_to_fit();
        queuedCount_ = 0;
        totalQueued_ = 0;
        ringFree_.reset();
    }
    format_ = WaveFormat{0, 0, 0};
    Changed();
}

// Feeder mode counts the frames of returned blocks; normal mode asks the device for its position.
uint32_t AudioOutput::GetPlayedFrames() {
    std::lock_guard<InterruptibleLock> lock(deviceLock_);
    if (!device_) return 0;
    if (alwaysOpenDev_) return framesPlayed_;
    return static_cast<uint32_t>(device_->GetPosition());
}

int AudioOutput::VolumeLagMs() {
    std::lock_guard<InterruptibleLock> lock(deviceLock_);
    if (!device_ || format_.sampleRate <= 0) return 0;
    // Converts frames to milliseconds: 4410 frames at 44100 Hz is 100 ms.
    return static_cast<int>(device_->VolumeLagFrames() * 1000 / static_cast<uint64_t>(format_.sampleRate));
}

// True once the played count reaches the number of frames queued since the last reset.
bool AudioOutput::AllPlayed() { return GetPlayedFrames() >= totalQueued_; }

int AudioOutput::QueuedFrames() { return static_cast<int>(totalQueued_ - GetPlayedFrames()); }

void AudioOutput::GetRingInfo(uint32_t& totalBytes, uint32_t& queuedBytes) {
    std::lock_guard<std::mutex> ring(ringLock_);
    if (ring_.empty()) {
        totalBytes = queuedBytes = 0;
        return;
    }
    // Counted in whole buffers, so a buffer the feeder has partly copied still counts in full as
    // queued.
    totalBytes = bufferSize_ * static_cast<uint32_t>(ringCount_);
    queuedBytes = bufferSize_ * static_cast<uint32_t>(std::max(0, queuedCount_.load()));
}

// Measures the run of silent frames at the start or end of a buffer, in bytes, for 8- and 16-bit
// data only. Other widths, a zero-sized frame or a buffer shorter than one frame give 0.
uint32_t AudioOutput::CountSilence(bool fromFront, const uint8_t* data, uint32_t length, int bits, int channels) {
    const uint32_t bytes = static_cast<uint32_t>(bits / 8);
    const uint32_t frame = bytes * static_cast<uint32_t>(channels);
    if (frame == 0 || length < frame || (bits != 8 && bits != 16)) return 0;
    const uint32_t frames = length / frame;
    auto silent = [&](uint32_t f) {
        const uint8_t* p = data + f * frame;
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                if (p[c] != 0x80) return false;
            } else {
                int s = static_cast<int16_t>(p[2 * c] | (p[2 * c + 1] << 8));
                // 16-bit samples within ±16 count as silence; 8-bit ones must be exactly 0x80.
                if (s < -16 || s > 16) return false;
            }
        }
        return true;
    };
    uint32_t count = 0;
    if (fromFront) {
        while (count < frames && silent(count)) ++count;
    } else {
        while (count < frames && silent(frames - 1 - count)) ++count;
    }
    // Returns whole frames in bytes: 10 silent stereo 16-bit frames give 40.
    return count * frame;
}

}  // namespace vl
