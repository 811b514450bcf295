// The Ogg Vorbis file input: decoding against oggdec, length, seeking, comments, bad files.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine/input/ogg_file_tags.h"
#include "engine/input/ogg_input.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "support/audio_compare.h"
#include "support/engine_capture.h"
#include "support/engine_harness.h"
#include "support/ogg_fixtures.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl;
using namespace vl::test;

namespace {

std::string g_dir;
std::string g_stereo;  // 44.1 kHz stereo, 4 s, with comments
std::string g_mono;    // 8 kHz mono, 2 s: output buffers smaller than one read
PcmData g_stereoRef, g_monoRef;

const std::string kLongAlbum(100, 'x');

class OggInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_dir = TempDir();
        g_stereo = MakeOggFile(g_dir, "stereo.ogg", 44100, 2, 4.0,
                               {"title=Lower Key Title", "ARTIST=Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m",
                                "ALBUM=" + kLongAlbum, "TRACKNUMBER=3/12", "DATE=1999-05-01", "GeNrE=Jazz",
                                "COMMENT=first", "COMMENT=second"});
        g_mono = MakeOggFile(g_dir, "mono.ogg", 8000, 1, 2.0);
        ASSERT_FALSE(g_stereo.empty());
        ASSERT_FALSE(g_mono.empty());
        ASSERT_TRUE(DecodeOggReference(g_stereo, g_stereoRef));
        ASSERT_TRUE(DecodeOggReference(g_mono, g_monoRef));
    }
    void TearDown() override { SetAudioBackend(""); }
};

struct PlayResult {
    bool opened = false;
    bool ended = false;
    intptr_t failed = -1;
    PcmData pcm;
    std::vector<PcmData> laterFormats;  // the device's file of each other format
};

// Opens the file, optionally seeks while stopped, plays it to the end into a WAV file.
PlayResult PlayThroughEngine(const std::string& ogg, int seekMs = -1, uint32_t* reached = nullptr) {
    CaptureOptions options;
    options.seekMs = seekMs;
    options.timeoutMs = 60000;
    bool isOgg = false;
    options.beforePlay = [&](PlayerEngine& engine) {
        isOgg = &engine.GetSource() == &kOggSource;
        if (reached) *reached = engine.GetStartSample();
    };
    CaptureResult c = PlayToPcm(ogg, g_dir, options);
    if (c.opened && seekMs >= 0) {
        EXPECT_TRUE(c.seeked);
    }
    PlayResult r;
    r.opened = c.opened && isOgg;
    if (!r.opened) return r;
    r.ended = c.finished;
    if (c.finished) {
        r.failed = c.failed ? 1 : 0;
        r.pcm = std::move(c.pcm);
        r.laterFormats = std::move(c.laterFormats);
    }
    return r;
}

TEST_F(OggInput, DecodesLikeTheReferenceDecoder) {
    struct Row {
        const char* name;
        const std::string* file;
        const PcmData* ref;
        int channels, rate;
    } rows[] = {{"stereo", &g_stereo, &g_stereoRef, 2, 44100}, {"mono", &g_mono, &g_monoRef, 1, 8000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            SetAudioBackend("null-fast");
            EngineHarness h;
            ASSERT_TRUE(h.engine.Open(WidePath(*row.file)));
            EXPECT_STREQ(h.engine.GetSource().name, "ogg");
            TrackInfo info;
            h.engine.GetTrackInfo(info);
            EXPECT_EQ(info.channels, row.channels);
            EXPECT_EQ(info.sampleRate, row.rate);
            EXPECT_EQ(info.version, 0);
            EXPECT_EQ(info.layer, 0);
            EXPECT_GT(info.bitrate, 0);
            EXPECT_EQ(info.duration, static_cast<int>(row.ref->Frames() * 1000.0 / row.rate));
        }
        PlayResult r = PlayThroughEngine(*row.file);
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.failed, 0);
        ASSERT_EQ(r.pcm.channels, row.channels);
        ASSERT_EQ(r.pcm.Frames(), row.ref->Frames());
        double snr = SnrDb(*row.ref, r.pcm, 0);
        RecordProperty(std::string(row.name) + "_snr_db", std::to_string(snr));
        std::printf("[ snr ] %s: %.1f dB\n", row.name, snr);
        EXPECT_GT(snr, 60.0);
    }
}

