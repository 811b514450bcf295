// The FFmpeg plug-in that ships with the player, against FFmpeg's own decode of the same files.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lyrics/lyrics_sources.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "support/audio_compare.h"
#include "support/engine_capture.h"
#include "support/engine_harness.h"
#include "support/engine_test_access.h"
#include "support/files_made_once.h"
#include "support/plugin_fixture.h"
#include "support/tag_fixtures.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl;
using namespace vl::test;

namespace {

struct Format {
    const char* file;      // name of the encoded file (its extension picks the container)
    const char* encode;    // ffmpeg output options
    const char* source;    // "s16" (44.1 kHz, 16-bit) or "s24" (44.1 kHz, 24-bit)
    const char* codec;     // as --info names it
    int rate;
    int bits;              // what the plug-in hands over: the source's resolution, float as 32-bit
    int tolerance;         // largest difference to FFmpeg's undithered 16-bit decode, in 16-bit LSB
    bool lossy;            // a seek is checked by SNR (the decoder restarts mid-signal)
    int frameSamples;      // the codec's frame: the length may differ by less than this
    long length;           // frames heard; 0: as many as FFmpeg's own decode gives
};

void PrintTo(const Format& f, std::ostream* out) { *out << f.file; }

const long kSourceFrames = 88200;  // two seconds at 44.1 kHz

const Format kFormats[] = {
    {"aac.m4a", "-c:a aac -b:a 160k", "s16", "aac", 44100, 32, 2, true, 1024, kSourceFrames},
    {"adts.aac", "-c:a aac -b:a 160k -f adts", "s16", "aac", 44100, 32, 2, true, 1024, 0},
    {"alac.m4a", "-c:a alac", "s16", "alac", 44100, 16, 0, false, 1, kSourceFrames},
    {"opus.opus", "-c:a libopus -b:a 128k", "s16", "opus", 48000, 32, 2, true, 960, 96000},
    {"wma.wma", "-c:a wmav2 -b:a 160k", "s16", "wmav2", 44100, 32, 2, true, 2048, 0},
    {"wv.wv", "-c:a wavpack", "s16", "wavpack", 44100, 16, 0, false, 1, kSourceFrames},
    {"wv24.wv", "-c:a wavpack", "s24", "wavpack", 44100, 32, 2, false, 1, kSourceFrames},
    {"tta.tta", "-c:a tta", "s16", "tta", 44100, 16, 0, false, 1, kSourceFrames},
    {"aiff.aiff", "-c:a pcm_s16be", "s16", "pcm_s16be", 44100, 16, 0, false, 1, kSourceFrames},
    // AIFF-C flavours: 24-bit, float, little-endian ("sowt").
    {"aiff24.aiff", "-c:a pcm_s24be", "s16", "pcm_s24be", 44100, 24, 1, false, 1, kSourceFrames},
    {"float.aifc", "-c:a pcm_f32be", "s16", "pcm_f32be", 44100, 32, 1, false, 1, kSourceFrames},
    {"sowt.aifc", "-c:a pcm_s16le -f aiff", "s16", "pcm_s16le", 44100, 16, 0, false, 1, kSourceFrames},
};

std::string g_dir;

std::string Path(const std::string& name) { return g_dir + "/" + name; }

bool Tag(const std::string& file, const std::string& args) {
    return RunCommand("/usr/bin/python3 " + SourceDir() + "/tools/write_tags.py " + file + " " + args) == 0;
}

// FFmpeg's own decode to 16-bit PCM (no dither), as a shell command and as read back.
std::string FfmpegDecodeCommand(const std::string& file) {
    return "ffmpeg -v error -y -i " + file + " -c:a pcm_s16le " + file + "-ref.wav";
}
bool FfmpegDecode(const std::string& file, PcmData& out) {
    return RunCommand(FfmpegDecodeCommand(file)) == 0 && ReadWav(file + "-ref.wav", out);
}

int MaxDifference(const PcmData& ref, size_t refFrom, const PcmData& got) {
    const size_t frames = std::min(got.Frames(), ref.Frames() - std::min(ref.Frames(), refFrom));
    int worst = 0;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < got.channels; ++c)
            worst = std::max(worst, std::abs(got.Sample16(i, c) - ref.Sample16(refFrom + i, c)));
    return worst;
}

