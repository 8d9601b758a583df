#pragma once
// Rows of premultiplied ARGB32 pixels multiplied by a tint and composited in one pass,
// rounded as pixman rounds: a tinted tile drawn this way gives the bytes that pixman's
// component-alpha composites give, without a tinted copy of the tile.
#include <cstdint>

namespace platform {

/// out[i] = in[i] with each channel multiplied by its byte of `factors` (packed like a
/// pixel): pixman's IN with a component-alpha mask. `in` and `out` may be the same row.
void tintRow(const std::uint32_t* in, std::uint32_t* out, int n, std::uint32_t factors);

/// dst[i] = in[i]·factors OVER dst[i] (the sum saturating, as pixman's is).
void overTintedRow(const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t factors);

/// dst[i] = dst[i] + in[i]·factors, saturating.
void addTintedRow(const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t factors);

}  // namespace platform
