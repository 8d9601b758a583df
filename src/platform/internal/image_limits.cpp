#include "platform/internal/image_limits.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/internal/byte_order.hpp"

namespace platform {
namespace {

using bytes::be16;
using bytes::be32;
using bytes::le16;
using bytes::le32;

/// JPEG keeps its size in the start-of-frame segment, after any number of others.
std::optional<ImageSize> jpegSize(std::istream& in) {
    unsigned char h[9];
    std::int64_t at = 2;
    for (int segments = 0; segments < 1000; ++segments) {
        in.seekg(at);
        if (!in.read(reinterpret_cast<char*>(h), 4) || h[0] != 0xFF) return std::nullopt;
        const int marker = h[1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // image data before any frame
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!in.read(reinterpret_cast<char*>(h + 4), 5)) return std::nullopt;
            return ImageSize{be16(h + 7), be16(h + 5)};
        }
        at += 2 + be16(h + 2);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageSize> declaredImageSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[26] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const auto got = in.gcount();
    in.clear();
    if (got >= 24 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(h + 12, "IHDR", 4) == 0)
        return ImageSize{be32(h + 16), be32(h + 20)};
    if (got >= 10 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0))
        return ImageSize{le16(h + 6), le16(h + 8)};
    if (got >= 26 && std::memcmp(h, "BM", 2) == 0) {
        if (le32(h + 14) == 12) return ImageSize{le16(h + 18), le16(h + 20)};  // OS/2 header
        // Signed; a negative height stores the rows top-down.
        return ImageSize{std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(le32(h + 18)))),
                         std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(le32(h + 22))))};
    }
    if (got >= 4 && h[0] == 0xFF && h[1] == 0xD8) return jpegSize(in);
    return std::nullopt;
}

std::optional<std::string> oversizedImage(const std::string& path) {
    const auto size = declaredImageSize(path);
    if (!size || withinImageLimits(*size)) return std::nullopt;
    return "the image declares " + std::to_string(size->width) + "x" + std::to_string(size->height) +
           " pixels, more than the " + std::to_string(kMaxImageSide) + " per side and " +
           std::to_string(kMaxImagePixels) + " in all that are loaded";
}

}  // namespace platform
