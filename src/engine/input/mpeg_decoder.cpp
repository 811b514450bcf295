#include "engine/input/mpeg_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/effects/equalizer_bands.h"
#include "engine/effects/equalizer_design.h"
#include "engine/effects/pcm_sample.h"

namespace vl {

namespace {

constexpr int32_t kUnityGain = 0x10000000;  // 1.0 in Q28
// libmad's errors from here on are in a frame's body, its header having decoded.
constexpr int kFirstBodyError = 0x0200;

// The equalizer's factor of each subband and the rounded samples beyond which the product
// saturates: above[i] = INT32_MAX / factor, below[i] = -(2^31 / factor).
struct SubbandScale {
    int32_t factor[32], above[32], below[32];
};

// Each subband sample rounded to Q16, ((s + 2048) >> 12), times its factor, saturating instead of
// wrapping round. All in 32 bits (the rounding as s >> 12 plus bit 11; the saturation by the
// bounds), so that it vectorises.
VL_SAMPLE_LOOP void ScaleSubbands(mad_fixed_t (*__restrict sb)[32], int slots, const SubbandScale& __restrict scale) {
    for (int s = 0; s < slots; ++s) {
        for (int i = 0; i < 32; ++i) {
            const int32_t q = (sb[s][i] >> 12) + ((sb[s][i] >> 11) & 1);
            // Unsigned, so the product of a sample that saturates may wrap: it is not taken.
            const auto v = static_cast<int32_t>(static_cast<uint32_t>(q) * static_cast<uint32_t>(scale.factor[i]));
            sb[s][i] = q > scale.above[i] ? INT32_MAX : (q < scale.below[i] ? INT32_MIN : v);
        }
    }
}

}  // namespace

void ComputeSubbandGains(const EqualizerParams& params, int32_t gains[32]) {
    for (int i = 0; i < 32; ++i)
        gains[i] = static_cast<int32_t>(std::pow(10.0, SubbandEqualizerLevelDb(params, kSubbandBand[i]) * 0.05) * 268435456.0 + 0.5);
}

int32_t ScaleSample(mad_fixed_t sample, int bits) {
    int b = bits > 24 ? 24 : bits;
    int64_t s = static_cast<int64_t>(sample) + (int64_t{1} << (28 - b));
    if (s < -0x10000000) s = -0x10000000;
    if (s > 0x0FFFFFFF) s = 0x0FFFFFFF;
    return static_cast<int32_t>(s >> (29 - b));
}

MpegDecoder* MpegDecoder::Create() {
    MpegDecoder* d = new (std::nothrow) MpegDecoder();
    if (!d) return nullptr;
    mad_stream_init(&d->stream_);
    mad_frame_init(&d->frame_);
    mad_synth_init(&d->synth_);
    // The bit reservoir and the overlap libmad would allocate at its first Layer III frame, which
    // may come while playing (a run that goes on into an MPEG file); the finish calls free them.
    d->stream_.main_data = static_cast<unsigned char(*)[MAD_BUFFER_MDLEN]>(std::malloc(MAD_BUFFER_MDLEN));
    d->frame_.overlap = static_cast<mad_fixed_t(*)[2][32][18]>(std::calloc(2 * 32 * 18, sizeof(mad_fixed_t)));
    if (!d->stream_.main_data || !d->frame_.overlap) {
        d->Destroy();
        return nullptr;
    }
    for (int32_t& g : d->gains_) g = kUnityGain;
    d->eqEnabled_ = 0;
    d->pendingSamples_ = 0;
    return d;
}

void MpegDecoder::Reset() {
    // The bit reservoir and the overlap libmad allocated at its first frame are kept; their
    // contents go as a fresh decoder's would (init leaves them unset, mute clears the overlap).
    unsigned char(*mainData)[MAD_BUFFER_MDLEN] = stream_.main_data;
    mad_stream_init(&stream_);
    stream_.main_data = mainData;
    mad_fixed_t(*overlap)[2][32][18] = frame_.overlap;
    mad_frame_init(&frame_);
    frame_.overlap = overlap;
    mad_frame_mute(&frame_);
    mad_synth_init(&synth_);
    std::fill(std::begin(clipStats_), std::end(clipStats_), 0);
    pendingSamples_ = 0;
    frameEnd_ = 0;
    skip_ = 0;
    limit_ = UINT64_MAX;
    outChannels_ = 0;
}

void MpegDecoder::Destroy() {
    mad_frame_finish(&frame_);
    mad_stream_finish(&stream_);
    delete this;
}

void MpegDecoder::SetEqualizer(const EqualizerParams& params) {
    int32_t gains[32];
    ComputeSubbandGains(params, gains);
    std::lock_guard<std::mutex> lock(eqLock_);
    std::memcpy(gains_, gains, sizeof(gains_));
    eqEnabled_ = params.enable;
}

// Scales the frame's subband samples before synthesis.
void MpegDecoder::Equalize() {
    int32_t gains[32];
    {
        std::lock_guard<std::mutex> lock(eqLock_);
        if (!eqEnabled_) return;
        std::memcpy(gains, gains_, sizeof(gains));
    }
    SubbandScale scale;
    for (int i = 0; i < 32; ++i) {
        const auto f = static_cast<int32_t>((static_cast<int64_t>(gains[i]) + 0x8000) >> 16);
        scale.factor[i] = f;
        // The gains make every factor positive; a zero one would scale to 0 without bounds.
        scale.above[i] = f > 0 ? INT32_MAX / f : INT32_MAX;
        scale.below[i] = f > 0 ? static_cast<int32_t>(-(int64_t{1} << 31) / f) : INT32_MIN;
    }
    const int channels = MAD_NCHANNELS(&frame_.header);
    const int slots = MAD_NSBSAMPLES(&frame_.header);
    for (int ch = 0; ch < channels; ++ch) ScaleSubbands(frame_.sbsample[ch], slots, scale);
}

int MpegDecoder::OutChannels() const {
    if (outChannels_ == 1 || outChannels_ == 2) return outChannels_;
    return synth_.pcm.channels == 1 ? 1 : 2;
}

uint32_t MpegDecoder::WriteSamples(uint8_t* out, uint32_t from, uint32_t count, int bits) {
    const int outCh = OutChannels();
    const bool srcStereo = synth_.pcm.channels == 2;
    const mad_fixed_t* left = synth_.pcm.samples[0];
    const mad_fixed_t* right = srcStereo ? synth_.pcm.samples[1] : synth_.pcm.samples[0];
    uint8_t* p = out;
    if (bits == 16 && (outCh == 2 || !srcStereo)) {
        // The path every track takes: same channel layout, 16 bits, no per-sample switches.
        auto scale16 = [](mad_fixed_t v) -> int16_t {
            int64_t s = static_cast<int64_t>(v) + (int64_t{1} << 12);
            s = s < -0x10000000 ? -0x10000000 : (s > 0x0FFFFFFF ? 0x0FFFFFFF : s);
            return static_cast<int16_t>(s >> 13);
        };
        if (outCh == 2) {
            for (uint32_t i = from; i < from + count; ++i, p += 4) {
                const int16_t pair[2] = {scale16(left[i]), scale16(right[i])};
                std::memcpy(p, pair, 4);
            }
        } else {
            for (uint32_t i = from; i < from + count; ++i, p += 2) {
                const int16_t v = scale16(left[i]);
                std::memcpy(p, &v, 2);
            }
        }
        return static_cast<uint32_t>(p - out);
    }
    for (uint32_t i = from; i < from + count; ++i) {
        mad_fixed_t l = left[i];
        mad_fixed_t r = right[i];
        if (outCh == 1 && srcStereo) l = (l >> 1) + (r >> 1);
        for (int c = 0; c < outCh; ++c) {
            int32_t v = ScaleSample(c == 0 ? l : r, bits);
            switch (bits) {
            case 8:
                *p++ = static_cast<uint8_t>(v + 128);
                break;
            case 24:
                *p++ = static_cast<uint8_t>(v);
                *p++ = static_cast<uint8_t>(v >> 8);
                *p++ = static_cast<uint8_t>(v >> 16);
                break;
            case 32: {
                uint32_t u = static_cast<uint32_t>(v) << 8;
                *p++ = static_cast<uint8_t>(u);
                *p++ = static_cast<uint8_t>(u >> 8);
                *p++ = static_cast<uint8_t>(u >> 16);
                *p++ = static_cast<uint8_t>(u >> 24);
                break;
            }
            default:
                *p++ = static_cast<uint8_t>(v);
                *p++ = static_cast<uint8_t>(v >> 8);
                break;
            }
        }
    }
    return static_cast<uint32_t>(p - out);
}

int MpegDecoder::Decode(const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outBytes,
                        uint32_t& consumed, uint32_t& produced, int bits, int halfRate) {
    consumed = produced = 0;
    if (bits != 8 && bits != 24 && bits != 32) bits = 16;

    if (pendingSamples_ > 0) {
        uint32_t frameBytes = static_cast<uint32_t>(bits / 8 * OutChannels());
        uint32_t n = std::min<uint32_t>(pendingSamples_, outBytes / frameBytes);
        uint32_t written = WriteSamples(out, frameEnd_ - pendingSamples_, n, bits);
        produced += written;
        pendingSamples_ -= n;
        if (pendingSamples_ > 0) return kOutputFull;
        if (inLen == 0) return kFrameDone;
        out += written;
        outBytes -= written;
    }
    if (!in || inLen == 0) return kNeedInput;

    mad_stream_buffer(&stream_, in, inLen);
    if (mad_frame_decode(&frame_, &stream_) != 0) {
        if (stream_.error == MAD_ERROR_BUFLEN) return kNeedInput;
        if (!MAD_RECOVERABLE(stream_.error)) return kFatal;
        // A frame whose header was good but whose body is not (no bit reservoir after a
        // seek, damage) plays as silence: every frame keeps its place in time.
        if (stream_.error < kFirstBodyError || stream_.next_frame <= in) return kRecoverable;
        mad_frame_mute(&frame_);
    }
    Equalize();
    int options = halfRate ? (stream_.options | MAD_OPTION_HALFSAMPLERATE)
                           : (stream_.options & ~MAD_OPTION_HALFSAMPLERATE);
    mad_stream_options(&stream_, options);
    mad_synth_frame(&synth_, &frame_);

    consumed = static_cast<uint32_t>(stream_.next_frame - in);
    const uint32_t length = synth_.pcm.length;
    const uint32_t start = static_cast<uint32_t>(std::min<uint64_t>(skip_, length));
    skip_ -= start;
    const uint32_t available = static_cast<uint32_t>(std::min<uint64_t>(length - start, limit_));
    limit_ -= available;
    frameEnd_ = start + available;
    uint32_t frameBytes = static_cast<uint32_t>(bits / 8 * OutChannels());
    uint32_t n = std::min<uint32_t>(available, outBytes / frameBytes);
    produced += WriteSamples(out, start, n, bits);
    pendingSamples_ = available - n;
    return pendingSamples_ > 0 ? kOutputFull : kFrameDone;
}

}  // namespace vl
