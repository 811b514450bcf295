// The sound-server backend against a PulseAudio server of the test's own, its null sink's
// monitor recorded with parec.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_devices.h"
#include "platform/wave_out.h"
#include "support/pulse_server.h"
#include "support/test_support.h"

namespace vl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRate = 44100;
constexpr auto kDefaultAnswerTimeout = 2000ms;

struct Returned {
    std::mutex mutex;
    std::condition_variable cond;
    size_t count = 0;
    static void Callback(WaveOut*, unsigned message, uintptr_t instance, WaveHeader*) {
        auto* self = reinterpret_cast<Returned*>(instance);
        if (message != WOM_DONE) return;
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->count;
        self->cond.notify_all();
    }
    bool WaitFor(size_t n, std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, timeout, [&] { return count >= n; });
    }
};

// 16-bit stereo frames that are never silent, so the recording without its silence must be
// exactly what was played; blocks of different seeds share no frame.
std::string Frames(uint32_t seed, uint32_t count) {
    std::string bytes(count * 4, '\0');
    for (uint32_t i = 0; i < count; ++i) {
        int16_t frame[2] = {static_cast<int16_t>(i % 32000 + 1),
                            static_cast<int16_t>(-static_cast<int>((i * 7 + seed * 4099) % 32000) - 1)};
        std::memcpy(&bytes[i * 4], frame, 4);
    }
    return bytes;
}

// Headers of `chunks` equal parts over bytes.
struct Queue {
    std::string bytes;
    std::vector<WaveHeader> headers;
    Queue(std::string data, size_t chunks) : bytes(std::move(data)), headers(chunks) {
        size_t each = bytes.size() / chunks / 4 * 4;
        for (size_t i = 0; i < chunks; ++i) {
            headers[i] = WaveHeader{};
            headers[i].lpData = reinterpret_cast<uint8_t*>(&bytes[i * each]);
            headers[i].dwBufferLength = static_cast<uint32_t>(i + 1 == chunks ? bytes.size() - i * each : each);
        }
    }
};

class PulseOutput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed: the sound-server tests need it";
        server_ = std::make_unique<test::PulseServer>();
        ASSERT_TRUE(server_->Running()) << server_->Error();
        SetAudioBackend("pulse");
    }
    void TearDown() override {
        SetAudioBackend("");
        SetSoundServerAnswerTimeout(kDefaultAnswerTimeout);
    }

    std::unique_ptr<WaveOut> Open(Returned& returned) {
        std::unique_ptr<WaveOut> device;
        EXPECT_EQ(WaveOut::Open(device, WaveFormat{}, &Returned::Callback, reinterpret_cast<uintptr_t>(&returned)),
                  MMSYSERR_NOERROR);
        return device;
    }

    // Records the sink's monitor, then opens the device.
    void RecordAndOpen() {
        recording_ = std::make_unique<test::MonitorRecording>(*server_);
        ASSERT_TRUE(recording_->Started());
        device_ = Open(returned_);
        ASSERT_TRUE(device_);
    }

    std::unique_ptr<test::PulseServer> server_;
    std::unique_ptr<test::MonitorRecording> recording_;
    Returned returned_;
    std::unique_ptr<WaveOut> device_;
};

bool WaitPosition(WaveOut& device, uint64_t frames) {
    return test::WaitUntil([&] { return device.GetPosition() >= frames; }, 5000) && device.GetPosition() == frames;
}

TEST_F(PulseOutput, WhatIsPlayedArrivesBitExactInOrderAcrossAPause) {
    ASSERT_NO_FATAL_FAILURE(RecordAndOpen());
    Queue queue(Frames(0, kRate * 6 / 10), 12);
    for (auto& h : queue.headers) ASSERT_EQ(device_->Write(&h), MMSYSERR_NOERROR);

    ASSERT_TRUE(test::WaitUntil([&] { return device_->GetPosition() > kRate / 5; }, 5000));
    ASSERT_EQ(device_->Pause(), MMSYSERR_NOERROR);
    uint64_t held = device_->GetPosition();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(device_->GetPosition(), held) << "the position holds while paused";
    size_t heardWhilePaused = test::WithoutSilence(recording_->Bytes()).size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(test::WithoutSilence(recording_->Bytes()).size(), heardWhilePaused) << "nothing plays while paused";
    ASSERT_EQ(device_->Restart(), MMSYSERR_NOERROR);

    ASSERT_TRUE(returned_.WaitFor(queue.headers.size()));
    EXPECT_TRUE(WaitPosition(*device_, queue.bytes.size() / 4));
    std::this_thread::sleep_for(100ms);  // the monitor's own delay
    EXPECT_EQ(device_->Close(), MMSYSERR_NOERROR);
    recording_->Stop();
    std::string heard = test::WithoutSilence(recording_->Bytes());
    ASSERT_EQ(heard.size(), queue.bytes.size());
    EXPECT_TRUE(heard == queue.bytes) << "the samples arrive untouched and in order";
}

