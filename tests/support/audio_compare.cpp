/*
 * Compares decoded 16-bit PCM against a reference decode. ReferenceDecode runs mpg123 on MPEG
 * audio extensions and ffmpeg on everything else, writes a WAV in the temp directory and reads it
 * back. SnrDb scores how closely the test samples match the reference at a given frame offset, as
 * reference energy over difference energy. Align tries every offset in a range on a short stretch
 * of samples extracted once, then scores the winning offset with SnrDb over the whole overlap.
 */
#include "support/audio_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/shell_quote.h"
#include "support/test_support.h"

namespace vl::test {

bool ReferenceDecode(const std::string& path, PcmData& out, bool gapless) {
    std::string wav = TempDir() + "/reference.wav";
    // Only the last four characters are compared, and case matters, so a path of four characters
    // or fewer, or one ending in ".MP3", goes to ffmpeg.
    std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
    std::string cmd = (ext == ".mp3" || ext == ".mp2" || ext == ".mpa")
                          ? std::string("mpg123 -q ") + (gapless ? "--gapless" : "--no-gapless") + " -w " + ShellQuote(wav) + " " + ShellQuote(path)
                          : "ffmpeg -v error -y -i " + ShellQuote(path) + " -c:a pcm_s16le " + ShellQuote(wav);
    // stderr is thrown away, and a non-zero exit returns false before any WAV is read.
    if (RunCommand(cmd + " 2>/dev/null") != 0) return false;
    return ReadWav(wav, out);
}

double SnrDb(const PcmData& ref, const PcmData& test, long offset, size_t from, size_t count) {
    if (ref.channels != test.channels || ref.channels == 0 || ref.bits < 16 || test.bits < 16) return -1000;
    const int ch = ref.channels;
    // Ref frame f is compared with test frame f - offset, and begin and end keep that index inside
    // test. With offset 100, 1000 ref frames and 950 test frames, ref 100..999 meets test 0..899.
    // With offset -50, ref 0..899 meets test 50..949.
    long begin = std::max<long>({0, offset, static_cast<long>(from)});
    long end = std::min<long>(static_cast<long>(ref.Frames()), static_cast<long>(test.Frames()) + offset);
    // count caps end at from + count, counted from from rather than from begin, so a positive
    // offset beyond from shortens the window.
    if (count) end = std::min<long>(end, static_cast<long>(from + count));
    if (end <= begin) return -1000;
    double signal = 0, noise = 0;
    for (long f = begin; f < end; ++f) {
        for (int c = 0; c < ch; ++c) {
            double r = ref.Sample16(static_cast<size_t>(f), c);
            double t = test.Sample16(static_cast<size_t>(f - offset), c);
            signal += r * r;
            noise += (r - t) * (r - t);
        }
    }
    // Identical samples give 200 even when both are silent, while a silent ref against a non-zero
    // test gives -1000.
    if (noise == 0) return 200;
    if (signal == 0) return -1000;
    return 10 * std::log10(signal / noise);
}

namespace {

// The interleaved 16-bit samples of frames [first, end) of pcm.
std::vector<int32_t> Samples16(const PcmData& pcm, size_t first, size_t end) {
    std::vector<int32_t> out;
    for (size_t f = first; f < end; ++f)
        for (int c = 0; c < pcm.channels; ++c) out.push_back(pcm.Sample16(f, c));
    return out;
}

}  // namespace

Alignment Align(const PcmData& ref, const PcmData& test, long maxOffset, long center) {
    Alignment best;
    // A stretch past the encoder delay, long enough to hold several frames.
    const long from = std::max<long>(0, center + maxOffset + 2048);
    const long count = 4096;
    // This default stays only when the formats differ; otherwise the first offset tried replaces
    // it even when it scores -1000.
    best.offset = center - maxOffset;
    if (ref.channels == test.channels && ref.channels > 0 && ref.bits >= 16 && test.bits >= 16) {
        // SnrDb of the stretch at every offset, on the samples taken out once: the probe's
        // ranking is the same, the search many times faster.
        const long ch = ref.channels, refFrames = static_cast<long>(ref.Frames());
        const long testFrames = static_cast<long>(test.Frames());
        const long refEnd = std::min(refFrames, from + count);
        // t holds the test frames that every offset needs: the largest offset starts reading at
        // testFirst, and the smallest stops at testEnd.
        const long testFirst = from - (center + maxOffset);
        const long testEnd = std::min(testFrames, from - (center - maxOffset) + count);
        const std::vector<int32_t> r = Samples16(ref, from, std::max(from, refEnd));
        const std::vector<int32_t> t = Samples16(test, testFirst, std::max(testFirst, testEnd));
        double bestProbe = -1e9;
        for (long off = center - maxOffset; off <= center + maxOffset; ++off) {
            const long end = std::min(refEnd, testFrames + off);
            double snr = -1000;
            if (end > from) {
                int64_t signal = 0, noise = 0;
                const int32_t* rs = r.data();
                // Points at test frame from - off inside t, which begins at frame testFirst, so
                // the largest offset reads t from its start.
                const int32_t* ts = t.data() + (from - off - testFirst) * ch;
                for (long i = 0, n = (end - from) * ch; i < n; ++i) {
                    // The sums are 64-bit because each squared 16-bit difference can reach about
                    // 2^32, and thousands of them are added together.
                    const int64_t d = rs[i] - ts[i];
                    signal += int64_t{rs[i]} * rs[i];
                    noise += d * d;
                }
                snr = noise == 0 ? 200 : signal == 0 ? -1000 : 10 * std::log10(double(signal) / double(noise));
            }
            // The strict comparison keeps the lowest offset among equal scores.
            if (snr > bestProbe) {
                bestProbe = snr;
                best.offset = off;
            }
        }
    }
    // The reported score is recomputed over the whole overlap, so it can differ from the probe
    // score that chose the offset.
    best.snrDb = SnrDb(ref, test, best.offset);
    return best;
}

}  // namespace vl::test
