#include "platform/internal/sampled_rows.hpp"

#include <cstring>

#include "platform/internal/pixel_rows.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTREL_ROWS_WIDE 1
#endif

namespace platform {

namespace {

inline std::int32_t texel(std::uint32_t v) { return (static_cast<std::int32_t>(v) - 1) >> 16; }

void gatherScalar(const std::uint32_t* pixels, int stride, std::uint32_t x, std::uint32_t y, std::uint32_t ux,
                  std::uint32_t uy, std::uint32_t* out, int n) {
    for (int i = 0; i < n; ++i, x += ux, y += uy) out[i] = pixels[texel(y) * stride + texel(x)];
}

#if defined(VANTREL_ROWS_WIDE)
/// a·b / 255 rounded, on 16-bit lanes holding bytes, as pixman rounds it.
__attribute__((target("avx2"))) inline __m256i mul255(__m256i a, __m256i b) {
    const __m256i t = _mm256_adds_epu16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(0x0080));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x0101));
}

/// 255 − each pixel's alpha, on every 16-bit lane of the pixel.
__attribute__((target("avx2"))) inline __m256i keep(__m256i t, __m256i full) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_xor_si256(a, full);
}

/// Eight texels at a time: gathered, tinted, then OVER or ADD onto dst, the arithmetic of
/// overTintedRow and addTintedRow lane for lane.
template <bool Add, bool Tint>
__attribute__((target("avx2"))) void compositeAvx2(const std::uint32_t* pixels, int stride, std::uint32_t x,
                                                   std::uint32_t y, std::uint32_t ux, std::uint32_t uy,
                                                   std::uint32_t* dst, int n, std::uint32_t factors) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepX = _mm256_set1_epi32(static_cast<int>(ux)), stepY = _mm256_set1_epi32(static_cast<int>(uy));
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), _mm256_mullo_epi32(lanes, stepX));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(y)), _mm256_mullo_epi32(lanes, stepY));
    const __m256i stepX8 = _mm256_slli_epi32(stepX, 3), stepY8 = _mm256_slli_epi32(stepY, 3);
    const __m256i one = _mm256_set1_epi32(1), rowStep = _mm256_set1_epi32(stride), zero = _mm256_setzero_si256();
    const __m256i f = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(factors)), zero);
    const __m256i full = _mm256_set1_epi16(0x00FF);
    for (int i = 0; i < n; i += 8) {
        // The last few lanes of a row are masked off: neither read nor written.
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
        const __m256i tx = _mm256_srai_epi32(_mm256_sub_epi32(vx, one), 16);
        const __m256i ty = _mm256_srai_epi32(_mm256_sub_epi32(vy, one), 16);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(ty, rowStep), tx);
        const __m256i s = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(pixels), at, live, 4);
        vx = _mm256_add_epi32(vx, stepX8), vy = _mm256_add_epi32(vy, stepY8);
        if (_mm256_testz_si256(s, s)) continue;  // clear texels leave dst
        int* out = reinterpret_cast<int*>(dst + i);
        // Untinted, the multiply by 255 would give each byte back.
        __m256i tlo = _mm256_unpacklo_epi8(s, zero), thi = _mm256_unpackhi_epi8(s, zero);
        if constexpr (Tint) tlo = mul255(tlo, f), thi = mul255(thi, f);
        __m256i d = _mm256_maskload_epi32(out, live);
        if constexpr (!Add) {
            const __m256i dlo = mul255(_mm256_unpacklo_epi8(d, zero), keep(tlo, full));
            const __m256i dhi = mul255(_mm256_unpackhi_epi8(d, zero), keep(thi, full));
            d = _mm256_packus_epi16(dlo, dhi);
        }
        _mm256_maskstore_epi32(out, live, _mm256_adds_epu8(Tint ? _mm256_packus_epi16(tlo, thi) : s, d));
    }
}

/// The one pass runs when the rows are switched to a wide path (pixel_rows.hpp), so one
/// switch picks the instruction set for every row function.
bool wide() {
    static const bool hasAvx2 = rowPathRuns(RowPath::Avx2);
    return hasAvx2 && rowPath() >= RowPath::Avx2;
}
#endif

}  // namespace

void compositeNearest(const std::uint32_t* pixels, int stride, std::uint32_t x, std::uint32_t y, std::uint32_t ux,
                      std::uint32_t uy, std::uint32_t* dst, int n, std::uint32_t factors, bool add,
                      std::uint32_t* scratch) {
#if defined(VANTREL_ROWS_WIDE)
    if (wide()) {
        const bool tint = factors != 0xFFFFFFFFu;
        const auto pass = add ? (tint ? compositeAvx2<true, true> : compositeAvx2<true, false>)
                              : (tint ? compositeAvx2<false, true> : compositeAvx2<false, false>);
        return pass(pixels, stride, x, y, ux, uy, dst, n, factors);
    }
#endif
    gatherScalar(pixels, stride, x, y, ux, uy, scratch, n);
    if (add)
        addTintedRow(scratch, dst, n, factors);
    else if (factors == 0xFFFFFFFFu)
        overRow(scratch, dst, n);
    else
        overTintedRow(scratch, dst, n, factors);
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
