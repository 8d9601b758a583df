#pragma once
// Rows of texels read nearest through a turned or scaled transform, as pixman steps its
// 16.16 sample positions, composited as pixman composites them.
#include <cstdint>

namespace platform {

/// The texels read nearest at the 16.16 positions (x, y) stepped by (ux, uy) in 32 bits,
/// pixels[((y − ε) >> 16)·stride + ((x − ε) >> 16)], each inside the image: multiplied by
/// `factors` and composited OVER dst (or added, saturating, with `add`), the bytes of
/// overTintedRow (addTintedRow). One pass, eight at a time, when the rows run on AVX2 or
/// wider (rowPath()); otherwise gathered into `scratch` (n pixels) first.
void compositeNearest(const std::uint32_t* pixels, int stride, std::uint32_t x, std::uint32_t y, std::uint32_t ux,
                      std::uint32_t uy, std::uint32_t* dst, int n, std::uint32_t factors, bool add,
                      std::uint32_t* scratch);

/// dst[i] = in[i] OVER dst[i], rounded as pixman rounds (overTintedRow with no tint,
/// without its multiply); four clear texels leave the row alone, four opaque replace it.
void overRow(const std::uint32_t* in, std::uint32_t* dst, int n);

}  // namespace platform
