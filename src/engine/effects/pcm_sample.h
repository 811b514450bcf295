#pragma once
// Sample access shared by the effects: 16-bit samples may sit at odd addresses inside a
// buffer, and 8-bit samples are unsigned around 128.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/sample_width.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vl {

inline int32_t ReadPcm16(const uint8_t* p) {
    int16_t s;
    std::memcpy(&s, p, sizeof s);
    return s;
}

inline void WritePcm16(uint8_t* p, int32_t v) {
    int16_t s = static_cast<int16_t>(v);
    std::memcpy(p, &s, sizeof s);
}

inline int32_t Clamp16(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// 8-bit sample to the 16-bit range: (s - 128) << 8.
inline int32_t Pcm8To16(uint8_t s) { return (static_cast<int32_t>(s) - 128) * 256; }

// A 16-bit value back to an 8-bit sample around 128.
inline uint8_t Pcm16To8(int32_t v) { return static_cast<uint8_t>(std::clamp<int32_t>((v >> 8) + 128, 0, 255)); }

// Loops over samples also get an AVX2 build, picked at load time on processors that have it:
// the baseline x86-64 vector set has no 32-bit multiply. Elsewhere the one portable build, and
// under the thread checker too, whose runtime is not ready when the load-time choice runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VL_SAMPLE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VL_SAMPLE_LOOP
#endif

// Runs fn(int16_t* samples, uint32_t count) over 16-bit PCM through an aligned local copy of
// at most kPcmChunk samples at a time (an even number, so stereo chunks hold whole frames).
// The effects' inner loops then work on a plain typed array that the compiler can vectorise,
// whatever the address of the buffer's bytes.
constexpr uint32_t kPcmChunk = 1024;

// The walk itself; a read-only buffer (const bytes) gets nothing copied back.
template <typename Byte, typename Fn>
void WalkChunks16(Byte* data, uint32_t samples, Fn fn) {
    alignas(32) int16_t chunk[kPcmChunk];
    while (samples > 0) {
        const uint32_t n = samples < kPcmChunk ? samples : kPcmChunk;
        std::memcpy(chunk, data, n * sizeof(int16_t));
        fn(chunk, n);
        if constexpr (!std::is_const_v<Byte>) std::memcpy(data, chunk, n * sizeof(int16_t));
        data += n * sizeof(int16_t);
        samples -= n;
    }
}

template <typename Fn>
void ForEachChunk16(uint8_t* data, uint32_t samples, Fn fn) {
    WalkChunks16(data, samples, fn);
}

// The same walk for a pass that only reads the samples.
template <typename Fn>
void ForEachChunk16Read(const uint8_t* data, uint32_t samples, Fn fn) {
    WalkChunks16(data, samples, [&fn](int16_t* s, uint32_t n) { fn(static_cast<const int16_t*>(s), n); });
}

inline int32_t Clamp16(int32_t v) { return std::clamp<int32_t>(v, -32768, 32767); }

// A wide sample in float on the 16-bit scale the effects' filters work at, and back, rounded and
// saturated.
inline float ToSixteenScale(int32_t v, int bits) { return static_cast<float>(v) * (bits == 24 ? 1.0f / 256 : 1.0f / 65536); }

inline int32_t FromSixteenScale(float v, int bits) {
    const double scaled = static_cast<double>(v) * (bits == 24 ? 256.0 : 65536.0);
    const double top = bits == 24 ? 8388607.0 : 2147483647.0;
    return static_cast<int32_t>(std::lrint(std::clamp(scaled, -top - 1, top)));
}

// The loudest value on the 16-bit scale that a 24-bit sample reaches: the effects' float paths
// saturate where their 16-bit paths stop at 32767, without cutting a wide sample's fraction.
constexpr float kSixteenScaleTop = 32767.99609375f;

inline float ClampSixteenScale(float v) { return std::clamp(v, -32768.0f, kSixteenScaleTop); }

// Runs fn(float* samples, uint32_t count) over `samples` 24- or 32-bit samples in float on the
// 16-bit scale, at most `chunk` (up to kPcmChunk) at a time, and writes the results back rounded
// and saturated. A 24-bit sample that fn leaves as it was comes back exactly.
template <typename Fn>
void ForEachChunkWide(int bits, uint8_t* data, uint32_t samples, uint32_t chunk, Fn fn) {
    const uint32_t bytes = static_cast<uint32_t>(bits / 8);
    alignas(32) float buffer[kPcmChunk];
    while (samples > 0) {
        const uint32_t n = std::min(samples, chunk);
        for (uint32_t i = 0; i < n; ++i) buffer[i] = ToSixteenScale(ReadPcmSample(data + i * bytes, bits), bits);
        fn(buffer, n);
        for (uint32_t i = 0; i < n; ++i) WritePcmSample(data + i * bytes, bits, FromSixteenScale(buffer[i], bits));
        data += n * bytes;
        samples -= n;
    }
}

// Filter states that decay towards zero would otherwise fall into the processor's slow
// denormal arithmetic; flushed to zero while an instance lives.
class FlushDenormals {
public:
#if defined(__SSE__)
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved_); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned saved_;
#endif
};

}  // namespace vl
