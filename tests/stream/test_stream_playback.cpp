// Internet radio through the engine, against the local radio server on 127.0.0.1.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/input/net_stream_reader.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "support/audio_compare.h"
#include "support/engine_harness.h"
#include "support/icy_server.h"
#include "support/ogg_fixtures.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl;
using namespace vl::test;

namespace {

std::string Demo() { return SourceDir() + "/demo/demo.mp3"; }

// A loud 1.5 s sweep as a 128 kbit/s MP3 in dir (its path, empty when it cannot be made): its
// first frames hold signal, unlike the demo's near-silent start.
std::string ToneMp3(const std::string& dir) {
    const std::string mp3 = dir + "/tone.mp3";
    if (RunCommand("sox -q -n -r 44100 -c 2 -b 16 " + dir + "/tone.wav synth 1.5 sine 300-2000 vol 0.5 && "
                   "lame --quiet -b 128 " + dir + "/tone.wav " + mp3) != 0)
        return std::string();
    return mp3;
}

// A server at the stream's own rate that sends a small stream prebuffer (four blocks) at
// once, as stations do on connecting, so that the stream plays without waiting for it.
std::vector<std::string> Paced(std::vector<std::string> options) {
    options.insert(options.end(), {"--pace", "1", "--burst", std::to_string(4 * kStreamBlockSize)});
    return options;
}

class StreamPlayback : public ::testing::Test {
protected:
    void SetUp() override { dir = TempDir(); }
    void TearDown() override { SetAudioBackend(""); }
    std::string dir;
};

// Plays a stream that ends (the server closes) into a WAV file; the captured PCM.
PcmData PlayStream(EngineHarness& h, const std::wstring& url, const std::string& out, intptr_t* failed) {
    SetAudioBackend("wav-fast:" + out);
    EXPECT_TRUE(h.engine.OpenStream(url));
    EXPECT_EQ(h.engine.GetStreamState(), kStreamIdle);
    EXPECT_TRUE(h.engine.Play());
    EXPECT_TRUE(h.WaitForState(kStopped, 20000, failed));
    h.engine.Close();
    PcmData pcm;
    ReadWav(out, pcm);
    return pcm;
}

TEST_F(StreamPlayback, MpegStreamPlaysLikeTheFileAndAnnouncesTitles) {
    IcyServer server({"--metaint", "8000", "--title", "Artist - Song", "--name", "Test Radio",
                      "--genre", "Folk", "--url", "http://radio.invalid/", "--close-after", "150000",
                      "--length", "1"},
                     Demo());
    ASSERT_TRUE(server.Started());
    EngineHarness h;
    intptr_t failed = -1;
    PcmData got = PlayStream(h, server.WideUrl("/live"), dir + "/stream.wav", &failed);
    EXPECT_EQ(failed, 0);  // an answer with a length that came whole plays out and ends
    // Everything received plays, from the first byte (which also identified the format) to
    // the last: the same as the file cut where the server closed.
    const std::string received = dir + "/received.mp3";
    ASSERT_TRUE(WriteFile(received, ReadFile(Demo()).substr(0, 150000)));
    PcmData ref;
    ASSERT_TRUE(ReferenceDecode(received, ref));
    ASSERT_GT(got.Frames(), 44100u * 9);
    Alignment a = Align(ref, got, 44100, 0);
    EXPECT_LE(std::abs(a.offset), 1152);  // the reference may skip the encoder's info frame
    EXPECT_GT(a.snrDb, 60.0) << "offset " << a.offset;
    EXPECT_NEAR(double(got.Frames()), double(ref.Frames()), 1152.0);

    bool sawTitle = false;
    for (const auto& m : h.seen) sawTitle |= m.message == WM_ENGINE_TITLE;
    EXPECT_TRUE(sawTitle);
}

TEST_F(StreamPlayback, AFileShorterThanTheFirstReadPlaysWhole) {
    // 3000 bytes: less than the reader's first read, which identifies the format.
    const std::string tone = ToneMp3(dir);
    ASSERT_FALSE(tone.empty());
    IcyServer server({"--close-after", "3000", "--length", "1"}, tone);
    ASSERT_TRUE(server.Started());
    EngineHarness h;
    intptr_t failed = -1;
    PcmData got = PlayStream(h, server.WideUrl("/"), dir + "/short.wav", &failed);
    EXPECT_EQ(failed, 0) << WideToUtf8(h.engine.GetFailure());
    const std::string received = dir + "/received.mp3";
    ASSERT_TRUE(WriteFile(received, ReadFile(tone).substr(0, 3000)));
    PcmData ref;
    ASSERT_TRUE(ReferenceDecode(received, ref));
    ASSERT_GT(ref.Frames(), 0u);
    EXPECT_NEAR(double(got.Frames()), double(ref.Frames()), 1152.0);
    const Alignment a = Align(ref, got, 2304);
    EXPECT_GT(a.snrDb, 60.0) << "offset " << a.offset;
}

TEST_F(StreamPlayback, ChainedOggStreamPlaysEveryLinkToItsLastByte) {
    // A link of another rate or channel count reopens the output for itself (the WAV device
    // keeps a file per format: the last format's file holds the links since the last change).
    struct Row {
        const char* name;
        std::vector<OggLink> links;
        size_t firstHeld;  // the first link the last format's file holds
    } rows[] = {
        {"same format: the last link, received whole before the close, plays", {{44100, 2, 3.0}, {44100, 2, 2.0}}, 0},
        {"mono 22 kHz, then stereo 44 kHz", {{22050, 1, 2.0}, {44100, 2, 2.0}}, 1},
        {"stereo 44 kHz, mono 16 kHz, mono 16 kHz", {{44100, 2, 1.0}, {16000, 1, 1.0}, {16000, 1, 1.0}}, 1},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<PcmData> refs;
        const std::string name = "chain" + std::to_string(++serial);
        std::string ogg = MakeChainedOgg(dir, name + ".ogg", row.links, &refs);
        ASSERT_FALSE(ogg.empty());
        IcyServer server({"--metaint", "0", "--close-after", std::to_string(ReadFile(ogg).size()), "--length", "1"}, ogg);
        ASSERT_TRUE(server.Started());
        EngineHarness h;
        intptr_t failed = -1;
        PlayStream(h, server.WideUrl("/"), dir + "/" + name + ".wav", &failed);
        const std::vector<PcmData> files = ReadWavPerFormat(dir + "/" + name + ".wav");
        ASSERT_EQ(files.size(), row.firstHeld + 1) << "a file for each format";
        const PcmData& got = files.back();
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(got.channels, row.links.back().channels);
        EXPECT_EQ(got.sampleRate, row.links.back().sampleRate);
        PcmData held = refs[row.firstHeld];
        for (size_t i = row.firstHeld + 1; i < refs.size(); ++i)
            held.bytes.insert(held.bytes.end(), refs[i].bytes.begin(), refs[i].bytes.end());
        ASSERT_EQ(got.Frames(), held.Frames());
        EXPECT_GT(SnrDb(held, got, 0), 60.0);
    }
}

TEST_F(StreamPlayback, StationTextsAndTitleWhilePlaying) {
    IcyServer server(Paced({"--metaint", "4000", "--title", "Artist - Song", "--name", "Test Radio", "--genre", "Folk"}),
                     Demo());
    ASSERT_TRUE(server.Started());
    // A device that plays in real time: a fast one would use up what the paced station sent
    // and take the stream back to buffering while the states are read.
    SetAudioBackend("null");
    EngineHarness h;
    // The small stream prebuffer that the server sends at once.
    StreamSettings settings;
    h.engine.GetStreamSettings(settings);
    settings.prebufferBlocks = 4;
    ASSERT_TRUE(h.engine.SetStreamSettings(settings));
    ASSERT_TRUE(h.engine.OpenStream(server.WideUrl("/")));
    ASSERT_TRUE(h.engine.Play());
    ASSERT_TRUE(h.WaitForState(kPlaying, 10000));
    EXPECT_EQ(h.engine.GetStreamState(), kStreamReceiving);
    std::wstring name, genre, title;
    EXPECT_TRUE(h.engine.GetStreamInfo(&name, &genre, nullptr));
    EXPECT_EQ(name, L"Test Radio");
    EXPECT_EQ(genre, L"Folk");
    for (int i = 0; i < 100 && !h.engine.GetStreamTitle(title); ++i) Sleep(50);
    EXPECT_EQ(title, L"Artist - Song");
    // Streams cannot be paused or sought.
    h.engine.Pause();
    EXPECT_EQ(h.engine.GetState(), kPlaying);
    EXPECT_FALSE(h.engine.Seek(0));
    uint32_t t0 = GetTickCount();
    h.engine.Stop();
    EXPECT_LT(GetTickCount() - t0, 500u);
    EXPECT_TRUE(h.WaitForState(kStopped, 2000));
}

TEST_F(StreamPlayback, OggStreamPlaysAndItsCommentsBecomeTheTitle) {
    std::string ogg = MakeOggFile(dir, "song.ogg", 44100, 2, 6.0, {"TITLE=Morning Bells", "ARTIST=The Round"});
    ASSERT_FALSE(ogg.empty());
    IcyServer server({"--metaint", "0", "--close-after", "60000", "--length", "1"}, ogg);
    ASSERT_TRUE(server.Started());
    std::string out = dir + "/ogg.wav";
    SetAudioBackend("wav-fast:" + out);
    EngineHarness h;
    ASSERT_TRUE(h.engine.OpenStream(server.WideUrl("/")));
    ASSERT_TRUE(h.engine.Play());
    // The title text lives in the engine only while the run lasts: copy it as it arrives.
    std::wstring title;
    intptr_t failed = -1;
    for (uint32_t start = GetTickCount(); GetTickCount() - start < 20000;) {
        Message m;
        if (!h.queue.Get(m, 100)) continue;
        if (m.message == WM_ENGINE_TITLE) title = reinterpret_cast<const wchar_t*>(m.wParam);
        if (m.message == WM_ENGINE_STATE && m.wParam == kStopped) {
            failed = m.lParam;
            break;
        }
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(title, L"The Round - Morning Bells");
    h.engine.Close();
    PcmData got, ref;
    ASSERT_TRUE(ReadWav(out, got));
    ASSERT_TRUE(DecodeOggReference(ogg, ref));
    ASSERT_GT(got.Frames(), 44100u);
    Alignment a = Align(ref, got, 4096, 0);
    EXPECT_GT(a.snrDb, 60.0) << "offset " << a.offset;
}

// The player's limits shortened: a stall is seen after 1.5 s and the reconnect's tries come
// 0.1, 0.2, 0.4, then every 0.8 s, for 10 s.
StreamLimits QuickLimits() {
    StreamLimits limits;
    limits.stallMs = 1500;
    const uint32_t pauses[] = {100, 200, 400, 800};
    std::copy(std::begin(pauses), std::end(pauses), limits.retryPausesMs);
    limits.retryGiveUpMs = 10000;
    return limits;
}

// Plays in real time with a small stream prebuffer, so that a stall empties the output quickly.
void OpenStalling(EngineHarness& h, const IcyServer& server, const std::string& backend = "null",
                  const StreamLimits& limits = QuickLimits()) {
    SetAudioBackend(backend);
    StreamSettings settings;
    h.engine.GetStreamSettings(settings);
    settings.prebufferBlocks = 4;
    ASSERT_TRUE(h.engine.SetStreamSettings(settings));
    h.engine.SetStreamLimits(limits);
    ASSERT_TRUE(h.engine.OpenStream(server.WideUrl("/")));
    ASSERT_TRUE(h.engine.Play());
}

TEST_F(StreamPlayback, LiveStreamThatStallsOrClosesReconnectsAndPlaysOn) {
    // Played in real time: after two seconds of audio the server stalls or closes, on every
    // connection. A live stream (no length) reconnects (play state 3 again), keeps its station
    // texts and goes on, with station headers or without.
    const std::vector<std::string> rows[] = {
        {"--stall-after", "20000", "--stall", "30", "--name", "Stalling"},
        {"--stall-after", "20000", "--stall", "30", "--station", "none"},
        {"--close-after", "20000", "--name", "Closing"},
        {"--close-after", "20000", "--name", "Closing", "--status-line", "http"},
    };
    for (const auto& options : rows) {
        SCOPED_TRACE(options[0] + " " + options.back());
        IcyServer server(options, Demo());
        ASSERT_TRUE(server.Started());
        EngineHarness h;
        OpenStalling(h, server);
        ASSERT_TRUE(h.WaitForState(kPlaying, 10000));
        std::wstring before;
        h.engine.GetStreamInfo(&before, nullptr, nullptr);
        ASSERT_TRUE(h.WaitForState(kStarting, 15000));  // the reconnect
        ASSERT_TRUE(h.WaitForState(kPlaying, 15000));   // and the old state afterwards
        EXPECT_EQ(h.engine.GetStreamState(), kStreamReceiving);
        std::wstring after;
        h.engine.GetStreamInfo(&after, nullptr, nullptr);
        EXPECT_EQ(after, before);
        uint32_t t0 = GetTickCount();
        h.engine.Stop();
        EXPECT_LT(GetTickCount() - t0, 500u);
        EXPECT_TRUE(h.WaitForState(kStopped, 2000));
        EXPECT_EQ(h.StateTrail().substr(0, 7), "3,1,3,1");
    }
}

TEST_F(StreamPlayback, StallOfAnAnswerWithALengthDrainsAndEnds) {
    // A file served over HTTP: a stall in it ends it, as its end does.
    IcyServer server({"--stall-after", "20000", "--stall", "30", "--station", "none", "--close-after", "400000",
                      "--length", "1"},
                     Demo());
    ASSERT_TRUE(server.Started());
    EngineHarness h;
    OpenStalling(h, server);
    intptr_t failed = -1;
    ASSERT_TRUE(h.WaitForState(kStopped, 20000, &failed));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(h.StateTrail(), "3,1,0");
}

// Number of requests a server has had.
size_t Requests(const IcyServer& server) {
    std::string recorded = server.Recorded();
    size_t n = 0;
    for (size_t at = recorded.find("GET "); at != std::string::npos; at = recorded.find("GET ", at + 1)) ++n;
    return n;
}

TEST_F(StreamPlayback, StationThatGoesAwayAndComesBackPlaysOn) {
    // Sent at the stream's own rate, so that little is on its way when the server goes.
    auto server = std::make_unique<IcyServer>(Paced({"--name", "Away"}), Demo());
    ASSERT_TRUE(server->Started());
    const int port = server->Port();
    EngineHarness h;
    OpenStalling(h, *server);
    ASSERT_TRUE(h.WaitForState(kPlaying, 10000));
    server.reset();  // the mount goes away: the first reconnects are refused ...
    ASSERT_TRUE(h.WaitForState(kStarting, 10000));
    Sleep(1000);
    // ... and comes back on the same port a second later, after four tries.
    IcyServer back({"--port", std::to_string(port), "--name", "Back"}, Demo());
    ASSERT_TRUE(back.Started());
    ASSERT_TRUE(h.WaitForState(kPlaying, 15000));
    EXPECT_EQ(Requests(back), 1u);
    std::wstring name;
    EXPECT_TRUE(h.engine.GetStreamInfo(&name, nullptr, nullptr));
    EXPECT_EQ(name, L"Back");
    EXPECT_EQ(h.StateTrail(), "3,1,3,1");
    h.engine.Stop();
}

// After the station went away, the address answers with less than the prebuffer and closes. A
// short file (its length came whole) plays out and ends the run; a live answer that closes at
// once, or a file cut short, is a failed try and is tried again.
TEST_F(StreamPlayback, AShortAnswerAfterAReconnectPlaysOnlyWhenItIsAWholeFile) {
    const struct Row {
        const char* name;
        std::vector<std::string> options;
        size_t plays;  // bytes of the file that play to the end; 0: tried again
    } rows[] = {
        {"a short file", {"--close-after", "6000", "--length", "1"}, 6000},
        {"a file shorter than the first read", {"--close-after", "3000", "--length", "1"}, 3000},
        {"a live answer that closes", {"--close-after", "6000"}, 0},
        {"a file cut short", {"--close-after", "6000", "--header", "Content-Length: 100000"}, 0},
    };
    const std::string tone = ToneMp3(dir);
    ASSERT_FALSE(tone.empty());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto server = std::make_unique<IcyServer>(Paced({}), Demo());
        ASSERT_TRUE(server->Started());
        const int port = server->Port();
        EngineHarness h;
        const std::string heardPath = dir + "/short-answer.wav";
        // The device takes the samples as fast as they come: the paced server sets the time.
        OpenStalling(h, *server, "wav-fast:" + heardPath);
        ASSERT_TRUE(h.WaitForState(kPlaying, 10000));
        server.reset();
        ASSERT_TRUE(h.WaitForState(kStarting, 10000));
        std::vector<std::string> options{"--port", std::to_string(port)};
        options.insert(options.end(), row.options.begin(), row.options.end());
        IcyServer back(options, tone);
        ASSERT_TRUE(back.Started());
        if (row.plays) {
            intptr_t failed = -1;
            ASSERT_TRUE(h.WaitForState(kStopped, 8000, &failed));
            EXPECT_EQ(failed, 0) << WideToUtf8(h.engine.GetFailure());
            EXPECT_EQ(h.StateTrail(), "3,1,3,1,0");
            EXPECT_EQ(Requests(back), 1u);
            h.engine.Close();
            // What was heard last is the file.
            const std::string file = dir + "/short-answer.mp3";
            ASSERT_TRUE(WriteFile(file, ReadFile(tone).substr(0, row.plays)));
            PcmData heard, ref;
            ASSERT_TRUE(ReadWav(heardPath, heard));
            ASSERT_TRUE(ReferenceDecode(file, ref));
            ASSERT_GE(heard.Frames(), ref.Frames());
            const size_t frameBytes = heard.bytes.size() / heard.Frames();
            heard.bytes.erase(heard.bytes.begin(), heard.bytes.end() - ref.Frames() * frameBytes);
            // The decoder goes on from the old stream, whose last frame overlaps the first.
            const Alignment a = Align(ref, heard, 2304);
            EXPECT_GT(SnrDb(ref, heard, a.offset, 2304, ref.Frames() - 4608), 60.0) << "offset " << a.offset;
            continue;
        }
        const uint32_t t0 = GetTickCount();
        while (Requests(back) < 2 && GetTickCount() - t0 < 8000) Sleep(50);
        EXPECT_GE(Requests(back), 2u);
        EXPECT_EQ(h.engine.GetState(), kStarting);
        h.engine.Stop();
        EXPECT_TRUE(h.WaitForState(kStopped, 2000));
    }
}

// A station restarted with another encoder: the reconnected stream's first bytes choose the
// decoder again, and another rate or channel count reopens the output (the WAV device then
// writes a file of its own for that format, which holds exactly what the second server sent).
TEST_F(StreamPlayback, AReconnectIntoAnotherFormatReopensTheOutput) {
    const std::string mp3 = ToneMp3(dir);
    ASSERT_FALSE(mp3.empty());
    // The first stream at a high quality; the reader's small buffer holds little time of it.
    const std::string mono22 = MakeOggFile(dir, "mono22.ogg", 22050, 1, 4.0, {}, -1, 10);
    const std::string stereo44 = MakeOggFile(dir, "stereo44.ogg", 44100, 2, 1.5);
    // More than the prebuffer: a connection that ends before it is full counts as failed.
    const std::string mono16 = MakeOggFile(dir, "mono16.ogg", 16000, 1, 1.5, {}, -1, 10);
    ASSERT_FALSE(mono22.empty() || stereo44.empty() || mono16.empty());
    struct Row {
        const char* name;
        std::string before;
        double beforeSeconds;
        std::string after;
        int channels, rate;  // of the stream after the reconnect
    } rows[] = {
        {"Ogg mono 22 kHz, then Ogg stereo 44 kHz", mono22, 4.0, stereo44, 2, 44100},
        {"Ogg mono 22 kHz, then MP3 stereo 44 kHz", mono22, 4.0, mp3, 2, 44100},
        {"MP3 stereo 44 kHz, then Ogg mono 16 kHz", mp3, 1.5, mono16, 1, 16000},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string out = dir + "/reformat" + std::to_string(++serial) + ".wav";
        // Sent at its real rate (a tone's Ogg comes far below its nominal one), so that the
        // connection holds no more than the reader's blocks when the server goes; the
        // prebuffer's two blocks at once.
        const std::string kbps = std::to_string(static_cast<long>(ReadFile(row.before).size() * 8 / row.beforeSeconds / 1000));
        auto server = std::make_unique<IcyServer>(
            std::vector<std::string>{"--pace", "1", "--bitrate", kbps, "--burst", std::to_string(2 * kStreamBlockSize),
                                     "--name", "First"},
            row.before);
        ASSERT_TRUE(server->Started());
        const int port = server->Port();
        EngineHarness h;
        // The device takes the samples as fast as they come: the paced server sets the time.
        SetAudioBackend("wav-fast:" + out);
        StreamSettings settings;
        h.engine.GetStreamSettings(settings);
        settings.bufferBlocks = 3;
        settings.prebufferBlocks = 2;
        ASSERT_TRUE(h.engine.SetStreamSettings(settings));
        h.engine.SetStreamLimits(QuickLimits());
        ASSERT_TRUE(h.engine.OpenStream(server->WideUrl("/")));
        ASSERT_TRUE(h.engine.Play());
        ASSERT_TRUE(h.WaitForState(kPlaying, 10000));
        server.reset();
        ASSERT_TRUE(h.WaitForState(kStarting, 10000));
        // Back on the same port with the other stream, sent whole: the run ends after it.
        const std::string size = std::to_string(ReadFile(row.after).size());
        IcyServer back({"--port", std::to_string(port), "--name", "Second", "--close-after", size, "--length", "1"},
                       row.after);
        ASSERT_TRUE(back.Started());
        intptr_t failed = -1;
        ASSERT_TRUE(h.WaitForState(kStopped, 20000, &failed));
        EXPECT_EQ(failed, 0) << WideToUtf8(h.engine.GetFailure());
        EXPECT_EQ(h.StateTrail(), "3,1,3,1,0");
        h.engine.Close();
        // The stream after the reconnect is of another format: the device's second file.
        const std::vector<PcmData> files = ReadWavPerFormat(out);
        ASSERT_EQ(files.size(), 2u);
        const PcmData& got = files.back();
        PcmData ref;
        EXPECT_EQ(got.channels, row.channels);
        EXPECT_EQ(got.sampleRate, row.rate);
        if (row.after == mp3) {
            ASSERT_TRUE(ReferenceDecode(mp3, ref));
            const Alignment a = Align(ref, got, 2304, 0);
            EXPECT_GT(a.snrDb, 60.0) << "offset " << a.offset;
            EXPECT_NEAR(double(got.Frames()), double(ref.Frames()), 1152.0);
        } else {
            ASSERT_TRUE(DecodeOggReference(row.after, ref));
            ASSERT_EQ(got.Frames(), ref.Frames());
            EXPECT_GT(SnrDb(ref, got, 0), 60.0);
        }
    }
}

TEST_F(StreamPlayback, ReconnectsGiveUpAfterTheirTimeAndStopAnswersMeanwhile) {
    for (bool waitForTheEnd : {false, true}) {
        SCOPED_TRACE(waitForTheEnd ? "retries spent" : "stop while retrying");
        auto server = std::make_unique<IcyServer>(Paced({}), Demo());
        ASSERT_TRUE(server->Started());
        EngineHarness h;
        // While stopping, a schedule with a long pause after its second try (at 0 and 0.1 s,
        // then 3 s); a short one that gives up after 1 s (past its third pause) while waiting
        // for the end.
        StreamLimits limits = QuickLimits();
        if (waitForTheEnd) {
            limits.retryGiveUpMs = 1000;
        } else {
            limits.retryPausesMs[0] = 100;
            limits.retryPausesMs[1] = 3000;
        }
        OpenStalling(h, *server, "null", limits);
        ASSERT_TRUE(h.WaitForState(kPlaying, 10000));
        server.reset();
        ASSERT_TRUE(h.WaitForState(kStarting, 10000));
        const uint32_t lost = GetTickCount();
        if (!waitForTheEnd) {
            Sleep(600);  // inside the pause before the third try
            uint32_t t0 = GetTickCount();
            h.engine.Stop();
            EXPECT_LT(GetTickCount() - t0, 500u);
            EXPECT_EQ(h.engine.GetState(), kStopped);
            continue;
        }
        intptr_t failed = 0;
        ASSERT_TRUE(h.WaitForState(kStopped, 10000, &failed));
        EXPECT_EQ(failed, 1);
        const uint32_t waited = GetTickCount() - lost;
        EXPECT_GE(waited, limits.retryGiveUpMs);
        EXPECT_LT(waited, limits.retryGiveUpMs + 2000);  // the last pause and a refused try
        EXPECT_EQ(h.engine.GetFailure(), L"connection lost: connection refused");
    }
}

// A text as one value of a URL's query.
std::string QueryValue(const std::string& text) {
    std::string out;
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out += static_cast<char>(c);
        else out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

TEST_F(StreamPlayback, PlaylistAddressesPlayTheirFirstStreamThatAnswers) {
    IcyServer server({}, Demo());
    ASSERT_TRUE(server.Started());
    const std::string stream = server.Url("/live?name=Listed");
    const std::string dead = "http://127.0.0.1:1/nothing";
    struct Row {
        const char* path;
        std::string type;
        std::string body;
    } rows[] = {
        {"/listen.pls", "", "[playlist]\nNumberOfEntries=1\nFile1=" + stream + "\nTitle1=Radio\n"},
        {"/listen.m3u", "", "#EXTM3U\n#EXTINF:-1,Radio\n" + stream + "\n"},
        {"/tune-in", "audio/x-scpls", "\xEF\xBB\xBF[playlist]\r\nFile1=" + dead + "\r\nFile2=" + stream + "\r\n"},
        {"/tune-in", "audio/x-mpegurl", dead + "\n" + stream + "\n"},
        {"/tune-in", "audio/mpegurl", stream + "\n"},
    };
    SetAudioBackend("null-fast");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " " + row.type);
        EngineHarness h;
        std::string query = std::string(row.path) + "?body=" + QueryValue(row.body);
        if (!row.type.empty()) query += "&content-type=" + QueryValue(row.type);
        ASSERT_TRUE(h.engine.OpenStream(server.WideUrl(query)));
        ASSERT_TRUE(h.engine.Play());
        ASSERT_TRUE(h.WaitForState(kPlaying, 10000)) << h.StateTrail() << WideToUtf8(h.engine.GetFailure());
        std::wstring name;
        EXPECT_TRUE(h.engine.GetStreamInfo(&name, nullptr, nullptr));
        EXPECT_EQ(name, L"Listed");
        h.engine.Stop();
    }
}

