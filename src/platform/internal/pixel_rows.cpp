/*
 * Implements the row compositing entry points (tint, over, add and nearest-neighbour sampling)
 * once per instruction set. Each namespace defines an Ops struct of vector primitives, then
 * includes the shared kernel source, which builds that set's kernels table from them. A
 * process-wide Selected holds the chosen path and its table, set on first use to the widest set
 * the CPU reports. The public functions call through that table, and setRowPath can switch it to
 * any set that runs here.
 */
#include "platform/internal/pixel_rows.hpp"

#include <algorithm>
#include <initializer_list>

#include "platform/display/premultiplied.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#if defined(__GNUC__)
// The AVX2 and AVX-512 sets are built only under GCC-style compilers, since they use per-function
// target attributes and __builtin_cpu_supports.
#define VANTREL_ROWS_WIDE 1
#endif
#endif

namespace platform {

namespace {

// The blend a gathered pass applies after it samples; gathered is instantiated only with Over and
// Add.
enum class Mode { Tint, Over, Add };

// Each set's functions are compiled for it (ROWS_TARGET, set before its part) and the
// operations inlined into them.
#define ROWS_INLINE [[gnu::always_inline]] inline ROWS_TARGET

/// One set of row functions, all of one instruction set.
struct Kernels {
    // Row functions take source pixels, destination pixels, a pixel count, and a factors word
    // packed as four 8-bit channels.
    void (*tint)(const std::uint32_t*, std::uint32_t*, int, std::uint32_t);
    void (*over)(const std::uint32_t*, std::uint32_t*, int, std::uint32_t);
    void (*add)(const std::uint32_t*, std::uint32_t*, int, std::uint32_t);
    // overRow calls this with every factor at 255, the untinted case.
    void (*overPlain)(const std::uint32_t*, std::uint32_t*, int, std::uint32_t);
    // The Rows forms take a whole TintedBlock in one call instead of one row.
    void (*overRows)(const TintedBlock&, std::uint32_t);
    void (*addRows)(const TintedBlock&, std::uint32_t);
};

// Each set's vector operations: pixman's arithmetic (a·b / 255 rounded, sums saturating)
// on channels widened to 16 bits.

namespace scalar {

// The one-pixel fallback. V is one packed pixel and U its four 8-bit channels widened to 32 bits,
// lowest byte first. high is empty, since the single pixel fits in low.
struct Ops {
    using V = std::uint32_t;
    struct U {
        std::uint32_t c[4];
    };
    static constexpr int kWidth = 1;
    static V load(const std::uint32_t* p) { return *p; }
    static void store(std::uint32_t* p, V v) { *p = v; }
    // A row of whole pixels leaves no part.
    static V loadPart(const std::uint32_t*, int) { return 0; }
    static void storePart(std::uint32_t*, int, V) {}
    static bool clear(V v) { return v == 0; }
    static U low(V v) { return {{v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24}}; }
    static U high(V) { return {}; }
    static U spread(std::uint32_t factors) { return low(factors); }
    static U mul255(U a, const U& b) {
        for (int i = 0; i < 4; ++i) a.c[i] = div255(a.c[i] * b.c[i]);
        return a;
    }
    // Puts 255 minus channel 3 (the top byte) in all four channels: a channel 3 of 0x40 gives 0xBF
    // in each.
    static U inverseAlphas(const U& t) {
        const std::uint32_t k = 255 - t.c[3];
        return {{k, k, k, k}};
    }
    static V pack(const U& lo, const U&) { return lo.c[0] | lo.c[1] << 8 | lo.c[2] << 16 | lo.c[3] << 24; }
    // A per-byte sum clamped at 255: bytes 0xF0 and 0x20 give 0xFF, not 0x10 with a carry into the
    // next byte.
    static V addSaturated(V a, V b) {
        V out = 0;
        for (int sh = 0; sh < 32; sh += 8) out |= std::min<V>(255, (a >> sh & 0xFF) + (b >> sh & 0xFF)) << sh;
        return out;
    }
};

#define ROWS_TARGET
#include "platform/internal/pixel_rows_kernel.inc"
#undef ROWS_TARGET

}  // namespace scalar

#if defined(__SSE2__)

/// The first k (0 .. 3) pixels at p, the rest clear.
[[gnu::always_inline]] inline __m128i loadFew(const std::uint32_t* p, int k) {
    // Loads exactly k pixels, so the tail of a row is never read past its end. One pixel is a
    // 32-bit move, two a 64-bit move, and three both joined.
    switch (k) {
        case 1: return _mm_cvtsi32_si128(static_cast<int>(p[0]));
        case 2: return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        case 3:
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                      _mm_cvtsi32_si128(static_cast<int>(p[2])));
        default: return _mm_setzero_si128();
    }
}
/// Writes the first k (0 .. 3) pixels of v at p.
[[gnu::always_inline]] inline void storeFew(std::uint32_t* p, int k, __m128i v) {
    // Mirrors loadFew, so nothing past the k-th pixel is written.
    if (k >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        if (k == 3) p[2] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
    } else if (k == 1) {
        p[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    }
}

namespace sse2 {

#define ROWS_TARGET

struct Ops {
    using V = __m128i;
    using U = __m128i;
    static constexpr int kWidth = 4;
    ROWS_INLINE static V load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    ROWS_INLINE static void store(std::uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    ROWS_INLINE static V loadPart(const std::uint32_t* p, int k) { return loadFew(p, k); }
    ROWS_INLINE static void storePart(std::uint32_t* p, int k, V v) { storeFew(p, k, v); }
    ROWS_INLINE static bool clear(V v) {
        // Compares 32-bit lanes with zero. All 16 mask bits set means every pixel is 0, which lets
        // a caller skip the block, as gathered does.
        return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF;
    }
    // Widening splits the register: low holds pixels 0 and 1, high holds pixels 2 and 3, with each
    // channel in a 16-bit lane.
    ROWS_INLINE static U low(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    ROWS_INLINE static U high(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    // The same factors go in every pixel and are then widened, so a U of factors lines up with
    // either half.
    ROWS_INLINE static U spread(std::uint32_t factors) { return low(_mm_set1_epi32(static_cast<int>(factors))); }
    ROWS_INLINE static U mul255(U a, U b) {
        // Computes a·b / 255 rounded: t = a·b + 128, then (t·257) >> 16. For a = b = 255, t =
        // 65153, and 65153·257 >> 16 = 255. For a = 128, b = 255, t = 32768, which gives 128. The
        // saturating add never clips, since 65025 + 128 < 65535.
        const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(a, b), _mm_set1_epi16(0x0080));
        return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
    }
    ROWS_INLINE static U inverseAlphas(U t) {
        // Copies lane 3 of each pixel (its top byte) over that pixel's four lanes, in both 64-bit
        // halves. XOR with 0xFF then gives 255 minus that value, since the value is at most 255.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_xor_si128(a, _mm_set1_epi16(0x00FF));
    }
    // Packs back to bytes with unsigned saturation, low half then high, restoring the order the
    // split into low and high made.
    ROWS_INLINE static V pack(U lo, U hi) { return _mm_packus_epi16(lo, hi); }
    ROWS_INLINE static V addSaturated(V a, V b) { return _mm_adds_epu8(a, b); }
};

#include "platform/internal/pixel_rows_kernel.inc"
#undef ROWS_TARGET

}  // namespace sse2

#if defined(VANTREL_ROWS_WIDE)
namespace avx2 {

#define ROWS_TARGET __attribute__((target("avx2")))

struct Ops {
    using V = __m256i;
    using U = __m256i;
    static constexpr int kWidth = 8;
    ROWS_INLINE static V load(const std::uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    ROWS_INLINE static void store(std::uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    ROWS_INLINE static V loadPart(const std::uint32_t* p, int k) {
        // Fewer than four pixels fit the lower half. Otherwise the first four load whole and the
        // rest fill the upper half, with zeros past k.
        if (k < 4) return _mm256_zextsi128_si256(loadFew(p, k));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                       loadFew(p + 4, k - 4), 1);
    }
    ROWS_INLINE static void storePart(std::uint32_t* p, int k, V v) {
        if (k < 4) return storeFew(p, k, _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        storeFew(p + 4, k - 4, _mm256_extracti128_si256(v, 1));
    }
    // Testing v against itself sets the zero flag only when all 256 bits are zero.
    ROWS_INLINE static bool clear(V v) { return _mm256_testz_si256(v, v); }
    // AVX2 unpacks within each 128-bit half: low holds pixels 0, 1, 4 and 5, high holds 2, 3, 6
    // and 7. pack also works per half, so pack(low, high) puts them back in order.
    ROWS_INLINE static U low(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    ROWS_INLINE static U high(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    ROWS_INLINE static U spread(std::uint32_t factors) { return low(_mm256_set1_epi32(static_cast<int>(factors))); }
    ROWS_INLINE static U mul255(U a, U b) {
        const __m256i t = _mm256_adds_epu16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(0x0080));
        return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x0101));
    }
    ROWS_INLINE static U inverseAlphas(U t) {
        const __m256i a =
            _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return _mm256_xor_si256(a, _mm256_set1_epi16(0x00FF));
    }
    ROWS_INLINE static V pack(U lo, U hi) { return _mm256_packus_epi16(lo, hi); }
    ROWS_INLINE static V addSaturated(V a, V b) { return _mm256_adds_epu8(a, b); }
};

#include "platform/internal/pixel_rows_kernel.inc"

/// compositeNearest eight texels at a time: gathered, then the rows' own step. The last
/// few lanes of a row are masked off, neither read nor written.
template <Mode M, bool Tint>
ROWS_TARGET void gathered(const std::uint32_t* pixels, int stride, std::uint32_t x, std::uint32_t y, std::uint32_t ux,
                          std::uint32_t uy, std::uint32_t* dst, int n, std::uint32_t factors) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepX = _mm256_set1_epi32(static_cast<int>(ux)), stepY = _mm256_set1_epi32(static_cast<int>(uy));
    // Lane i starts at x + i·ux (and at y + i·uy). Each block of eight then advances by 8·ux and
    // 8·uy, which is the shift by 3.
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), _mm256_mullo_epi32(lanes, stepX));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(y)), _mm256_mullo_epi32(lanes, stepY));
    const __m256i stepX8 = _mm256_slli_epi32(stepX, 3), stepY8 = _mm256_slli_epi32(stepY, 3);
    const __m256i one = _mm256_set1_epi32(1), rowStep = _mm256_set1_epi32(stride), zero = _mm256_setzero_si256();
    const Ops::U f = Ops::spread(factors);
    for (int i = 0; i < n; i += Ops::kWidth) {
        const int k = std::min(Ops::kWidth, n - i);
        // live is all ones in the lanes below k, the pixels this block still covers. The gather
        // reads only those lanes and leaves the others zero.
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(k), lanes);
        // pixels[nearestTexel(y)·stride + nearestTexel(x)]
        const __m256i tx = _mm256_srai_epi32(_mm256_sub_epi32(vx, one), 16);
        // Coordinates carry 16 fraction bits. 0x18000 (1.5) gives 0x17FFF >> 16 = 1, and exactly
        // 0x20000 (2.0) also gives 1, so a sample on a texel boundary takes the texel before it.
        const __m256i ty = _mm256_srai_epi32(_mm256_sub_epi32(vy, one), 16);
        // An index into pixels counted in 32-bit elements; the gather's scale of 4 turns it into
        // bytes.
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(ty, rowStep), tx);
        const __m256i s = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(pixels), at, live, 4);
        // Advanced before the skip below, so a clear block still moves the coordinates on.
        vx = _mm256_add_epi32(vx, stepX8), vy = _mm256_add_epi32(vy, stepY8);
        // When all eight samples are clear the block is skipped, and the destination is neither
        // read nor written.
        if (Ops::clear(s)) continue;
        if (k == Ops::kWidth)
            Ops::store(dst + i, step<M, Tint>(s, Ops::load(dst + i), f));
        else
            Ops::storePart(dst + i, k, step<M, Tint>(s, Ops::loadPart(dst + i, k), f));
    }
}

