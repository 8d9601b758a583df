#include "platform/internal/sampled_rows.hpp"

#include <cstring>

#include "platform/internal/pixel_rows.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTREL_WIDE_GATHER 1
#endif

namespace platform {

namespace {

inline std::int32_t texel(std::uint32_t v) { return (static_cast<std::int32_t>(v) - 1) >> 16; }

void gatherScalar(const std::uint32_t* pixels, int stride, std::uint32_t x, std::uint32_t y, std::uint32_t ux,
                  std::uint32_t uy, std::uint32_t* out, int n) {
    for (int i = 0; i < n; ++i, x += ux, y += uy) out[i] = pixels[texel(y) * stride + texel(x)];
}

#if defined(VANTREL_WIDE_GATHER)
__attribute__((target("avx2"))) void gatherAvx2(const std::uint32_t* pixels, int stride, std::uint32_t x,
                                                std::uint32_t y, std::uint32_t ux, std::uint32_t uy,
                                                std::uint32_t* out, int n) {
    int i = 0;
    if (n >= 8) {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i stepX = _mm256_set1_epi32(static_cast<int>(ux)), stepY = _mm256_set1_epi32(static_cast<int>(uy));
        // Lane k at x + k·ux, wrapping in 32 bits as the scalar steps do.
        __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), _mm256_mullo_epi32(lanes, stepX));
        __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(y)), _mm256_mullo_epi32(lanes, stepY));
        const __m256i stepX8 = _mm256_slli_epi32(stepX, 3), stepY8 = _mm256_slli_epi32(stepY, 3);
        const __m256i one = _mm256_set1_epi32(1), rowStep = _mm256_set1_epi32(stride);
        for (; i + 8 <= n; i += 8) {
            const __m256i tx = _mm256_srai_epi32(_mm256_sub_epi32(vx, one), 16);
            const __m256i ty = _mm256_srai_epi32(_mm256_sub_epi32(vy, one), 16);
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(ty, rowStep), tx);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixels), at, 4));
            vx = _mm256_add_epi32(vx, stepX8), vy = _mm256_add_epi32(vy, stepY8);
        }
    }
    gatherScalar(pixels, stride, x + static_cast<std::uint32_t>(i) * ux, y + static_cast<std::uint32_t>(i) * uy, ux,
                 uy, out + i, n - i);
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
bool wide = hasAvx2;
#else
bool wide = false;
#endif

}  // namespace

bool useWideGather(bool on) {
#if defined(VANTREL_WIDE_GATHER)
    wide = on && hasAvx2;
    return hasAvx2;
#else
    (void)on;
    return false;
#endif
}

void gatherNearest(const std::uint32_t* pixels, int stride, std::uint32_t x, std::uint32_t y, std::uint32_t ux,
                   std::uint32_t uy, std::uint32_t* out, int n) {
#if defined(VANTREL_WIDE_GATHER)
    if (wide) return gatherAvx2(pixels, stride, x, y, ux, uy, out, n);
#endif
    gatherScalar(pixels, stride, x, y, ux, uy, out, n);
}

void overRow(const std::uint32_t* in, std::uint32_t* dst, int n) {
    int i = 0;
#if defined(__SSE2__)
    // Four at a time: clear texels leave the row, opaque ones replace it, the rest blend
    // with pixman's rounding (d·(255 − α) / 255, then a saturating add).
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(0x00FF), half = _mm_set1_epi16(0x0080), spread = _mm_set1_epi16(0x0101);
    auto scale = [&](__m128i d, __m128i s) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(d, _mm_xor_si128(a, full)), half);
        return _mm_mulhi_epu16(t, spread);
    };
    for (; i + 4 <= n; i += 4) {
        __m128i s;
        std::memcpy(&s, in + i, sizeof s);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha)) != 0xFFFF) {
            __m128i d;
            std::memcpy(&d, dst + i, sizeof d);
            const __m128i lo = scale(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
            const __m128i hi = scale(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
            s = _mm_adds_epu8(s, _mm_packus_epi16(lo, hi));
        }
        std::memcpy(dst + i, &s, sizeof s);
    }
#endif
    if (i < n) overTintedRow(in + i, dst + i, n - i, 0xFFFFFFFFu);
}

}  // namespace platform