// The tail of ref from frame `from`.
PcmData Tail(const PcmData& ref, size_t from) {
    PcmData out = ref;
    const size_t frameBytes = static_cast<size_t>(ref.channels) * static_cast<size_t>(ref.bits / 8);
    out.bytes.erase(out.bytes.begin(), out.bytes.begin() + static_cast<long>(std::min(out.bytes.size(), from * frameBytes)));
    return out;
}

class FfmpegPlugin : public PluginTest {
protected:
    static void SetUpTestSuite() {
        g_dir = TempDir();
        // Two sweeps: tonal (lossy coders keep it without noise substitution) and unique at
        // every offset, so a seek that lands one sample off shows.
        std::string make = "cd \"$OUT\" && sox -q -n -r 44100 -c 2 -b 16 s16.wav"
                           " synth 2.0 sine 100-3000 sine 300-5000 vol 0.5 && "
                           "sox -q -n -r 44100 -c 2 -b 24 s24.wav synth 2.0 sine 100-3000 sine 300-5000 vol 0.5";
        for (const Format& f : kFormats) {
            const std::string extra = std::strcmp(f.source, "s24") == 0 ? " -sample_fmt s32p" : "";
            make += std::string(" && ffmpeg -v error -y -i ") + f.source + ".wav " + f.encode + extra + " " + f.file;
            make += " && " + FfmpegDecodeCommand(f.file);
        }
        ASSERT_TRUE(MakeFilesOnce(make, g_dir));
    }
    const std::string& Home() const override { return g_dir; }
    PcmData Heard(const std::string& file, int seekMs = -1) {
        CaptureOptions options;
        options.seekMs = seekMs;
        options.beforePlay = [&](PlayerEngine& engine) { EXPECT_STREQ(engine.GetSource().name, "plugin") << file; };
        CaptureResult r = PlayToPcm(file, g_dir, options);
        EXPECT_TRUE(r.opened) << file;
        EXPECT_TRUE(r.finished && !r.failed && r.captured) << file;
        if (seekMs >= 0) {
            EXPECT_TRUE(r.seeked) << file;
        }
        return r.pcm;
    }
    std::string Info(const std::string& file) {
        return CaptureCommand("VERSOLUNE_HOME=" + g_dir + " VERSOLUNE_PLUGIN_PATH=" + BinaryDir() + " " + BinaryDir() +
                              "/versolune-play --info " + file);
    }
};

// One format of the table per test.
class FfmpegFormat : public FfmpegPlugin, public ::testing::WithParamInterface<Format> {
protected:
    // FFmpeg's own decode, made with the files.
    static PcmData Reference(const Format& f) {
        PcmData ref;
        EXPECT_TRUE(ReadWav(Path(f.file) + "-ref.wav", ref)) << f.file;
        return ref;
    }
};

TEST_P(FfmpegFormat, PlaysLikeFfmpegWithTheTrueLength) {
    const Format& f = GetParam();
    const PcmData ref = Reference(f);
    ASSERT_GT(ref.Frames(), 0u);
    const size_t expected = f.length ? static_cast<size_t>(f.length) : ref.Frames();
    PcmData got = Heard(Path(f.file));
    EXPECT_EQ(got.bits, f.bits);
    EXPECT_EQ(got.channels, 2);
    EXPECT_EQ(got.sampleRate, f.rate);
    EXPECT_EQ(got.Frames(), expected);
    EXPECT_LE(MaxDifference(ref, 0, got), f.tolerance);

    EngineHarness h;
    ASSERT_TRUE(h.engine.Open(WidePath(Path(f.file))));
    const double lengthMs = 1000.0 * static_cast<double>(expected) / f.rate;
    EXPECT_NEAR(h.engine.GetDuration(), lengthMs, 1000.0 * f.frameSamples / f.rate + 1);
}