#undef ROWS_TARGET

}  // namespace avx2

namespace avx512 {

#define ROWS_TARGET __attribute__((target("avx512f,avx512bw")))

struct Ops {
    using V = __m512i;
    using U = __m512i;
    static constexpr int kWidth = 16;
    ROWS_INLINE static V load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    ROWS_INLINE static void store(std::uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
    // A mask of the low k bits (k = 3 gives 0b111); the masked loads and stores touch only those
    // lanes.
    ROWS_INLINE static __mmask16 first(int k) { return static_cast<__mmask16>((1u << k) - 1); }
    ROWS_INLINE static V loadPart(const std::uint32_t* p, int k) { return _mm512_maskz_loadu_epi32(first(k), p); }
    ROWS_INLINE static void storePart(std::uint32_t* p, int k, V v) { _mm512_mask_storeu_epi32(p, first(k), v); }
    // A mask bit is set for each nonzero lane, so no bits set means every pixel is 0.
    ROWS_INLINE static bool clear(V v) { return _mm512_test_epi32_mask(v, v) == 0; }
    ROWS_INLINE static U low(V v) { return _mm512_unpacklo_epi8(v, _mm512_setzero_si512()); }
    ROWS_INLINE static U high(V v) { return _mm512_unpackhi_epi8(v, _mm512_setzero_si512()); }
    ROWS_INLINE static U spread(std::uint32_t factors) { return low(_mm512_set1_epi32(static_cast<int>(factors))); }
    ROWS_INLINE static U mul255(U a, U b) {
        const __m512i t = _mm512_adds_epu16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(0x0080));
        return _mm512_mulhi_epu16(t, _mm512_set1_epi16(0x0101));
    }
    ROWS_INLINE static U inverseAlphas(U t) {
        const __m512i a =
            _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return _mm512_xor_si512(a, _mm512_set1_epi16(0x00FF));
    }
    ROWS_INLINE static V pack(U lo, U hi) { return _mm512_packus_epi16(lo, hi); }
    ROWS_INLINE static V addSaturated(V a, V b) { return _mm512_adds_epu8(a, b); }
};

#include "platform/internal/pixel_rows_kernel.inc"
#undef ROWS_TARGET

}  // namespace avx512
#endif  // VANTREL_ROWS_WIDE
#endif  // __SSE2__

