#pragma once
// PNG files whose image data is stored rather than compressed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/internal/image_source.hpp"

namespace platform::png {

/// The bytes of a PNG of width × height straight (not premultiplied) ARGB pixels, row
/// after row: 8-bit RGBA, every row unfiltered, the zlib stream in stored deflate blocks.
/// Larger than a compressed file, but reading it skips the inflate, the slow half of
/// decoding a PNG.
std::vector<unsigned char> stored(const std::uint32_t* argb, int width, int height);

/// Reads a file laid out as `stored` writes it: 8-bit RGBA, no interlace, IHDR, one IDAT
/// and IEND, stored deflate blocks, unfiltered rows. `place` is given the size and
/// answers where the width × height pixels go; each is written there premultiplied, as a
/// bitmap holds it. The IHDR and IEND CRCs and the image data's Adler-32
/// are checked (the IDAT's CRC is not: the Adler-32 covers its pixels). False for any
/// other file, however valid, or a damaged one: the general loader reads those, and what
/// `place` was given may then hold part of the picture.
/// The file is read from the source's position on.
bool readStored(ImageSource& file, const std::function<std::uint32_t*(int, int)>& place);
bool readStored(std::span<const unsigned char> file, const std::function<std::uint32_t*(int, int)>& place);

/// The CRC-32 that closes every PNG chunk, over its type and data.
std::uint32_t crc32(const unsigned char* p, std::size_t n);

}  // namespace platform::png
