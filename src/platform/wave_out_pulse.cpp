// The desktop's sound server through libpulse (PulseAudio, or PipeWire through pipewire-pulse).
// Each connection runs libpulse's threaded main loop; every call into libpulse holds its lock.
// The stream is named after the program with its icon and the "music" role so that mixers
// show it; it is never pinned, so the server may move it, and without a sink of its own it
// follows the server's default device.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/audio_devices.h"
#include "platform/wave_out_driver.h"

namespace vl {

namespace {

std::atomic<int64_t> g_answerTimeoutMs{2000};  // a server that does not answer within this is none

// A quarter of a second buffered in the server, topped up a tenth of a second at a time: each
// top-up wakes three threads here and the server, so fewer, larger ones cost far less than
// ALSA-sized periods. The position counts the server's latency, a pause corks and a seek
// flushes at once, so only a change of volume is heard that much later. Each top-up goes to
// the server as one write, however many of the queue's buffers fill it.
constexpr pa_usec_t kTargetUs = 250000;
constexpr pa_usec_t kRequestUs = 100000;
// Longest wait for room inside Play: past the next request, so that a wait ends on the
// server's request rather than waking the thread once more just before it.
constexpr int kWaitMs = 2 * kRequestUs / 1000;

pa_proplist* ProgramProperties() {
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Versolune");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "versolune");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "versolune");
    return props;
}

// A context connected to the server on a threaded main loop of its own.
class PulseConnection {
public:
    ~PulseConnection() { Disconnect(); }

    // False when no server answers within the time-out (or none is running).
    bool Connect() {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return false;
        pa_proplist* props = ProgramProperties();
        context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Versolune", props);
        pa_proplist_free(props);
        if (!context_) return false;
        pa_context_set_state_callback(context_, &PulseConnection::Signal, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        if (pa_threaded_mainloop_start(loop_) < 0) return false;
        started_ = true;
        Lock lock(*this);
        return WaitUntil([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; });
    }

    // Lock held: waits until done() holds (true), the connection fails or a server that
    // stopped answering has had the time-out (false).
    template <class Done>
    bool WaitUntil(Done done) {
        timedOut_ = false;
        const auto timeoutUs = static_cast<pa_usec_t>(g_answerTimeoutMs.load()) * 1000;
        pa_time_event* timer = pa_context_rttime_new(context_, pa_rtclock_now() + timeoutUs,
                                                     &PulseConnection::TimedOut, this);
        bool held = false;
        for (;;) {
            if ((held = done())) break;
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || timedOut_) break;
            Wait();
        }
        if (timer) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
        return held;
    }