// A path not compiled into this build falls to the scalar table.
const Kernels& kernelsFor(RowPath path) {
    switch (path) {
#if defined(__SSE2__)
        case RowPath::Sse2: return sse2::kernels;
#if defined(VANTREL_ROWS_WIDE)
        case RowPath::Avx2: return avx2::kernels;
        case RowPath::Avx512: return avx512::kernels;
#endif
#endif
        default: return scalar::kernels;
    }
}

// Tried widest first, so the first set that runs here is the one chosen.
RowPath widestPath() {
    for (RowPath p : {RowPath::Avx512, RowPath::Avx2, RowPath::Sse2})
        if (rowPathRuns(p)) return p;
    return RowPath::Scalar;
}

struct Selected {
    // Filled in once, on the first call to selected, which comes from any public row function or
    // from rowPath.
    RowPath path = widestPath();
    const Kernels* kernels = &kernelsFor(path);
};
Selected& selected() {
    static Selected s;
    return s;
}

}  // namespace

bool rowPathRuns(RowPath path) {
    switch (path) {
        case RowPath::Scalar: return true;
#if defined(__SSE2__)
        case RowPath::Sse2: return true;
#if defined(VANTREL_ROWS_WIDE)
        // __builtin_cpu_init fills in the CPU data before it is queried, even when this runs
        // during static initialisation.
        case RowPath::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
        case RowPath::Avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
#endif
        default: return false;
    }
}