TEST_P(FfmpegFormat, SeeksToTheExactSample) {
    const Format& f = GetParam();
    const PcmData ref = Reference(f);
    ASSERT_GT(ref.Frames(), 0u);
    for (int ms : {250, 1250}) {
        SCOPED_TRACE(std::string(f.file) + " at " + std::to_string(ms));
        const size_t from = static_cast<size_t>(f.rate) * static_cast<size_t>(ms) / 1000;
        const size_t expected = (f.length ? static_cast<size_t>(f.length) : ref.Frames()) - from;
        PcmData got = Heard(Path(f.file), ms);
        EXPECT_EQ(got.Frames(), expected);
        if (f.lossy) {
            // A restarted decoder differs a little from one that ran through; one sample
            // off would leave no SNR at all.
            EXPECT_GT(SnrDb(Tail(ref, from), got, 0), 40.0);
        } else {
            EXPECT_LE(MaxDifference(ref, from, got), f.tolerance);
        }
    }
}

// The formats with a place for tags (raw ADTS has none).
class FfmpegTaggedFormat : public FfmpegFormat {};

TEST_P(FfmpegTaggedFormat, TagsOfEveryKind) {
    const Format& f = GetParam();
    const std::string file = Path(std::string("tagged-") + f.file);
    ASSERT_EQ(RunCommand("cp " + Path(f.file) + " " + file), 0);
    ASSERT_TRUE(Tag(file, "'title=Sch\xc3\xb6n \xe2\x99\xab' artist=Someone album=First year=2001 track=7"));
    EngineHarness h;
    ASSERT_TRUE(h.engine.Open(WidePath(file)));
    TagInfo open{}, any{};
    ASSERT_TRUE(h.engine.GetTagInfo(open));
    h.engine.Close();
    ASSERT_TRUE(h.engine.ReadFileTags(WidePath(file), any));
    for (const TagInfo* t : {&open, &any}) {
        EXPECT_EQ(t->title, L"Sch\u00f6n \u266b");
        EXPECT_EQ(t->artist, L"Someone");
        EXPECT_EQ(t->album, L"First");
        EXPECT_EQ(t->year, 2001);
        EXPECT_EQ(t->track, 7);
    }
    const std::string info = Info(file);
    EXPECT_NE(info.find(std::string("source=plugin plugin=ffmpeg codec=") + f.codec + " "), std::string::npos) << info;
    EXPECT_NE(info.find("title=\"Sch\xc3\xb6n \xe2\x99\xab\""), std::string::npos) << info;
}

std::string FormatName(const ::testing::TestParamInfo<Format>& info) {
    std::string name;
    for (const char* c = info.param.file; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

std::vector<Format> TaggedFormats() {
    std::vector<Format> out;
    for (const Format& f : kFormats)
        if (std::strcmp(f.file, "adts.aac") != 0) out.push_back(f);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Formats, FfmpegFormat, ::testing::ValuesIn(kFormats), FormatName);
INSTANTIATE_TEST_SUITE_P(Formats, FfmpegTaggedFormat, ::testing::ValuesIn(TaggedFormats()), FormatName);

// A DSF file of one channel: its header (no tag yet), format and a block of silence.
std::string DsfFile() {
    auto le = [](uint64_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i) & 0xFF);
        return out;
    };
    const std::string format = le(1, 4) + le(0, 4) + le(1, 4) + le(1, 4) + le(2822400, 4) + le(1, 4) +
                               le(4096 * 8, 8) + le(4096, 4) + le(0, 4);
    const std::string data = "data" + le(12 + 4096, 8) + std::string(4096, '\x69');
    const std::string body = "fmt " + le(12 + format.size(), 8) + format + data;
    return "DSD " + le(28, 8) + le(28 + body.size(), 8) + le(0, 8) + body;
}