// The length of a chained file in ms: its links' times summed.
int ChainMs(const std::vector<OggLink>& links, const std::vector<PcmData>& refs) {
    double seconds = 0;
    for (size_t i = 0; i < links.size(); ++i) seconds += static_cast<double>(refs[i].Frames()) / links[i].sampleRate;
    return static_cast<int>(seconds * 1000);
}

TEST_F(OggInput, AChainedFilePlaysEveryLinkInItsOwnFormat) {
    // A link of another rate or channel count reopens the output for itself: each link is
    // heard whole in its own format (the WAV device keeps a file per format, in the order the
    // formats first play). Seeks land in any link, in its format.
    struct Row {
        const char* name;
        std::vector<OggLink> links;
    } rows[] = {
        {"same format, links of different quality", {{44100, 2, 1.0, 0}, {44100, 2, 1.5, 8}}},
        {"44.1 kHz, then 48 kHz", {{44100, 2, 1.0}, {48000, 2, 1.0}}},
        {"mono 22 kHz, then stereo 44.1 kHz", {{22050, 1, 1.0}, {44100, 2, 1.0}}},
        {"stereo 48 kHz, mono 8 kHz, stereo 44.1 kHz", {{48000, 2, 0.7}, {8000, 1, 0.6}, {44100, 2, 0.8}}},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<PcmData> refs;
        std::string chained = MakeChainedOgg(g_dir, "chain" + std::to_string(++serial) + ".ogg", row.links, &refs);
        ASSERT_FALSE(chained.empty());
        const OggLink& last = row.links.back();
        std::vector<PcmData> heard;  // one per format, the links of that format one after another
        for (const PcmData& ref : refs) {
            auto same = std::find_if(heard.begin(), heard.end(), [&](const PcmData& p) {
                return p.sampleRate == ref.sampleRate && p.channels == ref.channels;
            });
            if (same == heard.end()) heard.push_back(ref);
            else same->bytes.insert(same->bytes.end(), ref.bytes.begin(), ref.bytes.end());
        }
        PlayResult r = PlayThroughEngine(chained);
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.failed, 0);
        std::vector<PcmData> got{r.pcm};
        got.insert(got.end(), r.laterFormats.begin(), r.laterFormats.end());
        ASSERT_EQ(got.size(), heard.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(got[i].channels, heard[i].channels) << i;
            EXPECT_EQ(got[i].sampleRate, heard[i].sampleRate) << i;
            ASSERT_EQ(got[i].Frames(), heard[i].Frames()) << i;
            EXPECT_GT(SnrDb(heard[i], got[i], 0), 60.0) << i;
        }

        const int totalMs = ChainMs(row.links, refs);
        SetAudioBackend("null-fast");
        EngineHarness h;
        ASSERT_TRUE(h.engine.Open(WidePath(chained)));
        EXPECT_NEAR(h.engine.GetDuration(), totalMs, 1);
        // Into the last link: the rest of it plays, in its format.
        const int lastMs = static_cast<int>(refs.back().Frames() * 1000 / last.sampleRate);
        const int seekMs = totalMs - lastMs / 2;
        ASSERT_TRUE(h.engine.Seek(seekMs));
        EXPECT_NEAR(h.engine.GetPosition(), seekMs, 1);
        CaptureOptions options;
        options.seekMs = seekMs;
        CaptureResult c = PlayToPcm(chained, g_dir, options);
        ASSERT_TRUE(c.finished);
        EXPECT_FALSE(c.failed);
        EXPECT_EQ(c.pcm.sampleRate, last.sampleRate);
        const size_t skipped = refs.back().Frames() - c.pcm.Frames();
        EXPECT_NEAR(static_cast<double>(skipped), (seekMs - (totalMs - lastMs)) * last.sampleRate / 1000.0,
                    last.sampleRate / 500.0);
        EXPECT_GT(SnrDb(refs.back(), c.pcm, static_cast<long>(skipped)), 60.0);
        // Within the first link, up to a stop before its end: that link's frames, in its format.
        const OggLink& first = row.links[0];
        options.seekMs = 100;
        options.beforePlay = [](PlayerEngine& engine) { engine.SetStopPosition(400); };
        c = PlayToPcm(chained, g_dir, options);
        ASSERT_TRUE(c.finished);
        EXPECT_EQ(c.pcm.sampleRate, first.sampleRate);
        EXPECT_EQ(c.pcm.channels, first.channels);
        EXPECT_NEAR(static_cast<double>(c.pcm.Frames()), 0.3 * first.sampleRate, first.sampleRate / 500.0);
        EXPECT_GT(SnrDb(refs[0], c.pcm, first.sampleRate / 10), 60.0);
    }
}