RowPath rowPath() { return selected().path; }

void setRowPath(RowPath path) {
    // A path this CPU cannot run is ignored, and the current selection stays.
    if (!rowPathRuns(path)) return;
    // The path and its table are replaced together, so rowPath always names the table in use.
    selected() = {path, &kernelsFor(path)};
}

void tintRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint32_t factors) {
    selected().kernels->tint(in, out, n, factors);
}

void overTintedRow(const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t factors) {
    selected().kernels->over(in, dst, n, factors);
}

void addTintedRow(const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t factors) {
    selected().kernels->add(in, dst, n, factors);
}

void overRow(const std::uint32_t* in, std::uint32_t* dst, int n) {
    selected().kernels->overPlain(in, dst, n, 0xFFFFFFFFu);
}

void overTintedRows(const TintedBlock& block, std::uint32_t factors) { selected().kernels->overRows(block, factors); }

void addTintedRows(const TintedBlock& block, std::uint32_t factors) { selected().kernels->addRows(block, factors); }

void compositeNearest(const std::uint32_t* pixels, int stride, std::uint32_t x, std::uint32_t y, std::uint32_t ux,
                      std::uint32_t uy, std::uint32_t* dst, int n, std::uint32_t factors, bool add,
                      std::uint32_t* scratch) {
    // All four factors at 255 is the untinted case.
    const bool tint = factors != 0xFFFFFFFFu;
#if defined(VANTREL_ROWS_WIDE)
    // Every machine with AVX-512 F and BW has AVX2: the gather is AVX2's on both.
    if (rowPath() >= RowPath::Avx2) {
        // Four instantiations cover each blend with and without tint; the choice is made once per
        // row, not once per pixel.
        const auto pass = add ? (tint ? avx2::gathered<Mode::Add, true> : avx2::gathered<Mode::Add, false>)
                              : (tint ? avx2::gathered<Mode::Over, true> : avx2::gathered<Mode::Over, false>);
        return pass(pixels, stride, x, y, ux, uy, dst, n, factors);
    }
#endif
    // The fallback samples the row into scratch, which must hold n pixels, then blends it with the
    // selected row kernel. The add case takes the tinted row function whether or not a tint is
    // set.
    for (int i = 0; i < n; ++i, x += ux, y += uy) scratch[i] = pixels[nearestTexel(y) * stride + nearestTexel(x)];
    if (add)
        addTintedRow(scratch, dst, n, factors);
    else if (tint)
        overTintedRow(scratch, dst, n, factors);
    else
        overRow(scratch, dst, n);
}

}  // namespace platform