// Texts of any length and several values of a field, in every container; an APEv2 tag at the
// end of a format TagLib does not know (TAK), and the ID3v2 tag of a DSF file, which it does
// not read either.
TEST_F(FfmpegPlugin, TagsWholeWithEveryValue) {
    const std::string title(300, 'T');
    const std::string args = "title=" + title + " 'artist=First Artist' 'artist=Second Artist' album=Album";
    const std::string tak = Path("fake.tak");
    ASSERT_TRUE(WriteFile(tak, "tBaK" + std::string(4000, '\0')));
    ASSERT_TRUE(Tag(tak, args));
    const std::string dsf = Path("tagged.dsf");
    ASSERT_TRUE(WriteFile(dsf, DsfFile()));
    ASSERT_TRUE(Tag(dsf, args));
    std::vector<std::string> files = {tak, dsf};
    for (const Format& f : kFormats) {
        // ADTS has no place for a tag.
        if (std::strcmp(f.file, "adts.aac") == 0 || std::strcmp(f.file, "wv24.wv") == 0)
            continue;
        files.push_back(Path(std::string("several-") + f.file));
        ASSERT_EQ(RunCommand("cp " + Path(f.file) + " " + files.back()), 0);
        ASSERT_TRUE(Tag(files.back(), args));
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EngineHarness h;
        TagInfo any;
        ASSERT_TRUE(h.engine.ReadFileTags(WidePath(file), any));
        std::vector<TagInfo> read = {any};
        if (file != tak && file != dsf) {
            ASSERT_TRUE(h.engine.Open(WidePath(file)));
            ASSERT_TRUE(h.engine.GetTagInfo(read.emplace_back()));
        }
        for (const TagInfo& t : read) {
            EXPECT_EQ(t.title, WidePath(title));
            EXPECT_EQ(t.artist, L"First Artist; Second Artist");
            EXPECT_EQ(t.album, L"Album");
        }
    }
}

// APE items written in a code page, not UTF-8, read as their bytes say: a TAK file's tag, and a
// WavPack file's while it plays.
TEST_F(FfmpegPlugin, ApeTextsInACodePage) {
    const std::string tag = ApeTextTag("Title", "Caf\xE9 na\xEFve");
    const std::string tak = Path("latin1.tak"), wv = Path("latin1.wv");
    ASSERT_TRUE(WriteFile(tak, "tBaK" + std::string(4000, '\0') + tag));
    ASSERT_TRUE(WriteFile(wv, ReadFile(Path("wv.wv")) + tag));
    for (const std::string& file : {tak, wv}) {
        SCOPED_TRACE(file);
        EngineHarness h;
        std::vector<TagInfo> read(1);
        ASSERT_TRUE(h.engine.ReadFileTags(WidePath(file), read[0]));
        if (file == wv) {
            ASSERT_TRUE(h.engine.Open(WidePath(file)));
            ASSERT_TRUE(h.engine.GetTagInfo(read.emplace_back()));
        }
        for (const TagInfo& t : read) EXPECT_EQ(t.title, L"Caf\u00E9 na\u00EFve");
    }
}

// Lyrics in the tags join the source chain; the tags find the lyrics folder's file.
TEST_F(FfmpegPlugin, EmbeddedLyricsAndTheLyricsFolder) {
    const std::string folder = Path("lyrics");
    ASSERT_EQ(RunCommand("mkdir -p " + folder), 0);
    ASSERT_TRUE(WriteFile(folder + "/Folk - Found.lrc", "[00:02.00]From the folder\n"));
    struct Case {
        const char* file;
        const char* tags;
        LyricsSourceKind kind;
        const wchar_t* firstLine;
    };
    const Case cases[] = {
        {"aac.m4a", "'lyrics=[00:00.50]In the atom'", LyricsSourceKind::kComment, L"In the atom"},
        {"opus.opus", "'lyrics=[00:00.50]In the comment'", LyricsSourceKind::kComment, L"In the comment"},
        {"wma.wma", "'lyrics=[00:00.50]In the attribute'", LyricsSourceKind::kComment, L"In the attribute"},
        {"wv.wv", "'lyrics=[00:00.50]In the APE tag'", LyricsSourceKind::kComment, L"In the APE tag"},
        {"tta.tta", "artist=Folk title=Found", LyricsSourceKind::kFolder, L"From the folder"},
    };
    EngineHarness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = Path(std::string("lyrics-") + c.file);
        ASSERT_EQ(RunCommand("cp " + Path(c.file) + " " + file), 0);
        ASSERT_TRUE(Tag(file, c.tags));
        TagInfo tags{};
        h.engine.ReadFileTags(WidePath(file), tags);
        LyricsModel model;
        const LyricsSource source = LoadLyricsFor(model, WidePath(file), &tags, WidePath(folder));
        EXPECT_STREQ(LyricsSourceName(source.kind), LyricsSourceName(c.kind));
        ASSERT_TRUE(model.IsLoaded());
        ASSERT_GT(model.GetTagCount(), 0);
        EXPECT_EQ(model.GetLine(model.GetTag(0).lineIndex).text, c.firstLine);
    }
}