// A 24-bit 96 kHz stream reaches a sink of that format untouched.
TEST_F(PulseOutput, TwentyFourBitSamplesArriveBitExact) {
    server_->Pactl("load-module module-null-sink sink_name=hires rate=96000 format=s24le channels=2 norewinds=1");
    recording_ = std::make_unique<test::MonitorRecording>(*server_, "hires", "s24le", 96000);
    ASSERT_TRUE(recording_->Started());
    // Frames never silent, every byte of each sample in use.
    const uint32_t frames = 96000 / 2;
    std::string bytes(frames * 6, '\0');
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t left = static_cast<int32_t>((i * 2654435761u) % 8000000u) + 1;
        const int32_t right = -static_cast<int32_t>((i * 40503u + 7u) % 8000000u) - 1;
        for (int k = 0; k < 3; ++k) {
            bytes[i * 6 + k] = static_cast<char>(left >> (8 * k));
            bytes[i * 6 + 3 + k] = static_cast<char>(right >> (8 * k));
        }
    }
    SetAudioBackend("pulse:hires");
    std::unique_ptr<WaveOut> device;
    ASSERT_EQ(WaveOut::Open(device, WaveFormat{2, 96000, 24}, &Returned::Callback, reinterpret_cast<uintptr_t>(&returned_)),
              MMSYSERR_NOERROR);
    WaveHeader header{};
    header.lpData = reinterpret_cast<uint8_t*>(bytes.data());
    header.dwBufferLength = static_cast<uint32_t>(bytes.size());
    ASSERT_EQ(device->Write(&header), MMSYSERR_NOERROR);
    ASSERT_TRUE(returned_.WaitFor(1));
    EXPECT_TRUE(WaitPosition(*device, frames));
    std::this_thread::sleep_for(100ms);  // the monitor's own delay
    EXPECT_EQ(device->Close(), MMSYSERR_NOERROR);
    recording_->Stop();
    const std::string heard = test::WithoutSilence(recording_->Bytes(), 6);
    ASSERT_EQ(heard.size(), bytes.size());
    EXPECT_TRUE(heard == bytes) << "the 24-bit samples arrive untouched and in order";
}

