#pragma once
// Rows of premultiplied ARGB32 pixels multiplied by a tint and composited in one pass,
// rounded as pixman rounds: a tinted tile drawn this way gives the bytes that pixman's
// component-alpha composites give, without a tinted copy of the tile. The texels come in
// a row, or read nearest through a turned or scaled transform as pixman steps it.
#include <cstddef>
#include <cstdint>

namespace platform {

/// out[i] = in[i] with each channel multiplied by its byte of `factors` (packed like a
/// pixel): pixman's IN with a component-alpha mask. `in` and `out` may be the same row.
void tintRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint32_t factors);

/// dst[i] = in[i]·factors OVER dst[i] (the sum saturating, as pixman's is).
void overTintedRow(const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t factors);

/// dst[i] = dst[i] + in[i]·factors, saturating.
void addTintedRow(const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t factors);

/// dst[i] = in[i] OVER dst[i]: overTintedRow with no tint, without its multiply.
void overRow(const std::uint32_t* in, std::uint32_t* dst, int n);

/// A w × h block composited in one pass: row r reads in + r·inStride and writes
/// dst + r·dstStride. One call for a whole tile saves a call per row.
struct TintedBlock {
    const std::uint32_t* in;
    std::ptrdiff_t inStride;
    std::uint32_t* dst;
    std::ptrdiff_t dstStride;
    int w, h;
};
void overTintedRows(const TintedBlock& block, std::uint32_t factors);
void addTintedRows(const TintedBlock& block, std::uint32_t factors);

/// The texel pixman's nearest filter reads at a 16.16 position.
inline std::int32_t nearestTexel(std::uint32_t v) { return (static_cast<std::int32_t>(v) - 1) >> 16; }

/// The texels read nearest at the 16.16 positions (x, y) stepped by (ux, uy) in 32 bits,
/// pixels[nearestTexel(y)·stride + nearestTexel(x)], each inside the image: multiplied by
/// `factors` and composited OVER dst (or added, saturating, with `add`), the bytes of
/// overTintedRow (addTintedRow). One pass, eight at a time, when the rows run on AVX2 or
/// wider; otherwise gathered into `scratch` (n pixels) first.
void compositeNearest(const std::uint32_t* pixels, int stride, std::uint32_t x, std::uint32_t y, std::uint32_t ux,
                      std::uint32_t uy, std::uint32_t* dst, int n, std::uint32_t factors, bool add,
                      std::uint32_t* scratch);

/// The instruction sets the rows are written for; every one gives the same bytes. The
/// widest this machine runs is chosen at start.
enum class RowPath { Scalar, Sse2, Avx2, Avx512 };
bool rowPathRuns(RowPath path);
RowPath rowPath();
/// Switches every row function to `path` (one that runs here): for comparing them.
void setRowPath(RowPath path);

}  // namespace platform