    void Disconnect() {
        if (context_) {
            if (started_) pa_threaded_mainloop_lock(loop_);
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
            if (started_) pa_threaded_mainloop_unlock(loop_);
        }
        if (loop_) {
            if (started_) pa_threaded_mainloop_stop(loop_);
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
        started_ = false;
    }

    bool Alive() const { return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY; }

    // Holds the main loop's lock for a scope.
    struct Lock {
        explicit Lock(PulseConnection& c) : loop(c.loop_) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    // Lock held: waits for the operation to end (or the connection to fail, or the time-out).
    bool Finish(pa_operation* op) {
        if (!op) return false;
        WaitUntil([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
        bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return done;
    }

    void Wait() { pa_threaded_mainloop_wait(loop_); }

    // A callback of any libpulse object: wakes whoever waits on the main loop.
    static void Signal(pa_context*, void* self) { static_cast<PulseConnection*>(self)->Wake(); }
    void Wake() { pa_threaded_mainloop_signal(loop_, 0); }

    pa_context* Context() const { return context_; }

private:
    static void TimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* c = static_cast<PulseConnection*>(self);
        c->timedOut_ = true;
        c->Wake();
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool started_ = false;
    bool timedOut_ = false;
};

bool SampleFormat(int bits, pa_sample_format_t& format) {
    switch (bits) {
    case 8: format = PA_SAMPLE_U8; return true;
    case 16: format = PA_SAMPLE_S16LE; return true;
    case 24: format = PA_SAMPLE_S24LE; return true;
    case 32: format = PA_SAMPLE_S32LE; return true;
    default: return false;
    }
}

// Lock held: true when the server has a sink by that name.
bool SinkExists(PulseConnection& c, const std::string& name) {
    struct Found {
        PulseConnection* c;
        bool found = false;
    } found{&c};
    auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* f = static_cast<Found*>(data);
        if (eol == 0 && info) f->found = true;
        f->c->Wake();
    };
    c.Finish(pa_context_get_sink_info_by_name(c.Context(), name.c_str(), cb, &found));
    return found.found;
}

class PulseDriver : public WaveDriver {
public:
    explicit PulseDriver(std::string sink) : sink_(std::move(sink)) {}
    ~PulseDriver() override { Close(); }

    int Open(const WaveFormat& format) override {
        pa_sample_spec sampleFormat{};
        if (!SampleFormat(format.bitsPerSample, sampleFormat.format)) return WAVERR_BADFORMAT;
        sampleFormat.rate = static_cast<uint32_t>(format.sampleRate);
        sampleFormat.channels = static_cast<uint8_t>(format.channels);
        if (!pa_sample_spec_valid(&sampleFormat)) return WAVERR_BADFORMAT;
        align_ = static_cast<uint32_t>(format.BlockAlign());
        rate_ = sampleFormat.rate;
        if (!connection_.Connect()) return MMSYSERR_NODRIVER;

        PulseConnection::Lock lock(connection_);
        const char* sink = nullptr;
        if (!sink_.empty()) {
            if (SinkExists(connection_, sink_)) {
                sink = sink_.c_str();
            } else {
                std::fprintf(stderr, "versolune: the sound output %s is gone, playing on the default one\n", sink_.c_str());
            }
        }
        pa_channel_map map;
        if (!pa_channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_WAVEEX)) return WAVERR_BADFORMAT;
        pa_proplist* props = ProgramProperties();
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
        stream_ = pa_stream_new_with_proplist(connection_.Context(), "Versolune", &sampleFormat, &map, props);
        pa_proplist_free(props);
        if (!stream_) return WAVERR_BADFORMAT;
        pa_stream_set_state_callback(stream_, &PulseDriver::StreamChanged, this);
        pa_stream_set_write_callback(stream_, &PulseDriver::Writable, this);
        pa_stream_set_underflow_callback(stream_, &PulseDriver::RanDry, this);
        pa_context_set_state_callback(connection_.Context(), &PulseDriver::ContextChanged, this);

        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetUs, &sampleFormat));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kRequestUs, &sampleFormat));
        attr.fragsize = static_cast<uint32_t>(-1);
        // One Play may fill all the room a request opens, however the queue's buffers fall.
        chunkFrames_ = std::max<uint32_t>(1, attr.tlength / align_);
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                    PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream_, sink, &attr, flags, nullptr, nullptr) < 0) return Drop(WAVERR_BADFORMAT);
        auto settled = [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || pa_stream_get_state(stream_) == PA_STREAM_READY; };
        if (!connection_.WaitUntil(settled) || pa_stream_get_state(stream_) != PA_STREAM_READY) return Drop(WAVERR_BADFORMAT);
        return MMSYSERR_NOERROR;
    }

    uint32_t ChunkFrames() const override { return chunkFrames_; }

    uint32_t Play(const uint8_t* data, uint32_t frames) override {
        // Waits once for room, or for a resume still on its way to the server, outside the
        // main loop's lock; a pause, a resume, a failure or Interrupt ends the wait early.
        for (bool waited = false;; waited = true) {
            uint64_t seen = 0;
            {
                PulseConnection::Lock lock(connection_);
                if (!held_) {
                    if (failed_ || !stream_) return Swallow(frames);
                    if (open_) return Fill(data, frames);
                    size_t room = pa_stream_writable_size(stream_);
                    if (room == static_cast<size_t>(-1)) return Fail(frames);
                    if (room >= align_) return Begin(room) ? Fill(data, frames) : Fail(frames);
                }
                if (waited) return 0;
                std::lock_guard<std::mutex> wait(wakeMutex_);
                seen = wakeSeq_;
            }
            std::unique_lock<std::mutex> wait(wakeMutex_);
            wake_.wait_for(wait, std::chrono::milliseconds(kWaitMs), [&] { return wakeSeq_ != seen; });
        }
    }

    void Interrupt() override { WakePlay(); }

    void Idle() override {
        // Less than the prebuffer never starts by itself.
        PulseConnection::Lock lock(connection_);
        Commit();
        if (stream_ && !failed_ && !held_ && written_ > 0) {
            if (pa_operation* op = pa_stream_trigger(stream_, nullptr, nullptr)) pa_operation_unref(op);
        }
    }

    void Reset() override {
        PulseConnection::Lock lock(connection_);
        Cancel();
        if (stream_ && !failed_) connection_.Finish(pa_stream_flush(stream_, &PulseDriver::Done, this));
        written_ = 0;
        lastPosition_ = 0;
        dryAt_ = 0;
    }

    uint32_t Pause(bool hold) override {
        {
            PulseConnection::Lock lock(connection_);
            held_ = hold;
            Commit();  // the server keeps what it holds while corked
            if (stream_ && !failed_) connection_.Finish(pa_stream_cork(stream_, hold ? 1 : 0, &PulseDriver::Done, this));
        }
        WakePlay();
        return 0;  // the server keeps what it holds while corked
    }

    uint64_t Position() override {
        PulseConnection::Lock lock(connection_);
        uint64_t position = written_;
        if (stream_ && !failed_) {
            pa_usec_t latency = 0;
            int negative = 0;
            if (dryAt_ != 0) {
                // The server's buffer ran dry: what the device still held is heard by now or soon.
                pa_usec_t since = pa_rtclock_now() - dryAt_;
                uint64_t pending = (dryLatency_ > since ? dryLatency_ - since : 0) * rate_ / 1000000;
                position -= std::min(pending, written_);
            } else if (pa_stream_get_latency(stream_, &latency, &negative) < 0) {
                position = 0;  // no timing yet: nothing heard
            } else if (!negative) {
                uint64_t pending = latency * rate_ / 1000000;
                position -= std::min(pending, written_);
            }
        }
        position = std::max(position, std::min(lastPosition_, written_));
        lastPosition_ = position;
        return position;
    }

    void Close() override {
        {
            if (stream_) {
                PulseConnection::Lock lock(connection_);
                Cancel();
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_set_write_callback(stream_, nullptr, nullptr);
                pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
                pa_stream_disconnect(stream_);
                pa_stream_unref(stream_);
                stream_ = nullptr;
            }
        }
        connection_.Disconnect();
    }

