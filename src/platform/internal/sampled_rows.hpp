#pragma once
// Rows of texels read nearest through a turned or scaled transform, as pixman steps its
// 16.16 sample positions, and the plain OVER that composites them.
#include <cstdint>

namespace platform {

/// out[i] = pixels[((y − ε) >> 16)·stride + ((x − ε) >> 16)] for the positions (x, y)
/// stepped by (ux, uy) in 32 bits; every sample must lie inside the image.
void gatherNearest(const std::uint32_t* pixels, int stride, std::uint32_t x, std::uint32_t y, std::uint32_t ux,
                   std::uint32_t uy, std::uint32_t* out, int n);

/// dst[i] = in[i] OVER dst[i], rounded as pixman rounds (overTintedRow with no tint):
/// runs of clear texels leave the row alone and opaque ones replace it.
void overRow(const std::uint32_t* in, std::uint32_t* dst, int n);

/// Whether the wider gather is used where the machine has it (on by default); tests turn
/// it off to compare the two. Returns whether the machine has it.
bool useWideGather(bool on);

}  // namespace platform