TEST_F(FfmpegPlugin, AnItunesLengthAtomCutsThePadding) {
    const std::string file = Path("smpb.m4a");
    ASSERT_EQ(RunCommand("cp " + Path("aac.m4a") + " " + file), 0);
    // Priming 1024 (the edit list drops it already), and a signal of 80000 samples.
    ASSERT_TRUE(Tag(file, "'itunsmpb= 00000000 00000400 00000000 0000000000013880 00000000 00000000'"));
    PcmData ref;
    ASSERT_TRUE(FfmpegDecode(Path("aac.m4a"), ref));
    PcmData got = Heard(file);
    EXPECT_EQ(got.Frames(), 80000u);
    EXPECT_LE(MaxDifference(ref, 0, got), 2);
    EngineHarness h;
    ASSERT_TRUE(h.engine.Open(WidePath(file)));
    EXPECT_NEAR(h.engine.GetDuration(), 80000 * 1000 / 44100, 1);
}

// The first `frames` frames of pcm.
PcmData Head(const PcmData& pcm, size_t frames) {
    PcmData out = pcm;
    out.bytes.resize(std::min(out.bytes.size(), frames * static_cast<size_t>(pcm.channels) * static_cast<size_t>(pcm.bits / 8)));
    return out;
}

// Frames [from, end) of a followed by all of b.
PcmData Joined(const PcmData& a, size_t from, const PcmData& b) {
    PcmData out = Tail(a, from);
    out.bytes.insert(out.bytes.end(), b.bytes.begin(), b.bytes.end());
    return out;
}

// Two files cut from one sweep at a sample that is no codec frame boundary join through the
// engine's queue without a sample added or lost; a seek back into the first file before the
// join is heard returns to it, and the join comes again at its end.
TEST_F(FfmpegPlugin, FilesCutFromOneToneJoinWithoutAGap) {
    struct Case {
        const char* name;
        const char* encode;
        int rate;
        bool smpb;  // AAC: the length written as an iTunSMPB atom
    };
    const Case cases[] = {
        {"aac.m4a", "-c:a aac -b:a 160k", 44100, true},
        {"opus.opus", "-c:a libopus -b:a 128k", 48000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long total = 3L * c.rate, cut = 3L * c.rate / 2 + 77;
        const std::string tone = std::string("sweep-") + c.name + ".wav";
        const std::string firstName = std::string("first-") + c.name, secondName = std::string("second-") + c.name;
        std::string make = "cd \"$OUT\" && sox -q -n -r " + std::to_string(c.rate) + " -c 2 -b 16 " + tone +
                           " synth 3.0 sine 100-3000 sine 300-5000 vol 0.5 && sox " + tone + " " + firstName +
                           ".wav trim 0 " + std::to_string(cut) + "s && sox " + tone + " " + secondName + ".wav trim " +
                           std::to_string(cut) + "s";
        for (const std::string& part : {firstName, secondName})
            make += " && ffmpeg -v error -y -i " + part + ".wav " + c.encode + " " + part;
        const std::string tagger = SourceDir() + "/tools/write_tags.py";
        if (c.smpb) {
            char atom[80];
            for (const auto& [file, frames] : {std::pair{firstName, cut}, std::pair{secondName, total - cut}}) {
                std::snprintf(atom, sizeof atom, "' 00000000 00000400 00000000 %016lX 00000000 00000000'", frames);
                make += " && /usr/bin/python3 " + tagger + " " + file + " itunsmpb=" + atom;
            }
        }
        ASSERT_TRUE(MakeFilesOnce(make, g_dir, {tagger}));
        const std::string first = Path(firstName), second = Path(secondName);
        const PcmData a = Heard(first), b = Heard(second);
        ASSERT_EQ(long(a.Frames()), cut);
        ASSERT_EQ(long(b.Frames()), total - cut);

        CaptureOptions joined;
        joined.next = second;
        CaptureResult r = PlayToPcm(first, g_dir, joined);
        EXPECT_TRUE(r.queued);
        EXPECT_TRUE(r.finished && !r.failed);
        EXPECT_EQ(r.tracks, 1);
        // Each file as it decodes alone, one after the other: not a sample more or less.
        ASSERT_EQ(r.pcm.Frames(), a.Frames() + b.Frames());
        EXPECT_EQ(MaxDifference(Joined(a, 0, b), 0, r.pcm), 0);
        // Both halves stand where they stood in the source (a lossy coder's error at the cut
        // itself is the coder's, and shows in each file alone as well).
        PcmData source;
        ASSERT_TRUE(ReadWav(Path(tone), source));
        for (size_t from : {size_t(0), size_t(cut)}) {
            const size_t count = from ? size_t(total - cut) : size_t(cut);
            const Alignment at = Align(Head(Tail(source, from), count), Head(Tail(r.pcm, from), count), 1024);
            EXPECT_EQ(at.offset, 0) << "from " << from;
            EXPECT_GT(at.snrDb, 20.0) << "from " << from;
        }

        // Real time with a long buffer: the decoder is in the second file while the first is
        // heard, and a seek into the first goes back to it.
        const int seekMs = 1000;  // half a second before the join
        CaptureOptions back;
        back.next = second;
        back.realTime = true;
        back.beforePlay = [](PlayerEngine& engine) {
            OutputSettings settings;
            engine.GetOutputSettings(settings);
            settings.bufferLenMs = 2000;
            EXPECT_TRUE(engine.SetOutputSettings(settings));
        };
        bool ahead = false, sought = false;
        std::wstring pathAfterSeek;
        back.whilePlaying = [&](PlayerEngine& engine) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!(ahead = EngineTestAccess::JoinAhead(engine)) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sought = ahead && engine.Seek(seekMs);
            pathAfterSeek = engine.GetPath();
        };
        r = PlayToPcm(first, g_dir, back);
        ASSERT_TRUE(ahead);
        EXPECT_TRUE(sought);
        EXPECT_EQ(pathAfterSeek, WidePath(first));
        EXPECT_TRUE(r.finished && !r.failed);
        EXPECT_EQ(r.tracks, 1);
        // What was heard before the seek, then the first file from the seek, then the second.
        const size_t from = size_t(c.rate) * seekMs / 1000;
        const PcmData expected = Joined(a, from, b);
        ASSERT_GE(r.pcm.Frames(), expected.Frames());
        const PcmData rest = Tail(r.pcm, r.pcm.Frames() - expected.Frames());
        EXPECT_EQ(MaxDifference(rest, a.Frames() - from, b), 0);
        // The decoder restarted at the seek: close to the run-through decode, not equal.
        EXPECT_GT(SnrDb(expected, rest, 0, 0, a.Frames() - from), 40.0);
    }
}