// A seek resets the device: what was unplayed is dropped, the position starts again at 0 and
// what follows plays at once; a stop (Close) drops the rest.
TEST_F(PulseOutput, ResetAndCloseDropWhatIsUnplayed) {
    ASSERT_NO_FATAL_FAILURE(RecordAndOpen());
    Queue first(Frames(0, kRate), 10);
    for (auto& h : first.headers) device_->Write(&h);
    ASSERT_TRUE(test::WaitUntil([&] { return device_->GetPosition() > kRate / 5; }, 5000));
    ASSERT_EQ(device_->Reset(), MMSYSERR_NOERROR);
    EXPECT_EQ(returned_.count, first.headers.size()) << "every header is back when Reset returns";
    EXPECT_LT(device_->GetPosition(), 100u);

    Queue second(Frames(1, kRate / 4), 5);
    for (auto& h : second.headers) device_->Write(&h);
    ASSERT_TRUE(returned_.WaitFor(first.headers.size() + second.headers.size()));
    EXPECT_TRUE(WaitPosition(*device_, second.bytes.size() / 4));
    std::this_thread::sleep_for(100ms);

    Queue third(Frames(2, kRate), 4);
    for (auto& h : third.headers) device_->Write(&h);
    ASSERT_TRUE(test::WaitUntil([&] { return device_->GetPosition() > second.bytes.size() / 4 + kRate / 10; }, 5000));
    EXPECT_EQ(device_->Close(), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(200ms);
    recording_->Stop();

    std::string heard = test::WithoutSilence(recording_->Bytes());
    size_t firstHeard = heard.find(second.bytes.substr(0, 4));
    ASSERT_NE(firstHeard, std::string::npos);
    EXPECT_GE(firstHeard, kRate / 5 * 4u);
    EXPECT_LT(firstHeard, first.bytes.size()) << "the reset dropped the rest of the first block";
    EXPECT_EQ(heard.compare(0, firstHeard, first.bytes, 0, firstHeard), 0);
    EXPECT_EQ(heard.compare(firstHeard, second.bytes.size(), second.bytes), 0);
    std::string afterStop = heard.substr(firstHeard + second.bytes.size());
    EXPECT_GT(afterStop.size(), kRate / 10 * 4u);
    EXPECT_LT(afterStop.size(), third.bytes.size()) << "the stop dropped the rest";
    EXPECT_EQ(third.bytes.compare(0, afterStop.size(), afterStop), 0);
}

// The position counts what is heard, not what the server was given: markers in silence are
// found in the monitor's recording as it arrives, and the position read then is compared with
// where the marker was in the stream. Late wake-ups only make the position look later, so the
// earliest of several markers counts.
TEST_F(PulseOutput, PositionFollowsWhatIsHeard) {
    ASSERT_NO_FATAL_FAILURE(RecordAndOpen());
    constexpr uint32_t kGap = kRate / 5, kMarks = 6, kMarkFrames = 64;
    std::string stream(static_cast<size_t>(kGap) * (kMarks + 1) * 4, '\0');
    for (uint32_t m = 1; m <= kMarks; ++m) stream.replace(m * kGap * 4, kMarkFrames * 4, Frames(m, kMarkFrames));
    Queue queue(stream, 14);
    size_t recordedBefore = recording_->Bytes().size();
    for (auto& h : queue.headers) device_->Write(&h);

    std::vector<double> offsetsMs;
    size_t scanned = recordedBefore;
    auto deadline = Clock::now() + 5s;
    while (offsetsMs.size() < kMarks && Clock::now() < deadline) {
        uint64_t position = device_->GetPosition();
        std::string bytes = recording_->Bytes();
        for (size_t at = scanned / 4 * 4; at + 4 <= bytes.size(); at += 4) {
            if (bytes.compare(at, 4, std::string(4, '\0')) == 0) continue;
            uint32_t mark = static_cast<uint32_t>(offsetsMs.size() + 1);
            offsetsMs.push_back((static_cast<double>(position) - mark * kGap) * 1000.0 / kRate);
            at += kMarkFrames * 4 - 4;  // past this marker
            scanned = at + 4;
        }
        scanned = std::max(scanned, bytes.size() / 4 * 4);
        std::this_thread::sleep_for(1ms);
    }
    device_->Close();
    ASSERT_EQ(offsetsMs.size(), kMarks);
    double earliest = *std::min_element(offsetsMs.begin(), offsetsMs.end());
    // The server holds about 100 ms: counting what it was given would put the position that
    // far ahead of what is heard.
    EXPECT_GT(earliest, -25.0);
    EXPECT_LT(earliest, 45.0);
}

// Through the server's own ALSA plug-in the sound plays to its end: the plug-in answers a
// delay even after the last frame was heard, which once held the position short for ever.
TEST_F(PulseOutput, ThroughTheServersAlsaPlugInPlaysToTheEnd) {
    SetAudioBackend("alsa:pulse");
    Returned returned;
    auto device = Open(returned);
    ASSERT_TRUE(device);
    constexpr uint32_t kFrames = kRate / 2;
    Queue queue(Frames(1, kFrames), 3);
    for (auto& h : queue.headers) device->Write(&h);
    EXPECT_TRUE(WaitPosition(*device, kFrames)) << device->GetPosition();
    device->Close();
}

// A server that stops answering holds no caller for longer than the answer time-out: the
// window's thread pauses, seeks and opens through these calls.
TEST_F(PulseOutput, AServerThatStopsAnsweringHoldsNoCallerLong) {
    constexpr auto kTimeout = 300ms;
    SetSoundServerAnswerTimeout(kTimeout);
    Returned returned;
    auto device = Open(returned);
    ASSERT_TRUE(device);
    Queue queue(Frames(0, kRate), 4);
    for (auto& h : queue.headers) device->Write(&h);
    ASSERT_TRUE(test::WaitUntil([&] { return device->GetPosition() > 0; }, 5000));
    server_->Freeze(true);
    auto start = Clock::now();
    device->Pause();
    device->Reset();
    std::unique_ptr<WaveOut> another;
    EXPECT_NE(WaveOut::Open(another, WaveFormat{}, nullptr, 0), MMSYSERR_NOERROR);
    // Three calls, each given up after the time-out, with room for a loaded machine.
    EXPECT_LT(Clock::now() - start, 3 * kTimeout + 1500ms);
    server_->Freeze(false);
    EXPECT_EQ(device->Close(), MMSYSERR_NOERROR);
}

// Unless told otherwise, a server that does not answer is given two seconds, no less.
TEST_F(PulseOutput, AServerIsGivenTwoSecondsToAnswerByDefault) {
    EXPECT_EQ(SoundServerAnswerTimeout(), kDefaultAnswerTimeout);
    server_->Freeze(true);
    auto start = Clock::now();
    std::unique_ptr<WaveOut> device;
    EXPECT_NE(WaveOut::Open(device, WaveFormat{}, nullptr, 0), MMSYSERR_NOERROR);
    auto waited = Clock::now() - start;
    server_->Freeze(false);
    EXPECT_GE(waited, kDefaultAnswerTimeout);
    EXPECT_LT(waited, kDefaultAnswerTimeout + 2500ms);
}

// The sink a line of `pactl list short` output names in its given column, looked up by index.
std::string SinkOfOurStream(const test::PulseServer& server) {
    auto column = [](const std::string& line, int n) {
        size_t from = 0;
        for (int i = 0; i < n && from != std::string::npos; ++i) from = line.find('\t', from) + 1;
        return from == 0 ? std::string() : line.substr(from, line.find_first_of("\t\n", from) - from);
    };
    std::string index = column(server.Pactl("list short sink-inputs"), 1);
    std::string sinks = "\n" + server.Pactl("list short sinks");
    size_t line = sinks.find("\n" + index + "\t");
    return index.empty() || line == std::string::npos ? std::string() : column(sinks.substr(line + 1), 1);
}

// The stream carries the program's name, icon and role; without a sink of its own it follows
// the server's default device, a chosen sink keeps it, and a chosen sink that is gone falls
// back to the default.
TEST_F(PulseOutput, NamedInTheMixerFollowsTheDefaultAndFallsBack) {
    ASSERT_FALSE(server_->Pactl("load-module module-null-sink sink_name=other rate=44100 format=s16le channels=2 norewinds=1").empty());
    std::vector<AudioDevice> sinks = SoundServerSinks();
    ASSERT_EQ(sinks.size(), 2u);
    EXPECT_EQ(sinks[0].name, "out");
    EXPECT_EQ(sinks[1].name, "other");

    struct Row {
        std::string backend, defaultBefore, sinkBefore, defaultAfter, sinkAfter;
    } rows[] = {{"pulse", "out", "out", "other", "other"},
                {"pulse:other", "out", "other", "other", "other"},
                {"pulse:gone", "out", "out", "other", "other"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.backend);
        server_->Pactl("set-default-sink " + row.defaultBefore);
        SetAudioBackend(row.backend);
        Returned returned;
        auto device = Open(returned);
        ASSERT_TRUE(device);
        Queue queue(Frames(0, kRate * 2), 4);
        for (auto& h : queue.headers) device->Write(&h);
        EXPECT_EQ(SinkOfOurStream(*server_), row.sinkBefore);
        std::string inputs = server_->Pactl("list sink-inputs");
        for (const char* property : {"application.name = \"Versolune\"", "application.icon_name = \"versolune\"",
                                     "media.role = \"music\"", "media.name = \"Versolune\""})
            EXPECT_NE(inputs.find(property), std::string::npos) << property << " in\n" << inputs;
        server_->Pactl("set-default-sink " + row.defaultAfter);
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(test::WaitUntil([&] { return SinkOfOurStream(*server_) == row.sinkAfter; }, 3000))
            << SinkOfOurStream(*server_);
        device->Close();
    }
}

}  // namespace
}  // namespace vl