TEST_F(OggInput, PositionAndTagsFollowTheLinksOfAChainedFile) {
    // Played in real time: the position runs on through the change of rate without a jump
    // back, and the tags are those of the link heard.
    std::vector<PcmData> refs;
    std::string chained = MakeChainedOgg(g_dir, "timed-chain.ogg", {{22050, 1, 0.5, 2, "One"}, {44100, 2, 0.5, 2, "Two"}},
                                         &refs);
    ASSERT_FALSE(chained.empty());
    SetAudioBackend("null");
    EngineHarness h;
    ASSERT_TRUE(h.engine.Open(WidePath(chained)));
    TagInfo tags{};
    ASSERT_TRUE(h.engine.GetTagInfo(tags));
    EXPECT_EQ(std::wstring(tags.title), L"One");
    EXPECT_NEAR(h.engine.GetDuration(), 1000, 1);
    ASSERT_TRUE(h.engine.Play());
    ASSERT_TRUE(h.WaitForState(kPlaying));
    int last = 0, rateChanges = 0, rate = 22050;
    bool sawTwo = false;
    const uint32_t start = GetTickCount();
    while (GetTickCount() - start < 5000) {
        TrackInfo info{};
        h.engine.GetTrackInfo(info);
        const int position = h.engine.GetPosition();
        if (h.engine.GetState() == kStopped) break;  // the position is back at the start
        if (info.sampleRate != rate) {
            ++rateChanges;
            rate = info.sampleRate;
            EXPECT_EQ(info.channels, 2);
            EXPECT_GE(position, 480);
        }
        if (position < last) {
            // Only the run's end puts the position back to the start, a moment before the
            // state says stopped; anywhere else it is a jump back.
            EXPECT_GE(last, 900) << "position " << position << " after " << last;
            EXPECT_TRUE(h.WaitForState(kStopped, 1000));
            break;
        }
        if (position > 600 && h.engine.GetTagInfo(tags)) sawTwo |= std::wstring(tags.title) == L"Two";
        last = std::max(last, position);
        Sleep(5);
    }
    EXPECT_EQ(rateChanges, 1);
    EXPECT_GE(last, 900);
    EXPECT_TRUE(sawTwo);
}

TEST_F(OggInput, SeekStartsAtTheReachedFrame) {
    for (int ms : {500, 1500, 3000}) {
        SCOPED_TRACE(ms);
        uint32_t reached = 0;
        PlayResult r = PlayThroughEngine(g_stereo, ms, &reached);
        ASSERT_TRUE(r.opened);
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.failed, 0);
        // Seeking lands on the very frame asked for.
        EXPECT_EQ(reached, static_cast<uint32_t>(ms * 44.1));
        ASSERT_EQ(r.pcm.Frames(), g_stereoRef.Frames() - reached);
        std::printf("[ seek ] %d ms -> frame %u, first 4096 frames %.1f dB\n", ms, reached,
                    SnrDb(g_stereoRef, r.pcm, reached, reached, 4096));
        EXPECT_GT(SnrDb(g_stereoRef, r.pcm, reached, reached, 4096), 60.0);
    }
    SetAudioBackend("null-fast");
    EngineHarness h;
    ASSERT_TRUE(h.engine.Open(WidePath(g_stereo)));
    EXPECT_FALSE(h.engine.Seek(h.engine.GetDuration()));
    ASSERT_TRUE(h.engine.Seek(2000));
    EXPECT_EQ(h.engine.GetPosition(), 2000);
}