private:
    // Lock held: opens a buffer of the server's shared memory (when it offers it) for the room
    // there is; the queue's buffers fill it and it goes to the server as one write once full.
    bool Begin(size_t room) {
        void* buffer = nullptr;
        size_t size = room / align_ * align_;
        if (pa_stream_begin_write(stream_, &buffer, &size) < 0 || !buffer) return false;
        open_ = static_cast<uint8_t*>(buffer);
        openBytes_ = std::min(size, room) / align_ * align_;
        filled_ = 0;
        if (openBytes_ == 0) Cancel();
        return true;
    }

    // Lock held: copies what fits into the open buffer (one copy, nothing allocated here) and
    // sends it once full. Returns the frames taken.
    uint32_t Fill(const uint8_t* data, uint32_t frames) {
        if (!open_) return 0;
        size_t bytes = std::min<size_t>(static_cast<size_t>(frames) * align_, openBytes_ - filled_);
        std::memcpy(open_ + filled_, data, bytes);
        filled_ += bytes;
        const auto took = static_cast<uint32_t>(bytes / align_);
        if (filled_ == openBytes_ && !Commit()) return Fail(frames - took) + took;
        return took;
    }

    // Lock held: sends what the open buffer holds; false when the server refused it.
    bool Commit() {
        if (!open_) return true;
        uint8_t* buffer = open_;
        const size_t bytes = filled_;
        open_ = nullptr;
        filled_ = openBytes_ = 0;
        if (bytes == 0) {
            pa_stream_cancel_write(stream_);
            return true;
        }
        written_ += bytes / align_;  // lost with the stream when refused, counted as played
        if (pa_stream_write(stream_, buffer, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return false;
        dryAt_ = 0;
        return true;
    }

    // Lock held: drops the open buffer unsent.
    void Cancel() {
        if (!open_) return;
        pa_stream_cancel_write(stream_);
        open_ = nullptr;
        filled_ = openBytes_ = 0;
    }

    // Lock held: a stream that failed keeps the queue moving as if it played.
    uint32_t Fail(uint32_t frames) {
        if (!failed_) {
            std::fprintf(stderr, "versolune: sound server failed (%s), playing silently\n",
                         pa_strerror(pa_context_errno(connection_.Context())));
            failed_ = true;
        }
        return Swallow(frames);
    }

    uint32_t Swallow(uint32_t frames) {
        written_ += frames;
        return frames;
    }

    int Drop(int rc) {
        pa_stream_unref(stream_);
        stream_ = nullptr;
        return rc;
    }

    void WakePlay() {
        {
            std::lock_guard<std::mutex> lock(wakeMutex_);
            ++wakeSeq_;
        }
        wake_.notify_all();
    }

    // Main-loop thread callbacks.
    static void Writable(pa_stream*, size_t, void* self) {
        auto* d = static_cast<PulseDriver*>(self);
        d->WakePlay();
        d->connection_.Wake();
    }
    static void RanDry(pa_stream* s, void* self) {
        auto* d = static_cast<PulseDriver*>(self);
        const pa_timing_info* timing = pa_stream_get_timing_info(s);
        d->dryLatency_ = timing ? timing->sink_usec : 0;
        d->dryAt_ = pa_rtclock_now();
    }
    static void StreamChanged(pa_stream* s, void* self) {
        auto* d = static_cast<PulseDriver*>(self);
        if (d->stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(s))) d->failed_ = true;
        d->WakePlay();
        d->connection_.Wake();
    }
    static void ContextChanged(pa_context* c, void* self) {
        auto* d = static_cast<PulseDriver*>(self);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) d->failed_ = true;
        d->WakePlay();
        d->connection_.Wake();
    }
    static void Done(pa_stream*, int, void* self) { static_cast<PulseDriver*>(self)->connection_.Wake(); }

    const std::string sink_;
    PulseConnection connection_;
    pa_stream* stream_ = nullptr;
    uint32_t align_ = 4;
    uint32_t rate_ = 44100;
    uint32_t chunkFrames_ = 1024;
    // Guarded by the main loop's lock.
    uint8_t* open_ = nullptr;  // the server's buffer being filled, not sent yet
    size_t openBytes_ = 0;     // its size
    size_t filled_ = 0;        // bytes of it filled
    bool held_ = false;
    bool failed_ = false;
    uint64_t written_ = 0;       // frames sent to the server since the last reset
    uint64_t lastPosition_ = 0;  // the position never goes back between resets
    pa_usec_t dryAt_ = 0;        // when the server's buffer ran dry (0: it did not since the last write)
    pa_usec_t dryLatency_ = 0;   // the device's own delay then
    // Wakes a Play that waits for room.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    uint64_t wakeSeq_ = 0;
};

}  // namespace

std::unique_ptr<WaveDriver> CreatePulseDriver(const std::string& sink) { return std::make_unique<PulseDriver>(sink); }

void SetSoundServerAnswerTimeout(std::chrono::milliseconds timeout) { g_answerTimeoutMs.store(timeout.count()); }

std::chrono::milliseconds SoundServerAnswerTimeout() { return std::chrono::milliseconds(g_answerTimeoutMs.load()); }

bool SoundServerAnswers() {
    PulseConnection c;
    return c.Connect();
}

std::vector<AudioDevice> SoundServerSinks() {
    std::vector<AudioDevice> sinks;
    PulseConnection c;
    if (!c.Connect()) return sinks;
    PulseConnection::Lock lock(c);
    struct List {
        PulseConnection* c;
        std::vector<AudioDevice>* sinks;
    } list{&c, &sinks};
    auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* l = static_cast<List*>(data);
        if (eol == 0 && info) l->sinks->push_back({info->name, info->description ? info->description : info->name});
        l->c->Wake();
    };
    c.Finish(pa_context_get_sink_info_list(c.Context(), cb, &list));
    return sinks;
}

}  // namespace vl
