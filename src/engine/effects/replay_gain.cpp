/*
 * Picks a replay-gain scale from a file's tags and the user's settings, and applies it to PCM in
 * place. ChooseReplayGain takes the album, track or encoder gain, or the untagged level, caps the
 * scale, and with clipping prevention lowers it to the tagged peak. ReplayGain keeps settings,
 * tags and album order under mutex_; each setter calls Update, which stores a Q16 gain, a guarded
 * flag and a new generation that Apply reads without the lock. When guarded, Apply measures each
 * buffer's peak and keeps a limit that only falls until the generation changes.
 */
#include "engine/effects/replay_gain.h"

#include <algorithm>
#include <cmath>

#include "engine/effects/pcm_sample.h"

namespace vl {

namespace {

constexpr double kMaxScale = 16.0;  // +24 dB: beyond, a tag is damaged rather than quiet

// Clamps in 64 bits before narrowing, so T only ever receives a value inside [lo, hi].
template <typename T>
T Clamp(int64_t v, int64_t lo, int64_t hi) {
    return static_cast<T>(std::min(std::max(v, lo), hi));
}

// 16-bit samples at gain g in Q16: (s * g + 32768) >> 16, saturated. With g = gh * 65536 + gl
// (gl 0..65535) that is s * gh + ((s * gl + 32768) >> 16), whose steps all fit 32 bits, so the
// loop vectorises.
VL_SAMPLE_LOOP void Scale16(int16_t* __restrict s, uint32_t count, int32_t gh, int32_t gl) {
    // With g = 1.5 (98304), gh = 1 and gl = 32768: s = 1000 gives 1000 + ((32768000 + 32768) >>
    // 16) = 1000 + 500 = 1500.
    for (uint32_t k = 0; k < count; ++k) s[k] = static_cast<int16_t>(Clamp16(s[k] * gh + ((s[k] * gl + 32768) >> 16)));
}

VL_SAMPLE_LOOP int32_t Peak16(const int16_t* __restrict s, uint32_t count) {
    int32_t peak = 0;
    // The cast to 32 bits comes first, so -32768 gives 32768 rather than overflowing a 16-bit abs.
    for (uint32_t k = 0; k < count; ++k) peak = std::max(peak, std::abs(static_cast<int32_t>(s[k])));
    return peak;
}

int32_t Sample24(const uint8_t* p) {
    // Little-endian bytes, then sign-extended by hand: FF FF FF gives 0xFFFFFF, which becomes -1.
    const int32_t s = p[0] | (p[1] << 8) | (p[2] << 16);
    return (s & 0x800000) ? s - 0x1000000 : s;
}

int32_t Sample32(const uint8_t* p) {
    // p[3] is widened to unsigned before its shift, so a high top byte cannot overflow a signed
    // int.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

// The largest magnitude among the samples, and the largest full scale allows.
struct Peak {
    int64_t peak = 0;
    int64_t fullScale = 0;
};

Peak PeakOf(const uint8_t* data, uint32_t length, int bits) {
    Peak p;
    switch (bits) {
        case 8:
            p.fullScale = 127;
            // 8-bit samples are measured around 128, so the byte 0 counts as 128, one above
            // fullScale.
            for (uint32_t i = 0; i < length; ++i) p.peak = std::max<int64_t>(p.peak, std::abs(int32_t(data[i]) - 128));
            break;
        case 16:
            p.fullScale = 32767;
            // length / 2 drops a trailing odd byte; it is neither measured nor scaled.
            ForEachChunk16Read(data, length / 2, [&p](const int16_t* s, uint32_t n) { p.peak = std::max<int64_t>(p.peak, Peak16(s, n)); });
            break;
        case 24:
            p.fullScale = 8388607;
            for (uint32_t i = 0; i + 3 <= length; i += 3) p.peak = std::max<int64_t>(p.peak, std::abs(int64_t{Sample24(data + i)}));
            break;
        case 32:
            p.fullScale = INT32_MAX;
            for (uint32_t i = 0; i + 4 <= length; i += 4) p.peak = std::max<int64_t>(p.peak, std::abs(int64_t{Sample32(data + i)}));
            break;
        // An unknown width gives a peak of 0, which sets no limit in Apply.
        default:
            break;
    }
    return p;
}

}  // namespace

ReplayGainChoice ChooseReplayGain(const ReplayGainTags& tags, const ReplayGainSettings& settings, bool albumInOrder) {
    ReplayGainChoice c;
    if (settings.mode == kReplayGainOff) return c;
    // Auto wants the album gain only while the album plays in order.
    const bool wantAlbum = settings.mode == kReplayGainAlbum || (settings.mode == kReplayGainAuto && albumInOrder);
    double peak = 0;
    // The gain asked for, else the other one the file has.
    if (tags.hasAlbum && (wantAlbum || !tags.hasTrack)) {
        c.source = "album";
        c.gainDb = tags.albumGain + settings.preampDb;
        peak = tags.albumPeak;
    } else if (tags.hasTrack) {
        c.source = "track";
        c.gainDb = tags.trackGain + settings.preampDb;
        peak = tags.trackPeak;
    } else if (tags.hasEncoder && settings.useEncoderGain) {
        c.source = "lame";
        c.gainDb = tags.encoderGain + settings.preampDb;
        peak = tags.encoderPeak;
    } else {
        c.source = "none";
        c.gainDb = settings.untaggedDb;
    }
    // A gain of -6 dB gives about 0.501; +30 dB would give 31.6 and is capped at 16.
    c.scale = std::min(std::pow(10.0, c.gainDb / 20.0), kMaxScale);
    // The tagged peak is treated with 1.0 as full scale: scale 2 with peak 0.8 gives 1.6, so the
    // scale drops to 1.25.
    if (settings.preventClipping && peak > 0 && c.scale * peak > 1.0) c.scale = 1.0 / peak;
    // A peak the file does not tell (or one measured by another decoder) is watched as the
    // audio passes; only a known peak with prevention switched off may clip.
    c.guarded = c.scale > 1.0 && (peak <= 0 || settings.preventClipping);
    return c;
}

void ReplayGain::SetSettings(const ReplayGainSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
    // Out-of-range modes and levels are pulled to their nearest bound rather than rejected.
    settings_.mode = std::clamp(settings.mode, 0, 3);
    settings_.preampDb = std::clamp(settings.preampDb, -15, 15);
    settings_.untaggedDb = std::clamp(settings.untaggedDb, -15, 15);
    Update();
}

ReplayGainSettings ReplayGain::Settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void ReplayGain::SetTags(const ReplayGainTags& tags) {
    std::lock_guard<std::mutex> lock(mutex_);
    tags_ = tags;
    active_ = true;
    Update();
}

void ReplayGain::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    tags_ = ReplayGainTags{};
    // Inactive, Update and Choice both give a default choice, whatever the settings say.
    active_ = false;
    Update();
}

ReplayGainTags ReplayGain::Tags() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tags_;
}