// The built-in inputs and the FLAC plug-in keep their files; what only FFmpeg plays is taken
// whatever its name.
void MakeNamedFiles() {
    ASSERT_EQ(RunCommand("cd " + g_dir + " && lame --quiet s16.wav own.mp3 && oggenc -Q -o own.ogg s16.wav && "
                         "flac -s -f -o own.flac s16.wav && cp s16.wav own.wav && cp opus.opus opus-named.ogg && "
                         "cp aac.m4a aac-named.xyz"), 0);
}

TEST_F(FfmpegPlugin, LeavesTheBuiltInFormatsAlone) {
    MakeNamedFiles();
    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"own.mp3", "source=mpeg "},
        {"own.ogg", "source=ogg "},
        {"own.wav", "source=wav "},
        {"own.flac", "source=plugin plugin=flac "},
        {"opus-named.ogg", "source=plugin plugin=ffmpeg codec=opus "},
        {"aac-named.xyz", "source=plugin plugin=ffmpeg codec=aac "},
    };
    for (const Case& c : cases) {
        const std::string info = Info(Path(c.file));
        EXPECT_EQ(info.rfind(c.says, 0), 0u) << c.file << ": " << info;
    }
}

// FFmpeg's libraries are mapped only once a file gets past what the plug-in can tell without
// them (the dynamic loader's own log names every library it maps).
TEST_F(FfmpegPlugin, LoadsFfmpegOnlyForAFileItMayTake) {
    MakeNamedFiles();
    struct Case {
        const char* file;
        bool loads;
    };
    const Case cases[] = {
        {"own.mp3", false},
        {"own.ogg", false},
        {"own.flac", false},
        {"opus-named.ogg", true},
        {"aac-named.xyz", true},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string log = CaptureCommand("LD_DEBUG=files VERSOLUNE_HOME=" + g_dir + " VERSOLUNE_PLUGIN_PATH=" +
                                                   BinaryDir() + " " + BinaryDir() + "/versolune-play --audio null-fast -q " +
                                                   Path(c.file) + " 2>&1 >/dev/null",
                                               &status);
        EXPECT_EQ(status, 0) << c.file;
        EXPECT_NE(log.find("versolune_ffmpeg.so"), std::string::npos) << c.file << ": the plug-in was not loaded";
        EXPECT_EQ(log.find("file=libavcodec") != std::string::npos, c.loads) << c.file;
    }
}

