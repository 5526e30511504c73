// The CRC-32 of Parquet pages (the zlib / IEEE polynomial, bit-reflected). Checking the pages of
// a full read was a twentieth of its processor time with zlib's table-driven loop; where the
// processor multiplies carry-less, the bulk of a page is folded 64 bytes at a time instead
// (Gopal et al., "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ Instruction").
#include "platform/frame/parquet_codec_p.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tessaro::frame::parquet::detail {

namespace {

uint32_t crc32_zlib(uint32_t crc, const uint8_t* data, size_t size) {
    uLong c = crc;
    // zlib takes lengths as uInt: large buffers go in pieces.
    constexpr size_t STEP = size_t(1) << 30;
    while (size > 0) {
        const size_t n = std::min(size, STEP);
        c = crc32(c, data, uInt(n));
        data += n;
        size -= n;
    }
    return uint32_t(c);
}

#if defined(__x86_64__)

// Below this the folding's set-up costs more than it saves.
constexpr size_t FOLD_MIN_BYTES = 64;

#define TESSARO_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

TESSARO_FOLD_TARGET inline __m128i load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// One lane folded 128 (k3k4) or 512 (k1k2) bits ahead onto the next data.
TESSARO_FOLD_TARGET inline __m128i ahead(__m128i lane, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)), next);
}

// Folds `size` bytes (a multiple of 16, at least 64) into the running, not yet inverted,
// remainder `state`; returns the new remainder.
TESSARO_FOLD_TARGET uint32_t fold(uint32_t state, const uint8_t* p, size_t size) {
    // x^(4*128+64) and x^(4*128) mod P, for folding four lanes 512 bits ahead; x^(128+64) and
    // x^128 for one lane 128 bits ahead; x^64 for the last 64 bits; P and the Barrett constant.
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(state)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    size -= 64;
    for (; size >= 64; p += 64, size -= 64) {
        x1 = ahead(x1, k1k2, load(p));
        x2 = ahead(x2, k1k2, load(p + 16));
        x3 = ahead(x3, k1k2, load(p + 32));
        x4 = ahead(x4, k1k2, load(p + 48));
    }
    x1 = ahead(x1, k3k4, x2);
    x1 = ahead(x1, k3k4, x3);
    x1 = ahead(x1, k3k4, x4);
    for (; size >= 16; p += 16, size -= 16) x1 = ahead(x1, k3k4, load(p));

    // 128 bits down to 64, then to 32, then the Barrett reduction.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

#undef TESSARO_FOLD_TARGET

bool can_fold() {
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

#endif

}  // namespace

uint32_t crc32_of(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
#if defined(__x86_64__)
    if (size >= FOLD_MIN_BYTES && can_fold()) {
        const size_t bulk = size & ~size_t(15);
        crc = ~fold(~crc, data, bulk);
        data += bulk;
        size -= bulk;
    }
#endif
    return crc32_zlib(crc, data, size);
}

}  // namespace tessaro::frame::parquet::detail