// A self-signed certificate for 127.0.0.1 made now: its certificate and key files.
bool MakeCertificate(const std::string& dir, const std::string& name, std::string& cert, std::string& key) {
    cert = dir + "/" + name + ".pem";
    key = dir + "/" + name + ".key";
    return RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                      "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert +
                      " >/dev/null 2>&1") == 0;
}

TEST_F(StreamPlayback, HttpsStreamsPlayWithATrustedCertificateOnly) {
    std::string cert, key, otherCert, otherKey;
    ASSERT_TRUE(MakeCertificate(dir, "station", cert, key));
    ASSERT_TRUE(MakeCertificate(dir, "stranger", otherCert, otherKey));
    IcyServer secure({"--tls-cert", cert, "--tls-key", key, "--name", "Secure"}, Demo());
    ASSERT_TRUE(secure.Started());
    const std::string https = "https://127.0.0.1:" + std::to_string(secure.Port()) + "/live";
    IcyServer plain({"--redirect", https}, Demo());
    ASSERT_TRUE(plain.Started());
    struct Row {
        const char* name;
        std::string url;
        std::string trusted;
        bool plays;
    } rows[] = {
        {"https", https, cert, true},
        {"http redirected to https", plain.Url("/old"), cert, true},
        {"certificate not trusted", https, otherCert, false},
    };
    const char* saved = std::getenv("SSL_CERT_FILE");
    const std::string savedValue = saved ? saved : "";
    SetAudioBackend("null-fast");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setenv("SSL_CERT_FILE", row.trusted.c_str(), 1);
        EngineHarness h;
        ASSERT_TRUE(h.engine.OpenStream(WidePath(row.url)));
        ASSERT_TRUE(h.engine.Play());
        if (row.plays) {
            ASSERT_TRUE(h.WaitForState(kPlaying, 10000)) << WideToUtf8(h.engine.GetFailure());
            std::wstring name;
            EXPECT_TRUE(h.engine.GetStreamInfo(&name, nullptr, nullptr));
            EXPECT_EQ(name, L"Secure");
            h.engine.Stop();
        } else {
            intptr_t failed = 0;
            ASSERT_TRUE(h.WaitForState(kStopped, 10000, &failed));
            EXPECT_EQ(failed, 1);
            EXPECT_EQ(h.engine.GetFailure().rfind(L"TLS: ", 0), 0u) << WideToUtf8(h.engine.GetFailure());
        }
    }
    if (saved) setenv("SSL_CERT_FILE", savedValue.c_str(), 1);
    else unsetenv("SSL_CERT_FILE");
}

