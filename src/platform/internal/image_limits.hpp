#pragma once
// The size an image file declares, read from its header before anything is decoded: a
// few bytes may claim billions of pixels, which decoding would try to allocate and fill.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

/// Far above any real asset, well below what would stall the game.
inline constexpr std::int64_t kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{64} << 20;

struct ImageSize {
    std::int64_t width = 0, height = 0;
};

/// The size the header of a PNG, JPEG, GIF or BMP file declares; none for another format
/// or a header too short to say.
std::optional<ImageSize> declaredImageSize(const std::string& path);

/// True when a picture of that size may be loaded.
constexpr bool withinImageLimits(ImageSize s) {
    return s.width <= kMaxImageSide && s.height <= kMaxImageSide && s.width * s.height <= kMaxImagePixels;
}

/// Why the file is refused before decoding (its declared size is beyond the limits); none
/// when it may be decoded.
std::optional<std::string> oversizedImage(const std::string& path);

}  // namespace platform