void ReplayGain::SetAlbumInOrder(bool inOrder) {
    std::lock_guard<std::mutex> lock(mutex_);
    albumInOrder_ = inOrder;
    Update();
}

ReplayGainChoice ReplayGain::Choice() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_ ? ChooseReplayGain(tags_, settings_, albumInOrder_) : ReplayGainChoice{};
}

void ReplayGain::Update() {
    const ReplayGainChoice c = active_ ? ChooseReplayGain(tags_, settings_, albumInOrder_) : ReplayGainChoice{};
    // Q16 fixed point: a scale of 0.5 becomes 32768, and exactly 65536 means unity, which Apply
    // skips.
    gainQ16_ = static_cast<int32_t>(std::lround(c.scale * 65536.0));
    guarded_ = c.guarded;
    // A new generation makes Apply drop the limit it measured under the previous gain.
    ++generation_;
}

void ReplayGain::Apply(uint8_t* data, uint32_t length, int bits) {
    int64_t g = gainQ16_.load(std::memory_order_relaxed);
    if (g == 65536 || !data) return;
    if (guarded_.load(std::memory_order_relaxed)) {
        // The scale only falls during a track: each buffer is scaled by at most what lets the
        // loudest sample so far reach the ceiling, a hair below full scale.
        const uint32_t generation = generation_.load(std::memory_order_relaxed);
        if (generation != seenGeneration_) {
            seenGeneration_ = generation;
            limitQ16_ = INT64_MAX;
        }
        const Peak p = PeakOf(data, length, bits);
        // The ceiling is full scale less 1%: at 16 bits that is 32767 - 327 = 32440, and a peak of
        // 20000 gives (32440 << 16) / 20000 = 106298, about 1.62.
        if (p.peak > 0) limitQ16_ = std::min(limitQ16_, ((p.fullScale - p.fullScale / 100) << 16) / p.peak);
        g = std::min(g, limitQ16_);
        // The limit can bring g down to exactly unity, and then the samples stay untouched.
        if (g == 65536) return;
    }
    // Adding 32768 before the arithmetic shift rounds halves upward; s * g stays within 64 bits,
    // since s is below 2^31 and g at most 2^20.
    const auto scale = [g](int64_t s) { return (s * g + 32768) >> 16; };
    switch (bits) {
        case 8:
            for (uint32_t i = 0; i < length; ++i) data[i] = Clamp<uint8_t>(scale(int64_t(data[i]) - 128) + 128, 0, 255);
            break;
        case 16: {
            // The integer part and the 16-bit fraction of g, the split Scale16 expects.
            const auto gh = static_cast<int32_t>(g >> 16), gl = static_cast<int32_t>(g & 0xFFFF);
            ForEachChunk16(data, length / 2, [gh, gl](int16_t* s, uint32_t n) { Scale16(s, n, gh, gl); });
            break;
        }
        case 24:
            for (uint32_t i = 0; i + 3 <= length; i += 3) {
                // The result is saturated to the 24-bit range, then written back little-endian.
                const int32_t v = Clamp<int32_t>(scale(Sample24(data + i)), -8388608, 8388607);
                data[i] = static_cast<uint8_t>(v & 0xFF);
                data[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
                data[i + 2] = static_cast<uint8_t>((v >> 16) & 0xFF);
            }
            break;
        case 32:
            for (uint32_t i = 0; i + 4 <= length; i += 4) {
                const int32_t v = Clamp<int32_t>(scale(Sample32(data + i)), INT32_MIN, INT32_MAX);
                for (int k = 0; k < 4; ++k) data[i + k] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
            }
            break;
        default:
            break;
    }
}

}  // namespace vl
