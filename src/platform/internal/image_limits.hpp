#pragma once
// What a picture file is, read from its first bytes and its header before any decoder sees
// it: only the formats the platform reads go to a decoder, and a few bytes may claim
// billions of pixels, which decoding would try to allocate and fill.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/internal/image_source.hpp"

namespace platform {

/// Far above any real asset, well below what would stall the game.
inline constexpr std::int64_t kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{64} << 20;
// What one picture may cost: its bitmap, 4 bytes a pixel, and up to 16 MB of the decoder's
// own; a JPEG that keeps its coefficients those as well, within maxJpegCoefficientBytes.
// The most is the largest bitmap and 12 MB of coefficients.
/// What a PNG's image data may inflate to: the rows, each with its filter byte, of the
/// largest picture in 8-bit RGBA. A picture of 16-bit channels inflates to twice its 8-bit
/// bytes, and the inflating and unfiltering is most of its decoding time.
inline constexpr std::int64_t kMaxPngDataBytes = 4 * kMaxImagePixels + kMaxImageSide;
/// A JPEG whose scans each refine part of the picture (progressive, or its components in
/// separate scans) keeps every coefficient of every component until its last scan, 2 bytes
/// a sample: a file of a few kilobytes may ask for that much on top of its pixels. A file
/// of one scan (most baseline files) keeps none. Any file may keep this much.
inline constexpr std::int64_t kMaxJpegCoefficientBytes = std::int64_t{12} << 20;
/// A progressive JPEG of up to this many pixels may keep as many bytes of coefficients as
/// its bitmap takes, where that is more: up to two a pixel (4:2:2, 4:2:0, grey), so that a
/// progressive photograph of 4K loads at twice its bitmap. A larger one could cost twice
/// the largest bitmap, and decodes slowly.
inline constexpr std::int64_t kMaxProgressivePixels = std::int64_t{16} << 20;
/// Each scan of a JPEG may revisit every block of the picture, however few bytes it takes:
/// a file of more scans than this is refused.
inline constexpr int kMaxJpegScans = 256;
/// A file larger than this is no picture within the limits (a stored PNG of the largest
/// picture is about its pixels' bytes); it is not read.
inline constexpr std::int64_t kMaxImageFileBytes = 4 * kMaxImagePixels + (1 << 20);

struct ImageSize {
    std::int64_t width = 0, height = 0;
};

/// The formats a picture file may be in.
enum class ImageFormat { Png, Jpeg };

struct ImageHeader {
    ImageFormat format;
    ImageSize size;
};

/// True when a picture of that size may be loaded.
constexpr bool withinImageLimits(ImageSize s) {
    return s.width <= kMaxImageSide && s.height <= kMaxImageSide && s.width * s.height <= kMaxImagePixels;
}

/// The most bytes of coefficients a JPEG of that size, within the limits, may keep until its
/// last scan. A picture is coded in whole units of `unit` pixels (8 × its largest sampling
/// factors): the bitmap it is weighed against is counted in them, so that a picture's
/// edges do not decide it.
constexpr std::int64_t maxJpegCoefficientBytes(ImageSize s, ImageSize unit, bool progressive) {
    if (!progressive || s.width * s.height > kMaxProgressivePixels) return kMaxJpegCoefficientBytes;
    const std::int64_t width = (s.width + unit.width - 1) / unit.width * unit.width;
    const std::int64_t height = (s.height + unit.height - 1) / unit.height * unit.height;
    return width * height * 4 > kMaxJpegCoefficientBytes ? width * height * 4 : kMaxJpegCoefficientBytes;
}

/// The format, by the file's first bytes, and the size its header declares. None, with the
/// reason in *why, when the file is not a PNG or JPEG (the reason names what it looks
/// like), when its header cannot be read to the end of every field that sets the size, or
/// when what it declares is beyond the limits. Reads the source from where it is to the
/// end of that header.
std::optional<ImageHeader> checkImage(ImageSource& file, std::string* why);
std::optional<ImageHeader> checkImage(std::span<const unsigned char> file, std::string* why);

/// The reason a decode or a header check gives when it was stopped by a quit.
inline constexpr const char* kImageDecodeStopped = "decoding was stopped";

}  // namespace platform