TEST_F(OggInput, CommentsFillTheTags) {
    EngineHarness h;
    ASSERT_TRUE(h.engine.Open(WidePath(g_stereo)));
    TagInfo open{}, file{};
    ASSERT_TRUE(h.engine.GetTagInfo(open));
    ASSERT_TRUE(h.engine.ReadFileTags(WidePath(g_stereo), file));
    for (const TagInfo* t : {&open, &file}) {
        EXPECT_EQ(t->title, L"Lower Key Title");
        EXPECT_EQ(t->artist, L"Zo\u00EB \u00C5ngstr\u00F6m");
        EXPECT_EQ(t->album, std::wstring(kLongAlbum.begin(), kLongAlbum.end()));  // whole
        EXPECT_EQ(t->track, 3);
        EXPECT_EQ(t->year, 1999);
        EXPECT_EQ(t->genre, L"Jazz");
        EXPECT_EQ(t->comment, L"first; second");  // every value, the first first
    }
    EXPECT_TRUE(IsOggFile(WidePath(g_stereo)));
    EXPECT_FALSE(IsOggFile(WidePath(g_stereo + ".ref.wav")));
    EXPECT_FALSE(IsOggFile(L""));
    TagInfo none{};
    EXPECT_FALSE(ReadOggFileTags(WidePath(g_stereo + ".ref.wav"), none));
    EXPECT_FALSE(ReadOggFileTags(WidePath(g_dir + "/missing.ogg"), none));
}

// A film's sound names itself by the comments of its video, unless it has a name of its own; a
// file whose first stream is the video is one TagLib does not read.
TEST_F(OggInput, ASoundWithoutANameTakesItsVideosComments) {
    struct Row {
        const char* name;
        const char* soundTitle;  // empty: the sound's comments name nothing
        const wchar_t* title;
    } rows[] = {{"film.ogg", "", L"Film Title"}, {"named.ogg", "Sound Title", L"Sound Title"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = g_dir + "/" + row.name;
        std::string sound = *row.soundTitle ? " -metadata:s:a:0 'title=" + std::string(row.soundTitle) + "'" : "";
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=32x32:rate=5:d=1 -f lavfi "
                             "-i sine=d=1:sample_rate=8000 -map_metadata -1 -c:v libtheora -c:a libvorbis "
                             "-metadata:s:v:0 'title=Film Title' -metadata:s:v:0 'artist=Film Maker'" + sound +
                             " " + path),
                  0);
        EngineHarness h;
        ASSERT_TRUE(h.engine.Open(WidePath(path)));
        TagInfo open{}, file{};
        ASSERT_TRUE(h.engine.GetTagInfo(open));
        ASSERT_TRUE(ReadOggFileTags(WidePath(path), file));
        for (const TagInfo* t : {&open, &file}) {
            EXPECT_EQ(t->title, row.title);
            EXPECT_EQ(t->artist, L"Film Maker");
        }
    }
}