TEST_F(StreamPlayback, AStreamThatStopsComingNeverHangsAFullPrebuffer) {
    // The output waits for 100 % of a five-second ring before it plays: a stream that stalls
    // or ends before that must still play what came, then reconnect or end.
    struct Row {
        std::vector<std::string> options;
        int nextState;
        const char* trail;
    } rows[] = {
        {{"--stall-after", "40000", "--stall", "60"}, kStarting, "3,1,3"},
        {{"--close-after", "12000", "--length", "1"}, kStopped, "3,1,0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.trail);
        IcyServer server(row.options, Demo());
        ASSERT_TRUE(server.Started());
        SetAudioBackend("null");
        EngineHarness h;
        OutputSettings settings;
        h.engine.GetOutputSettings(settings);
        settings.bufferLenMs = 5000;
        settings.prebufferPercent = 100;
        ASSERT_TRUE(h.engine.SetOutputSettings(settings));
        h.engine.SetStreamLimits(QuickLimits());
        ASSERT_TRUE(h.engine.OpenStream(server.WideUrl("/")));
        ASSERT_TRUE(h.engine.Play());
        ASSERT_TRUE(h.WaitForState(kPlaying, 10000));
        intptr_t failed = -1;
        EXPECT_TRUE(h.WaitForState(row.nextState, 30000, &failed));
        EXPECT_EQ(h.StateTrail().substr(0, 5), row.trail);
        if (row.nextState == kStopped) {
            EXPECT_EQ(failed, 0);
        }
        h.engine.Stop();
    }
}

TEST_F(StreamPlayback, FailuresEndTheRunWithFailure) {
    IcyServer server({}, Demo());
    ASSERT_TRUE(server.Started());
    SetAudioBackend("null-fast");
    struct Row {
        std::wstring url;
        const wchar_t* why;
    } rows[] = {
        {server.WideUrl("/?status=404&status-line=http"), L"404 Not Found"},
        {server.WideUrl("/?status=503"), L"503 Error"},
        {server.WideUrl("/?close-after=100"), L"not an audio stream"},
        {server.WideUrl("/page?body=%3Chtml%3E" + std::string(5000, 'x') + "&content-type=text/html"), L"not an audio stream"},
        {server.WideUrl("/?status=302&no-location=1"), L"redirect without a target"},
        {server.WideUrl("/loop"), L"too many redirects"},
        {L"http://127.0.0.1:1/", L"connection refused"},
        {L"http://host.invalid/", L"host not found: host.invalid"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(WideToUtf8(row.why));
        EngineHarness h;
        ASSERT_TRUE(h.engine.OpenStream(row.url));
        ASSERT_TRUE(h.engine.Play());
        intptr_t failed = 0;
        ASSERT_TRUE(h.WaitForState(kStopped, 10000, &failed));
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(h.engine.GetStreamState(), kStreamIdle);
        EXPECT_EQ(h.engine.GetFailure(), row.why);
    }
    // The player says why.
    std::string out = CaptureCommand(BinaryDir() + "/versolune-play --audio null '" + server.Url("/?status=404") + "'");
    EXPECT_NE(out.find("state 0 failed: 404 Not Found\n"), std::string::npos) << out;
    out = CaptureCommand(BinaryDir() + "/versolune-play --audio null https://127.0.0.1:1/");
    EXPECT_NE(out.find("state 0 failed: connection refused\n"), std::string::npos) << out;
    EngineHarness h;
    EXPECT_FALSE(h.engine.OpenStream(L"ftp://127.0.0.1/x"));
    EXPECT_STREQ(h.engine.GetSource().name, "none");
}

// A station's texts and file names reach the terminal player's output with their control
// characters escaped: a newline forges no line of its own, an escape sequence no command.
TEST_F(StreamPlayback, TheTerminalPlayerPrintsOutsideTextEscaped) {
    IcyServer server({"--metaint", "8000", "--title", "Evil\nstate 9 forged\x1b[31m", "--name", "Radio\x1b]0;owned\x07",
                      "--close-after", "60000", "--length", "1"},
                     Demo());
    ASSERT_TRUE(server.Started());
    const std::string tone = ToneMp3(dir);
    ASSERT_FALSE(tone.empty());
    const std::string named = dir + "/bad\nstate 9 forged\x1b[2J.mp3";
    const std::string broken = dir + "/worse\rstate 9\x1b[2J.mp3";
    ASSERT_TRUE(WriteFile(named, ReadFile(tone)));
    ASSERT_TRUE(WriteFile(broken, "no audio here"));
    const struct {
        const char* name;
        std::string args;
        std::vector<std::string> printed;
    } rows[] = {
        {"station texts", "--titles '" + server.Url("/") + "'",
         {"title Evil\\nstate 9 forged\\x1b[31m\n", "station name=\"Radio\\x1b]0;owned\\x07\""}},
        {"a file joined to the one before", "'" + tone + "' '" + named + "'",
         {"track " + dir + "/bad\\nstate 9 forged\\x1b[2J.mp3\n"}},
        {"a file that does not open", "'" + broken + "'", {"cannot open " + dir + "/worse\\rstate 9\\x1b[2J.mp3\n"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string out = CaptureCommand("VERSOLUNE_HOME=" + dir + " " + BinaryDir() +
                                               "/versolune-play --audio null-fast " + row.args + " 2>&1");
        for (const std::string& text : row.printed) EXPECT_NE(out.find(text), std::string::npos) << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        EXPECT_EQ(out.find("\nstate 9"), std::string::npos) << out;
    }
}

TEST_F(StreamPlayback, AStationOnAnIpv6AddressPlaysThroughTheTerminalPlayer) {
    const int probe = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    const bool hasIpv6 = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof(loopback)) == 0;
    if (probe >= 0) close(probe);
    if (!hasIpv6) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    IcyServer server({"--host", "::1", "--metaint", "8000", "--title", "Artist - Song"}, Demo());
    ASSERT_TRUE(server.Started());
    const std::string port = std::to_string(server.Port());
    int status = -1;
    std::string out = CaptureCommand("timeout 20 " + BinaryDir() + "/versolune-play --audio null --titles --stop-after 1500 "
                                     "'http://[::1]:" + port + "/live'",
                                     &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("title Artist - Song\n"), std::string::npos) << out;
    EXPECT_NE(out.find("state 0 ok\n"), std::string::npos) << out;
    EXPECT_NE(server.Recorded().find("Host: [::1]:" + port + "\r\n"), std::string::npos) << server.Recorded();
    // A closed port of the literal is refused, not taken for a host name.
    out = CaptureCommand(BinaryDir() + "/versolune-play --audio null 'http://[::1]:1/'");
    EXPECT_NE(out.find("state 0 failed: connection refused\n"), std::string::npos) << out;
}

TEST_F(StreamPlayback, StopDuringConnectAndHeadReturnsPromptly) {
    IcyServer server({"--trickle-ms", "400"}, Demo());
    ASSERT_TRUE(server.Started());
    SetAudioBackend("null-fast");
    EngineHarness h;
    ASSERT_TRUE(h.engine.OpenStream(server.WideUrl("/")));
    ASSERT_TRUE(h.engine.Play());
    ASSERT_TRUE(h.WaitForState(kStarting, 2000));
    Sleep(300);  // inside the slow head
    uint32_t t0 = GetTickCount();
    h.engine.Stop();
    EXPECT_LT(GetTickCount() - t0, 500u);
    EXPECT_EQ(h.engine.GetState(), kStopped);
}

TEST_F(StreamPlayback, StopAtAnyMomentAfterPlayReturnsPromptly) {
    // The server reads the request and never answers; the stop may come before the decode
    // thread has even begun to connect.
    IcyServer server({}, Demo());
    ASSERT_TRUE(server.Started());
    SetAudioBackend("null-fast");
    EngineHarness h;
    for (int delayMs : {0, 1, 2, 5, 50}) {
        SCOPED_TRACE(delayMs);
        ASSERT_TRUE(h.engine.OpenStream(server.WideUrl("/?silent=1")));
        ASSERT_TRUE(h.engine.Play());
        if (delayMs) Sleep(static_cast<uint32_t>(delayMs));
        uint32_t t0 = GetTickCount();
        h.engine.Stop();
        EXPECT_LT(GetTickCount() - t0, 500u);
        EXPECT_EQ(h.engine.GetState(), kStopped);
    }
    // The stop request ends with the run: the next one connects.
    ASSERT_TRUE(h.engine.OpenStream(server.WideUrl("/")));
    ASSERT_TRUE(h.engine.Play());
    EXPECT_TRUE(h.WaitForState(kPlaying, 10000));
    h.engine.Stop();
}

// The other tests shorten the limits; the player waits its own.
TEST_F(StreamPlayback, AFreshEngineWaitsThePlayersOwnTimes) {
    EngineHarness h;
    const StreamLimits limits = h.engine.GetStreamLimits();
    EXPECT_EQ(limits.prebufferMs, 30000u);
    EXPECT_EQ(limits.connectMs, 15000u);
    EXPECT_EQ(limits.headMs, 15000u);
    EXPECT_EQ(limits.stallMs, 5000u);
    EXPECT_EQ(std::vector<uint32_t>(std::begin(limits.retryPausesMs), std::end(limits.retryPausesMs)),
              (std::vector<uint32_t>{1000, 2000, 4000, 8000}));
    EXPECT_EQ(limits.retryGiveUpMs, 30000u);
}

TEST_F(StreamPlayback, AStreamThatTricklesFailsAtThePrebufferLimitAndStopAfterEndsItsRun) {
    // One byte every 200 ms: never a stall, never a prebuffer.
    IcyServer server({"--chunk", "1", "--gap-ms", "200"}, Demo());
    ASSERT_TRUE(server.Started());
    SetAudioBackend("null");
    EngineHarness h;
    StreamLimits limits;
    limits.prebufferMs = 1000;
    h.engine.SetStreamLimits(limits);
    ASSERT_TRUE(h.engine.OpenStream(server.WideUrl("/")));
    const uint32_t t0 = GetTickCount();
    ASSERT_TRUE(h.engine.Play());
    intptr_t failed = 0;
    ASSERT_TRUE(h.WaitForState(kStopped, 8000, &failed)) << h.StateTrail();
    EXPECT_GE(GetTickCount() - t0, 1000u);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(h.engine.GetFailure(), L"too slow: the stream did not fill its buffer in 1 s");
    EXPECT_EQ(h.engine.GetStreamState(), kStreamIdle);

    // The terminal player's --stop-after counts from the start of a stream's run.
    int status = -1;
    const uint32_t t1 = GetTickCount();
    std::string out = CaptureCommand("timeout 20 " + BinaryDir() + "/versolune-play --audio null --stop-after 1500 '" +
                                         server.Url("/") + "'",
                                     &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_LT(GetTickCount() - t1, 8000u) << out;
    EXPECT_NE(out.find("state 0 ok\n"), std::string::npos) << out;
}

}  // namespace
