#include "platform/internal/pixel_rows.hpp"

#include <cstring>

#include "platform/display/premultiplied.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

enum class Mode { Tint, Over, Add };

/// One pixel: the tinted texel, then what the mode does with it.
template <Mode M>
std::uint32_t pixel(std::uint32_t s, std::uint32_t d, std::uint32_t factors) {
    const std::uint32_t t = multiplyPremul(s, factors);
    if constexpr (M == Mode::Tint) return t;
    const std::uint32_t keep = M == Mode::Over ? 255 - (t >> 24) : 255;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const std::uint32_t c = ((t >> sh) & 0xFF) + div255(((d >> sh) & 0xFF) * keep);
        out |= (c > 255 ? 255 : c) << sh;
    }
    return out;
}

#if defined(__SSE2__)
/// a·b / 255 rounded, on 16-bit lanes holding bytes (pixman's pix_multiply).
inline __m128i mul255(__m128i a, __m128i b) {
    const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(a, b), _mm_set1_epi16(0x0080));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}
inline __m128i alphas(__m128i p) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

template <Mode M>
void rows(const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t factors) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i f = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(factors)), zero);
    for (; i + 4 <= n; i += 4) {
        __m128i s;
        std::memcpy(&s, in + i, sizeof s);
        // Clear texels leave the destination as it is (ADD and OVER alike).
        if (M != Mode::Tint && _mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
        const __m128i tlo = mul255(_mm_unpacklo_epi8(s, zero), f), thi = mul255(_mm_unpackhi_epi8(s, zero), f);
        __m128i out = _mm_packus_epi16(tlo, thi);
        if constexpr (M != Mode::Tint) {
            __m128i d;
            std::memcpy(&d, dst + i, sizeof d);
            if constexpr (M == Mode::Over) {
                const __m128i full = _mm_set1_epi16(0x00FF);
                const __m128i dlo = mul255(_mm_unpacklo_epi8(d, zero), _mm_xor_si128(alphas(tlo), full));
                const __m128i dhi = mul255(_mm_unpackhi_epi8(d, zero), _mm_xor_si128(alphas(thi), full));
                d = _mm_packus_epi16(dlo, dhi);
            }
            out = _mm_adds_epu8(out, d);
        }
        std::memcpy(dst + i, &out, sizeof out);
    }
#endif
    for (; i < n; ++i) dst[i] = pixel<M>(in[i], dst[i], factors);
}

}  // namespace

void tintRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint32_t factors) {
    rows<Mode::Tint>(in, out, n, factors);
}

void overTintedRow(const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t factors) {
    rows<Mode::Over>(in, dst, n, factors);
}

void addTintedRow(const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t factors) {
    rows<Mode::Add>(in, dst, n, factors);
}

}  // namespace platform