TEST(OggComments, SlotRules) {
    struct Row {
        std::string text;
        int slot;  // -1: no slot filled
        std::wstring value;
    } rows[] = {
        {"TITLE=abc", kOggTitle, L"abc"},
        {"tracknumber=3/12", kOggTrackNumber, L"3/12"},
        {"NOEQUALS", -1, L""},
        {"TITLE", -1, L""},
        {"ALBUMARTIST=x", -1, L""},
        {"=x", -1, L""},
        {"Date=1999-05-01", kOggDate, L"1999-05-01"},
        {"title=Caf\xC3\xA9", kOggTitle, L"Caf\u00E9"},
        {"TITLE=\xE2\x82\xAC" "5", kOggTitle, L"\u20AC" L"5"},
        {"TITLE=\xF0\x9F\x8E\xB5!", kOggTitle, L"\U0001F3B5!"},
        {"TITLE=a\x80" "b", kOggTitle, L"a"},     // stray continuation byte ends the text
        {"TITLE=ab\xC3", kOggTitle, L"ab"},       // cut short at the end of the value
        {"TITLE=ab\xE2\x82", kOggTitle, L"ab"},
        {"TITLE=a\xC3" "b", kOggTitle, L"a"},     // lead byte without its continuation
        {std::string("TITLE=x\0y", 9), kOggTitle, L"x"},
        {"ARTIST=" + std::string(4118, 'z'), kOggArtist, std::wstring(4118, L'z')},
        {"ALBUM=" + [] { std::string s; for (int i = 0; i < 70; ++i) s += "\xC3\xA9"; return s; }(), kOggAlbum,
         std::wstring(70, L'\u00E9')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        OggComments slots;
        ReadOggComment(row.text.data(), row.text.size(), slots);
        for (int s = 0; s < kOggSlotCount; ++s)
            EXPECT_EQ(slots.slot[s], s == row.slot ? row.value : L"") << "slot " << s;
    }

    // Several comments with one key: texts joined in the file's order, numbers from the first.
    OggComments several;
    for (const std::string text : {"ARTIST=First Artist", "DATE=1999", "artist=", "Artist=Second Artist", "DATE=2004",
                                   "TRACKNUMBER=4", "TRACKNUMBER=9"})
        ReadOggComment(text.data(), text.size(), several);
    TagInfo joined;
    CommentsToTags(several, joined);
    EXPECT_EQ(joined.artist, L"First Artist; Second Artist");
    EXPECT_EQ(joined.year, 1999);
    EXPECT_EQ(joined.track, 4);

    struct TagRow {
        const wchar_t* track;
        const wchar_t* date;
        int trackValue, year;
    } tagRows[] = {{L"3/12", L"1999-05-01", 3, 1999}, {L"07", L"2004", 7, 2004}, {L"", L"May 1999", 0, 0}};
    for (const TagRow& row : tagRows) {
        OggComments slots;
        slots.slot[kOggTrackNumber] = row.track;
        slots.slot[kOggDate] = row.date;
        TagInfo tags{};
        CommentsToTags(slots, tags);
        EXPECT_EQ(tags.track, row.trackValue) << row.track;
        EXPECT_EQ(tags.year, row.year) << row.date;
    }
}

// Half the zero crossings per second of one channel over the middle second: the frequency of
// the tone it carries.
int ToneOfChannel(const PcmData& pcm, int channel) {
    int crossings = 0;
    const size_t start = pcm.sampleRate / 2, end = start + pcm.sampleRate;
    for (size_t f = start + 1; f < end && f < pcm.Frames(); ++f)
        crossings += (pcm.Sample16(f - 1, channel) < 0) != (pcm.Sample16(f, channel) < 0);
    return (crossings + 1) / 2;
}

TEST_F(OggInput, SurroundPlaysInTheOutputsChannelOrder) {
    // A tone of its own on every channel of a WAVE-ordered source (FL FR FC LFE BL BR, and the
    // other layouts); oggenc stores it in Vorbis order, and the output must get it back as it was.
    const std::vector<int> withLfe = {300, 500, 700, 60, 900, 1100, 1300, 1500}, withoutLfe = {300, 500, 700, 900, 1100};
    for (int channels : {3, 5, 6, 8}) {
        SCOPED_TRACE(channels);
        const std::vector<int>& tones = channels >= 6 ? withLfe : withoutLfe;
        std::string synth;
        for (int c = 0; c < channels; ++c) synth += " sine " + std::to_string(tones[c]);
        const std::string wav = g_dir + "/surround" + std::to_string(channels) + ".wav";
        const std::string ogg = g_dir + "/surround" + std::to_string(channels) + ".ogg";
        ASSERT_EQ(RunCommand("sox -n -r 44100 -c " + std::to_string(channels) + " -b 16 -e signed " + wav +
                             " synth 2" + synth + " 2>/dev/null && oggenc -Q -q 4 " + wav + " -o " + ogg),
                  0);
        PlayResult r = PlayThroughEngine(ogg);
        ASSERT_TRUE(r.ended);
        ASSERT_EQ(r.pcm.channels, channels);
        for (int c = 0; c < channels; ++c) {
            EXPECT_NEAR(ToneOfChannel(r.pcm, c), tones[c], 3) << "output channel " << c;
        }
    }
}

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, over the page with
// its checksum field zero.
uint32_t OggPageCrc(const std::string& page) {
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

TEST_F(OggInput, UnsetNominalBitrateGivesTheAverage) {
    // The identification header's nominal bitrate set to -1 ("not set"), the page checksum
    // made right again.
    std::string bytes = ReadFile(g_stereo);
    const size_t header = bytes.find("\x01vorbis");
    ASSERT_NE(header, std::string::npos);
    bytes.replace(header + 20, 4, "\xFF\xFF\xFF\xFF");
    const size_t pageLength = 27 + static_cast<unsigned char>(bytes[26]) + 30;  // one segment of 30 bytes
    ASSERT_EQ(static_cast<unsigned char>(bytes[27]), 30);
    std::string page = bytes.substr(0, pageLength);
    page.replace(22, 4, std::string(4, '\0'));
    const uint32_t crc = OggPageCrc(page);
    for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<char>(crc >> (8 * i));
    const std::string path = g_dir + "/unset-bitrate.ogg";
    ASSERT_TRUE(WriteFile(path, bytes));
    SetAudioBackend("null-fast");
    EngineHarness h;
    ASSERT_TRUE(h.engine.Open(WidePath(path)));
    TrackInfo info;
    h.engine.GetTrackInfo(info);
    const double seconds = g_stereoRef.Frames() / 44100.0;
    EXPECT_NEAR(info.bitrate, bytes.size() * 8 / seconds / 1000, 8.0);
}

TEST_F(OggInput, BadFilesFailWithoutHarm) {
    const std::string whole = ReadFile(g_stereo);
    ASSERT_GT(whole.size(), 10000u);
    std::string garbage;
    for (int i = 0; i < 30000; ++i) garbage += static_cast<char>("OggS garbage\x01\xFF"[i % 14]);
    std::string corrupted = whole;
    for (size_t i = whole.size() / 2; i < whole.size() / 2 + 3000; ++i) corrupted[i] = '\x55';

    enum Expect { kOpenFails, kEndsShort, kPlaysOn };
    struct Row {
        const char* name;
        std::string bytes;
        Expect expect;
    } rows[] = {
        {"empty", "", kOpenFails},
        {"garbage", garbage, kOpenFails},
        {"headers cut", whole.substr(0, 300), kOpenFails},
        {"first half", whole.substr(0, whole.size() / 2), kEndsShort},
        // A damaged page loses its own audio only: the rest plays.
        {"damaged middle", corrupted, kPlaysOn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = g_dir + "/bad-" + std::string(row.name) + ".ogg";
        ASSERT_TRUE(WriteFile(path, row.bytes));
        EXPECT_EQ(IsOggFile(WidePath(path)), row.expect != kOpenFails);
        TagInfo tags{};
        EXPECT_EQ(ReadOggFileTags(WidePath(path), tags), row.expect != kOpenFails);
        PlayResult r = PlayThroughEngine(path);
        if (row.expect == kOpenFails) {
            EXPECT_FALSE(r.opened);
            continue;
        }
        ASSERT_TRUE(r.opened);
        ASSERT_TRUE(r.ended);
        if (row.expect == kPlaysOn) {
            // What is lost is the damaged bytes' worth of audio and the pages they touch.
            const double bytesPerFrame = double(whole.size()) / g_stereoRef.Frames();
            EXPECT_EQ(r.failed, 0);
            EXPECT_GT(double(r.pcm.Frames()), g_stereoRef.Frames() - (3000 + 2 * 4096) / bytesPerFrame);
            EXPECT_LT(r.pcm.Frames(), g_stereoRef.Frames());
        } else {
            EXPECT_EQ(r.failed, 0);
            EXPECT_GT(r.pcm.Frames(), 0u);
            EXPECT_LT(r.pcm.Frames(), g_stereoRef.Frames());
            EXPECT_GT(SnrDb(g_stereoRef, r.pcm, 0), 60.0);
        }
    }
}

}  // namespace
