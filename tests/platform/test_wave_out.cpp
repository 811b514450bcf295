/*
 * Runs the WaveOut device through the same queue tests on each backend family, then checks the
 * paced null device against the clock, the files the WAV backend writes, and how backend names and
 * the preferred output open or refuse a device. A Recorder gathers WOM_DONE callbacks under its
 * own lock, Buffers supplies headers over one patterned block, and OpenDevice joins them by
 * passing the recorder's address as the callback instance. The backend is chosen through
 * process-wide calls such as SetAudioBackend, so the tests set it back to the empty name when they
 * finish. The parameterised fixture skips a backend that reports no device rather than failing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wave_out.h"
#include "support/test_support.h"

namespace vl {
namespace {

using namespace std::chrono_literals;

// Collects the completion callbacks of one device.
struct Recorder {
    // Guards done and threads, which the driver's thread fills while the test thread reads them.
    std::mutex mutex;
    std::condition_variable cond;
    // Headers in the order their completions arrived, compared by the tests with the order of
    // Write.
    std::vector<WaveHeader*> done;
    // The thread each completion ran on, kept parallel to done, so a test can tell it was not the
    // caller's thread.
    std::vector<std::thread::id> threads;

    // The instance value is the Recorder's address as OpenDevice passes it; messages other than
    // WOM_DONE are ignored.
    static void Callback(WaveOut*, unsigned message, uintptr_t instance, WaveHeader* header) {
        auto* self = reinterpret_cast<Recorder*>(instance);
        if (message != WOM_DONE) return;
        std::lock_guard<std::mutex> lock(self->mutex);
        self->done.push_back(header);
        self->threads.push_back(std::this_thread::get_id());
        self->cond.notify_all();
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return done.size();
    }
    // Returns false when fewer than n completions came within the timeout, so a stalled backend
    // fails the test instead of hanging it.
    bool WaitFor(size_t n, std::chrono::milliseconds timeout = 2000ms) {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, timeout, [&] { return done.size() >= n; });
    }
};

// Headers over one block of 16-bit stereo samples.
struct Buffers {
    std::vector<uint8_t> data;
    std::vector<WaveHeader> headers;
    Buffers(size_t count, uint32_t bytesEach) : data(count * bytesEach), headers(count) {
        // A fixed pattern, so a written file can be compared byte for byte with what was played.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
        for (size_t i = 0; i < count; ++i) {
            // Starts each header with clear flags; the tests later read WHDR_DONE and WHDR_INQUEUE
            // from dwFlags.
            headers[i] = WaveHeader{};
            headers[i].lpData = data.data() + i * bytesEach;
            headers[i].dwBufferLength = bytesEach;
        }
    }
};

// A failed Open is recorded as a test failure, and callers check the returned pointer before using
// it.
std::unique_ptr<WaveOut> OpenDevice(Recorder& rec, WaveFormat format = WaveFormat{}) {
    std::unique_ptr<WaveOut> device;
    EXPECT_EQ(WaveOut::Open(device, format, &Recorder::Callback, reinterpret_cast<uintptr_t>(&rec)),
              MMSYSERR_NOERROR);
    return device;
}

// Polls for at most about a second, 200 waits of 5 ms, and requires the exact frame count, so a
// position that runs past it also fails.
bool WaitPosition(WaveOut& device, uint64_t frames) {
    for (int i = 0; i < 200 && device.GetPosition() < frames; ++i) std::this_thread::sleep_for(5ms);
    return device.GetPosition() == frames;
}

// Every backend family runs the same queue semantics; alsa:null drives the ALSA code without
// a sound card.
class WaveOutBackends : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string backend = GetParam();
        // The wav-fast backend needs a file path, so it gets one in the test's temporary
        // directory.
        if (backend == "wav-fast") backend = "wav-fast:" + test::TempDir() + "/out.wav";
        SetAudioBackend(backend);
        if (WaveOut::GetNumDevs() == 0) GTEST_SKIP() << backend << " cannot run here";
    }
    void TearDown() override { SetAudioBackend(""); }
};

TEST_P(WaveOutBackends, HeadersComeBackInOrderOnTheDriverThread) {
    Recorder rec;
    auto device = OpenDevice(rec);
    ASSERT_TRUE(device);
    // 16-bit stereo is 4 bytes a frame, so each header holds 441 frames and the six together make
    // the 2646 frames waited for below.
    Buffers bufs(6, 441 * 4);
    for (auto& h : bufs.headers) ASSERT_EQ(device->Write(&h), MMSYSERR_NOERROR);
    ASSERT_TRUE(rec.WaitFor(6));
    for (size_t i = 0; i < 6; ++i) {
        // Completions must come in write order, on a thread other than the test's, and leave each
        // header done and no longer queued.
        EXPECT_EQ(rec.done[i], &bufs.headers[i]);
        EXPECT_NE(rec.threads[i], std::this_thread::get_id());
        EXPECT_EQ(bufs.headers[i].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    }
    EXPECT_TRUE(WaitPosition(*device, 6 * 441));
    EXPECT_EQ(device->Close(), MMSYSERR_NOERROR);
}

TEST_P(WaveOutBackends, ResetReturnsEverythingQueuedAndKeepsThePause) {
    Recorder rec;
    auto device = OpenDevice(rec);
    ASSERT_TRUE(device);
    Buffers bufs(5, 441 * 4);
    // Paused before any write, so nothing may play or complete until Reset or Restart.
    ASSERT_EQ(device->Pause(), MMSYSERR_NOERROR);
    for (int i = 0; i < 4; ++i) device->Write(&bufs.headers[i]);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_EQ(device->GetPosition(), 0u);

    ASSERT_EQ(device->Reset(), MMSYSERR_NOERROR);
    // Reset hands back all four queued headers through the callback, in write order, before it
    // returns, and the position stays at zero.
    ASSERT_EQ(rec.Count(), 4u);  // all callbacks ran before Reset returned
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rec.done[i], &bufs.headers[i]);
    EXPECT_EQ(device->GetPosition(), 0u);

    // Written after Reset, this header must still wait, because Reset does not undo the earlier
    // Pause.
    device->Write(&bufs.headers[4]);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(rec.Count(), 4u) << "a reset device stays paused";
    device->Restart();
    ASSERT_TRUE(rec.WaitFor(5));
    // Only the one 441-frame header played after Reset counts toward the position.
    EXPECT_TRUE(WaitPosition(*device, 441));
}

TEST_P(WaveOutBackends, CloseReturnsQueuedHeadersAndNothingComesLater) {
    Recorder rec;
    auto device = OpenDevice(rec);
    ASSERT_TRUE(device);
    Buffers bufs(3, 441 * 4);
    device->Pause();
    for (auto& h : bufs.headers) device->Write(&h);
    // Close returns all three paused headers through the callback before it returns.
    ASSERT_EQ(device->Close(), MMSYSERR_NOERROR);
    EXPECT_EQ(rec.Count(), 3u);
    WaveHeader late{};
    late.lpData = bufs.data.data();
    late.dwBufferLength = 4;
    // The object still exists after Close but refuses writes as an invalid handle.
    EXPECT_EQ(device->Write(&late), MMSYSERR_INVALHANDLE);
    // Destroying the device and waiting shows no callback arrives after Close has returned.
    device.reset();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(rec.Count(), 3u);
}

// A callback may still be running (here: held up on the caller's side) when another thread
// resets; Reset waits for it and returns the rest without deadlocking.
TEST_P(WaveOutBackends, ResetWhileACallbackIsRunning) {
    // Each callback first flags that it started and then blocks on lockB before recording, so the
    // holder thread can keep it stuck inside the driver's thread.
    struct Gate {
        Recorder rec;
        std::mutex lockB;
        std::atomic<bool> entered{false};
        static void Callback(WaveOut* d, unsigned m, uintptr_t instance, WaveHeader* h) {
            auto* self = reinterpret_cast<Gate*>(instance);
            self->entered = true;
            std::lock_guard<std::mutex> lock(self->lockB);
            Recorder::Callback(d, m, reinterpret_cast<uintptr_t>(&self->rec), h);
        }
    } gate;
    std::unique_ptr<WaveOut> device;
    ASSERT_EQ(WaveOut::Open(device, WaveFormat{}, &Gate::Callback, reinterpret_cast<uintptr_t>(&gate)),
              MMSYSERR_NOERROR);
    Buffers bufs(4, 441 * 4);
    std::atomic<bool> holding{false};
    // Keeps lockB until the first callback has started and 30 ms longer, so Reset runs while that
    // callback is blocked.
    std::thread holder([&] {  // another thread holds the callback's lock for a while
        std::lock_guard<std::mutex> lock(gate.lockB);
        holding = true;
        test::WaitUntil([&] { return gate.entered.load(); });
        std::this_thread::sleep_for(30ms);
    });
    // The lock must be held before any write, or the first callback could pass through without
    // blocking.
    EXPECT_TRUE(test::WaitUntil([&] { return holding.load(); }));
    for (auto& h : bufs.headers) device->Write(&h);
    EXPECT_TRUE(test::WaitUntil([&] { return gate.entered.load(); }));
    // Reset has to wait for the blocked callback and still return the other three headers; the
    // count afterwards shows all four came back, the first header first.
    EXPECT_EQ(device->Reset(), MMSYSERR_NOERROR);
    holder.join();
    EXPECT_EQ(gate.rec.Count(), 4u);
    EXPECT_EQ(gate.rec.done.front(), &bufs.headers[0]);
}

// Test names allow only letters, digits and underscores, so the dash and colon in backend names
// become underscores.
INSTANTIATE_TEST_SUITE_P(Backends, WaveOutBackends, ::testing::Values("null-fast", "wav-fast", "alsa:null"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The paced device follows the clock: a 100 ms header plays for about 100 ms, and the
// position stands still while paused.
TEST(WaveOutNull, PlaysInRealTimeAndHoldsWhilePaused) {
    // The plain null backend paces output by the clock, unlike the fast variants in the suite
    // above.
    SetAudioBackend("null");
    Recorder rec;
    auto device = OpenDevice(rec);
    ASSERT_TRUE(device);
    // Half a second, so a slow wake from the first sleep still pauses mid-block.
    Buffers bufs(1, 22050 * 4);
    auto start = std::chrono::steady_clock::now();
    device->Write(&bufs.headers[0]);
    std::this_thread::sleep_for(40ms);
    device->Pause();
    // Paused after about 40 ms, the position must lie strictly inside the block: some frames
    // played, not all 22050.
    uint64_t held = device->GetPosition();
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, 22050u);
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(device->GetPosition(), held);
    EXPECT_EQ(rec.Count(), 0u);
    device->Restart();
    ASSERT_TRUE(rec.WaitFor(1));
    // Half a second of play plus the 40 ms held paused is about 540 ms, so finishing before 530 ms
    // would mean the pause had not stopped the clock.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 530ms);
    EXPECT_EQ(device->GetPosition(), 22050u);
    SetAudioBackend("");
}

// Fields of a canonical 44-byte WAV header, left zero when ReadWav refuses the file.
struct WavFile {
    uint16_t tag = 0, channels = 0, bits = 0, align = 0;
    uint32_t rate = 0, riffSize = 0;
    std::string data;
    size_t fileSize = 0;
};

WavFile ReadWav(const std::string& path) {
    std::string bytes = test::ReadFile(path);
    WavFile w;
    w.fileSize = bytes.size();
    // Only the fixed layout is read: the RIFF tag at 0, WAVE and the fmt chunk at 8, the data tag
    // at 36, and samples from 44 on.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 8, "WAVEfmt ") ||
        bytes.compare(36, 4, "data"))
        return w;
    // WAV fields are little-endian, so bytes are assembled low byte first.
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    w.riffSize = u32(4);
    w.tag = u16(20);
    w.channels = u16(22);
    w.rate = u32(24);
    w.align = u16(32);
    w.bits = u16(34);
    // Takes the data chunk's stated length; substr stops at the end of the file if that length
    // claims more.
    w.data = bytes.substr(44, u32(40));
    return w;
}

// Plays the bytes through a wav-fast device and closes it.
void PlayToWav(const std::string& path, const WaveFormat& format, const std::vector<uint8_t>& bytes) {
    SetAudioBackend("wav-fast:" + path);
    Recorder rec;
    auto device = OpenDevice(rec, format);
    ASSERT_TRUE(device);
    WaveHeader h{};
    // Plays a copy and compares it afterwards, so the test sees whether the device changed the
    // buffer it was given.
    std::vector<uint8_t> copy = bytes;
    h.lpData = copy.data();
    h.dwBufferLength = static_cast<uint32_t>(copy.size());
    device->Write(&h);
    // Waits for the completion before Close, so every byte has been handed to the writer.
    ASSERT_TRUE(rec.WaitFor(1));
    device->Close();
    EXPECT_EQ(copy, bytes) << "the caller's buffer is never changed";
    SetAudioBackend("");
}

TEST(WaveOutWav, FormatsRoundTripIntoAValidWaveFile) {
    struct Row {
        WaveFormat format;
        size_t bytes;
    } rows[] = {{{1, 8000, 8}, 801}, {{2, 48000, 24}, 6 * 500}, {{6, 44100, 16}, 12 * 100}, {{1, 22050, 32}, 400}};
    for (const Row& row : rows) {
        std::string path = test::TempDir() + "/fmt.wav";
        std::vector<uint8_t> bytes(row.bytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 5);
        PlayToWav(path, row.format, bytes);
        WavFile w = ReadWav(path);
        SCOPED_TRACE(row.format.bitsPerSample);
        EXPECT_EQ(w.tag, 1);
        EXPECT_EQ(w.channels, row.format.channels);
        EXPECT_EQ(w.rate, static_cast<uint32_t>(row.format.sampleRate));
        EXPECT_EQ(w.bits, row.format.bitsPerSample);
        EXPECT_EQ(w.align, row.format.BlockAlign());
        // The RIFF size counts everything after its own 8-byte header, so a size field not updated
        // after writing fails here.
        EXPECT_EQ(w.riffSize + 8, w.fileSize);
        EXPECT_EQ(w.data, std::string(bytes.begin(), bytes.end()));
        // An external tool reads back channel count and rate, showing the file is readable by
        // something besides ReadWav.
        std::string info = test::CaptureCommand("sox --i -c '" + path + "' 2>&1 && sox --i -r '" + path + "' 2>&1");
        EXPECT_EQ(info, std::to_string(row.format.channels) + "\n" + std::to_string(row.format.sampleRate) + "\n");
    }
}

TEST(WaveOutWav, VolumeScalesWhatIsWrittenPerChannel) {
    std::string path = test::TempDir() + "/vol.wav";
    const int16_t in[] = {1000, 1000, -1000, -1000, 32767, 32767, -32768, -32768, -1, -1};
    // The expected halves round toward negative infinity: 32767 becomes 16383, -32768 becomes
    // -16384 and -1 stays -1.
    const int16_t out[] = {500, 1000, -500, -1000, 16383, 32767, -16384, -32768, -1, -1};
    std::vector<uint8_t> bytes(sizeof in);
    std::memcpy(bytes.data(), in, sizeof in);
    SetWaveVolume(0xFFFF8000u);  // left halved, right untouched
    PlayToWav(path, WaveFormat{}, bytes);
    // The volume is process-wide, so it goes back to full before anything else plays.
    SetWaveVolume(0xFFFFFFFFu);
    WavFile w = ReadWav(path);
    ASSERT_EQ(w.data.size(), sizeof out);
    EXPECT_EQ(std::memcmp(w.data.data(), out, sizeof out), 0);
}

// Tracks of one format follow each other in one file; another format goes to a numbered file of
// its own, and what was written is never written over.
TEST(WaveOutWav, EachFormatKeepsItsOwnFileAndNothingIsWrittenOver) {
    const std::string dir = test::TempDir();
    const std::string path = dir + "/out.wav";
    struct Step {
        WaveFormat format;
        char fill;
        size_t bytes;
    } steps[] = {{{1, 8000, 8}, '\x11', 401}, {{1, 8000, 8}, '\x22', 300}, {{2, 8000, 16}, '\x33', 8},
                 {{1, 11025, 8}, '\x44', 10}, {{1, 8000, 8}, '\x55', 6}, {{2, 8000, 16}, '\x66', 4}};
    // Each step opens, plays and closes its own device on the same path, so the files below follow
    // from the order of formats.
    for (const Step& step : steps) PlayToWav(path, step.format, std::vector<uint8_t>(step.bytes, uint8_t(step.fill)));
    // The first format keeps out.wav, the next new formats get -2 and -3 in order of first use,
    // and a format that comes back is appended to its own file.
    struct Expect {
        std::string file;
        uint32_t rate;
        uint16_t channels;
        std::string data;
    } expects[] = {{"out.wav", 8000, 1, std::string(401, '\x11') + std::string(300, '\x22') + std::string(6, '\x55')},
                   {"out-2.wav", 8000, 2, std::string(8, '\x33') + std::string(4, '\x66')},
                   {"out-3.wav", 11025, 1, std::string(10, '\x44')}};
    for (const Expect& e : expects) {
        const WavFile w = ReadWav(dir + "/" + e.file);
        EXPECT_EQ(w.rate, e.rate) << e.file;
        EXPECT_EQ(w.channels, e.channels) << e.file;
        EXPECT_EQ(w.data, e.data) << e.file;
        EXPECT_EQ(w.riffSize + 8, w.fileSize) << e.file;
    }
}

TEST(WaveOutSelection, ImpossibleBackendsHaveNoDevice) {
    std::string dir = test::TempDir();
    struct Row {
        std::string backend;
        unsigned devs;
    } rows[] = {{"null", 1},        {"null-fast", 1},  {"wav:" + dir + "/x.wav", 1},
                {"auto", 1},        {"bogus", 0},       {"wav:" + dir + "/missing/x.wav", 0},
                {"alsa:versolune_no_such_device", 0}};
    // An unknown name, a WAV path in a missing directory and an absent ALSA device report no
    // device, and opening then gives MMSYSERR_NODRIVER with no device object.
    for (const Row& row : rows) {
        SetAudioBackend(row.backend);
        EXPECT_EQ(WaveOut::GetNumDevs(), row.devs) << row.backend;
        if (row.devs == 0) {
            std::unique_ptr<WaveOut> device;
            EXPECT_EQ(WaveOut::Open(device, WaveFormat{}, nullptr, 0), MMSYSERR_NODRIVER) << row.backend;
            EXPECT_FALSE(device);
        }
    }
    SetAudioBackend("null-fast");
    std::unique_ptr<WaveOut> device;
    // 12 bits per sample, nine channels and zero channels are refused as bad formats even on a
    // backend that has a device.
    for (WaveFormat bad : {WaveFormat{2, 44100, 12}, WaveFormat{9, 44100, 16}, WaveFormat{0, 44100, 16}})
        EXPECT_EQ(WaveOut::Open(device, bad, nullptr, 0), WAVERR_BADFORMAT);
    SetAudioBackend("");
}

// The output chosen in the options never leaves the player without sound: a device that is gone
// gives way to the default one, a server that does not answer to ALSA (or silence), where the
// same names given on the command line refuse to open. Any name given there wins over it.
TEST(WaveOutSelection, TheChosenOutputFallsBackWhereAGivenOneRefuses) {
    const char* env = std::getenv("VERSOLUNE_AUDIO");
    std::string savedEnv = env ? env : "";
    const char* server = std::getenv("PULSE_SERVER");
    std::string savedServer = server ? server : "";
    // With the audio variable unset and PULSE_SERVER pointed at a socket in the temporary
    // directory where nothing listens, pulse names cannot reach a server.
    unsetenv("VERSOLUNE_AUDIO");
    setenv("PULSE_SERVER", ("unix:" + test::TempDir() + "/no-server").c_str(), 1);
    for (const char* name : {"pulse", "pulse:gone", "alsa:versolune_no_such_device"}) {
        SCOPED_TRACE(name);
        // Given directly as the backend, each name must refuse to open.
        SetAudioBackend(name);
        std::unique_ptr<WaveOut> device;
        EXPECT_EQ(WaveOut::GetNumDevs(), 0u);
        EXPECT_EQ(WaveOut::Open(device, WaveFormat{}, nullptr, 0), MMSYSERR_NODRIVER);
        SetAudioBackend("");
        // Chosen as the preferred output with no backend given, the same name is reported as the
        // backend yet still offers one device that opens.
        SetPreferredAudioOutput(name);
        EXPECT_EQ(GetAudioBackend(), name);
        EXPECT_EQ(WaveOut::GetNumDevs(), 1u);
        ASSERT_EQ(WaveOut::Open(device, WaveFormat{}, nullptr, 0), MMSYSERR_NOERROR);
        device->Close();
        // A backend given explicitly overrides the preferred output.
        SetAudioBackend("null-fast");
        EXPECT_EQ(GetAudioBackend(), "null-fast");
    }
    // An unknown preferred output is replaced by auto, and with no backend given the reported
    // backend is auto too.
    SetPreferredAudioOutput("bogus");
    SetAudioBackend("");
    EXPECT_EQ(GetPreferredAudioOutput(), "auto");
    EXPECT_EQ(GetAudioBackend(), "auto");
    // Puts back both environment variables as they were; the audio variable is set again only when
    // it had a value.
    if (server) setenv("PULSE_SERVER", savedServer.c_str(), 1);
    else unsetenv("PULSE_SERVER");
    if (env) setenv("VERSOLUNE_AUDIO", savedEnv.c_str(), 1);
}

}  // namespace
}  // namespace vl
