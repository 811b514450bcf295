#pragma once
// Sample access shared by the effects: 16-bit samples may sit at odd addresses inside a
// buffer, and 8-bit samples are unsigned around 128.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/sample_width.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

// Loops written with four-double or eight-float vectors and fused multiply-add, taken at run
// time where the processor has them (ProcessorFuses).
#if defined(__x86_64__) && defined(__GNUC__)
#define VL_VECTOR_FMA __attribute__((target("avx2,fma")))
inline bool ProcessorFuses() {
    static const bool fuses = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return fuses;
}
// The same in sixteen-float vectors.
#define VL_WIDE_VECTOR_FMA __attribute__((target("avx512f,avx2,fma")))
inline bool ProcessorHasWideVectors() {
    static const bool has = ProcessorFuses() && __builtin_cpu_supports("avx512f");
    return has;
}
#else
inline bool ProcessorFuses() { return false; }
inline bool ProcessorHasWideVectors() { return false; }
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

// Written as min of max so that vector loops use the processor's own.
inline float ClampSixteenScale(float v) { return std::min(std::max(v, -32768.0f), kSixteenScaleTop); }

// A float on the 16-bit scale as a 16-bit sample: rounded to the nearest, saturated.
inline int16_t FloatToPcm16(float v) { return static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f))); }

#if defined(VL_VECTOR_FMA)
// The wide loops of the two below, sixteen samples a pass in eight-float vectors; they return how
// many samples they did.
VL_VECTOR_FMA inline uint32_t Pcm16ToFloatWide(const uint8_t* __restrict from, float* __restrict to, uint32_t count) {
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * i + 16));
        _mm256_storeu_ps(to + i, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(lo)));
        _mm256_storeu_ps(to + i + 8, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(hi)));
    }
    return i;
}

VL_VECTOR_FMA inline uint32_t FloatToPcm16Wide(const float* __restrict from, uint8_t* __restrict to, uint32_t count) {
    const __m256 lo = _mm256_set1_ps(-32768.0f), hi = _mm256_set1_ps(32767.0f);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i a = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(from + i), lo), hi));
        const __m256i b = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(from + i + 8), lo), hi));
        // The pack works within each half: [a 0-3, b 0-3, a 4-7, b 4-7], put back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * i), packed);
    }
    return i;
}
#endif

// 16-bit samples at any address to floats, eight or sixteen at a time where the processor has
// vectors.
inline void Pcm16ToFloat(const uint8_t* __restrict from, float* __restrict to, uint32_t count) {
    uint32_t i = 0;
#if defined(VL_VECTOR_FMA)
    if (ProcessorFuses()) i = Pcm16ToFloatWide(from, to, count);
#endif
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * i));
        // Each sample on top of a 32-bit lane, shifted down with its sign.
        _mm_storeu_ps(to + i, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)));
        _mm_storeu_ps(to + i + 4, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)));
    }
#endif
    for (; i < count; ++i) to[i] = static_cast<float>(ReadPcm16(from + 2 * i));
}

// Floats back to 16-bit samples at any address, as FloatToPcm16; four at a time where the
// processor rounds as lrint does (to nearest, which the program never changes), without a
// library call per sample.
inline void FloatToPcm16(const float* __restrict from, uint8_t* __restrict to, uint32_t count) {
    uint32_t i = 0;
#if defined(VL_VECTOR_FMA)
    if (ProcessorFuses()) i = FloatToPcm16Wide(from, to, count);
#endif
#if defined(__SSE2__)
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(from + i), lo), hi));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 2 * i), _mm_packs_epi32(v, v));
    }
#endif
    for (; i < count; ++i) WritePcm16(to + 2 * i, FloatToPcm16(from[i]));
}

// Runs fn(float* samples, uint32_t count) over `samples` 16-, 24- or 32-bit samples in float on
// the 16-bit scale, at most `chunk` (up to kBuffer) at a time, and writes the results back
// rounded and saturated. A sample that fn leaves as it was comes back exactly.
template <uint32_t kBuffer = kPcmChunk, typename Fn>
void ForEachChunkFloat(int bits, uint8_t* data, uint32_t samples, uint32_t chunk, Fn fn) {
    const uint32_t bytes = static_cast<uint32_t>(bits / 8);
    alignas(64) float buffer[kBuffer];
    while (samples > 0) {
        const uint32_t n = std::min(samples, chunk);
        if (bits == 16) {
            Pcm16ToFloat(data, buffer, n);
            fn(buffer, n);
            FloatToPcm16(buffer, data, n);
        } else {
            for (uint32_t i = 0; i < n; ++i) buffer[i] = ToSixteenScale(ReadPcmSample(data + i * bytes, bits), bits);
            fn(buffer, n);
            for (uint32_t i = 0; i < n; ++i) WritePcmSample(data + i * bytes, bits, FromSixteenScale(buffer[i], bits));
        }
        data += n * bytes;
        samples -= n;
    }
}

// Filter states that decay towards zero would otherwise fall into the processor's slow
// denormal arithmetic; flushed to zero while an instance lives.
class FlushDenormals {
public:
#if defined(__SSE2__)
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved_); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned saved_;
#endif
};

}  // namespace vl
