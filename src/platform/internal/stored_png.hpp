#pragma once
// PNG files whose image data is stored rather than compressed.
#include <cstdint>
#include <vector>

namespace platform::png {

/// The bytes of a PNG of width × height straight (not premultiplied) ARGB pixels, row
/// after row: 8-bit RGBA, every row unfiltered, the zlib stream in stored deflate blocks.
/// Larger than a compressed file, but reading it skips the inflate, the slow half of
/// decoding a PNG.
std::vector<unsigned char> stored(const std::uint32_t* argb, int width, int height);

}  // namespace platform::png