// Rates no sound device plays come out at one it does, with the tone and the length kept; a
// WAV at such a rate is the plug-in's too (the built-in reader hands the device the file's rate).
TEST_F(FfmpegPlugin, RatesBeyondTheDevicesArePlayedResampled) {
    struct Row {
        const char* file;
        int fileRate;
        int channels;
        int bits;
        int frequency;
        int heardRate;
    } rows[] = {
        {"r768.aiff", 768000, 1, 16, 1000, 384000},
        {"r705.wav", 705600, 2, 24, 1000, 352800},
        {"r1411.aifc", 1411200, 1, 32, 1000, 352800},
        {"r800.aiff", 800, 1, 16, 100, 1600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = Path(row.file);
        ASSERT_EQ(RunCommand("sox -q -n -r " + std::to_string(row.fileRate) + " -c " + std::to_string(row.channels) +
                             " -b " + std::to_string(row.bits) + (row.bits == 32 ? " -e floating-point " : " ") + path +
                             " synth 0.5 sine " + std::to_string(row.frequency) + " vol 0.5"), 0);
        const PcmData got = Heard(path);
        EXPECT_EQ(got.sampleRate, row.heardRate);
        EXPECT_EQ(got.channels, row.channels);
        EXPECT_NEAR(static_cast<double>(got.Frames()), row.heardRate / 2.0, row.heardRate / 200.0);
        // The tone's pitch: its rising zero crossings in the half second heard.
        int crossings = 0;
        for (size_t i = 1; i < got.Frames(); ++i) crossings += got.Sample16(i - 1, 0) < 0 && got.Sample16(i, 0) >= 0;
        EXPECT_NEAR(crossings, row.frequency / 2, row.frequency / 100 + 1);
        int peak = 0;
        for (size_t i = 0; i < got.Frames(); ++i) peak = std::max(peak, std::abs(int{got.Sample16(i, 0)}));
        EXPECT_NEAR(peak, 16384, 1200) << "the level is kept";
    }
}

TEST_F(FfmpegPlugin, DamagedFilesFailClearlyOrPlayToAnEnd) {
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -i " + Path("s16.wav") + " -c:a aac -movflags +faststart " +
                         Path("front.m4a")), 0);
    const std::string front = ReadFile(Path("front.m4a"));
    const std::string back = ReadFile(Path("aac.m4a"));  // moov written after the data
    const std::string opus = ReadFile(Path("opus.opus"));
    ASSERT_FALSE(front.empty() || back.empty() || opus.empty());
    std::string damagedOpus = opus;
    for (size_t i = opus.size() / 3; i < opus.size() / 3 + 600; ++i) damagedOpus[i] = static_cast<char>(i * 7);
    std::string noise(40000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct Case {
        const char* file;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"cut-front.m4a", front.substr(0, front.size() / 2), true},  // index intact, data cut
        {"no-moov.m4a", back.substr(0, back.size() / 2), false},     // the index never came
        {"noise.m4a", noise, false},
        {"empty.m4a", std::string(), false},
        {"damaged.opus", damagedOpus, true},
    };
    SetAudioBackend("null-fast");
    EngineHarness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(WriteFile(Path(c.file), c.bytes));
        const bool opened = h.engine.Open(WidePath(Path(c.file)));
        EXPECT_EQ(opened, c.opens);
        if (!opened) continue;
        ASSERT_TRUE(h.engine.Play());
        EXPECT_TRUE(h.WaitForState(kStopped, 20000));
    }
}

}  // namespace
