#include "platform/internal/image_limits.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/internal/byte_order.hpp"

namespace platform {
namespace {

using bytes::be16;
using bytes::be32;
using Bytes = std::span<const unsigned char>;

bool startsWith(Bytes file, std::size_t at, std::string_view magic) {
    return file.size() >= at + magic.size() && std::memcmp(file.data() + at, magic.data(), magic.size()) == 0;
}

/// What a file that is no PNG or JPEG looks like, by its first bytes.
std::string lookalike(Bytes file) {
    using namespace std::string_view_literals;  // the magic numbers hold zero bytes
    if (file.empty()) return "the file is empty";
    static constexpr struct {
        std::string_view magic;
        std::size_t at;
        const char* name;
    } kKnown[] = {
        {"GIF87a"sv, 0, "a GIF"},     {"GIF89a"sv, 0, "a GIF"},          {"BM"sv, 0, "a BMP"},
        {"gimp xcf"sv, 0, "an XCF"},  {"II*\0"sv, 0, "a TIFF"},          {"MM\0*"sv, 0, "a TIFF"},
        {"WEBP"sv, 8, "a WebP"},      {"qoif"sv, 0, "a QOI"},            {"FORM"sv, 0, "an IFF"},
        {"/* XPM */"sv, 0, "an XPM"}, {"\0\0\1\0"sv, 0, "an ICO"},       {"\0\0\2\0"sv, 0, "a CUR"},
        {"ftypavif"sv, 4, "an AVIF"}, {"\xFF\x0A"sv, 0, "a JPEG XL"},    {"8BPS"sv, 0, "a PSD"},
    };
    for (const auto& k : kKnown)
        if (startsWith(file, k.at, k.magic)) return std::string("it starts like ") + k.name;
    const auto blank = [](unsigned char c) { return c && std::strchr(" \t\r\n", c); };
    if (file.size() >= 3 && file[0] == 'P' && file[1] >= '1' && file[1] <= '7' && blank(file[2]))
        return "it starts like a PNM";
    if (file.size() >= 2 && file[0] == 0x0A && file[1] <= 5) return "it starts like a PCX";
    // SVG and other XML: markup, after a byte-order mark and blanks.
    std::size_t at = startsWith(file, 0, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < file.size() && at < 256 && blank(file[at])) ++at;
    if (at < file.size() && file[at] == '<') return "it starts like an SVG or other XML";
    std::string first = "its first bytes are";
    for (std::size_t i = 0; i < file.size() && i < 4; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", file[i]);
        first += hex;
    }
    return first;
}

/// A PNG's IHDR, which must come first after the signature.
struct PngHeader {
    ImageSize size;
    int bitsPerPixel = 0;  // 0 for a colour type or depth no decoder takes
};

std::optional<PngHeader> pngHeader(ImageSource& in) {
    unsigned char ihdr[8 + 13];
    if (!in.read(ihdr, sizeof ihdr) || be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return std::nullopt;
    PngHeader out{ImageSize{be32(ihdr + 8), be32(ihdr + 12)}};
    const int depth = ihdr[16], type = ihdr[17];
    const int channels = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : type == 6 ? 4 : 0;
    if (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16) out.bitsPerPixel = channels * depth;
    return out;
}

/// A JPEG's frame header, reached as the decoder reaches it: markers are looked for past
/// any stray bytes and fill bytes, segments are skipped by their length, and the first
/// start-of-frame holds the size. The walk ends at the file's end.
struct JpegFrame {
    ImageSize size;
    ImageSize unit;            // the pixels of one unit of the largest sampling factors
    std::int64_t samples = 0;  // of every component, in whole units
    int components = 0;
    bool progressive = false;
};

std::optional<JpegFrame> jpegFrame(ImageSource& in, std::string* why) {
    auto damaged = [why](const char* what) {
        *why = std::string("the JPEG file's header is damaged (") + what + ")";
        return std::nullopt;
    };
    while (true) {
        int c = in.get();
        while (c >= 0 && c != 0xFF) c = in.get();  // stray bytes
        while (c == 0xFF) c = in.get();             // fill bytes
        if (c < 0) return damaged("no frame header");
        const int marker = c;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no segment
        if (marker == 0xD8) return damaged("a second start of image");
        if (marker == 0xD9 || marker == 0xDA) return damaged("image data before any frame header");
        unsigned char lengthBytes[2];
        if (!in.read(lengthBytes, 2)) return damaged("a segment cut short");
        const std::size_t length = be16(lengthBytes);
        if (length < 2 || length - 2 > in.size() - in.position()) return damaged("a segment longer than the file");
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame) {
            in.skip(length - 2);
            continue;
        }
        // Precision, height, width, component count, then 3 bytes a component.
        unsigned char f[6 + 3 * 4];
        if (length < 8 || !in.read(f, 6)) return damaged("a frame header cut short");
        JpegFrame out;
        out.size = ImageSize{be16(f + 3), be16(f + 1)};
        out.components = f[5];
        out.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        if (out.components < 1 || out.components > 4 || length < 8 + 3 * std::size_t(out.components) ||
            !in.read(f + 6, 3 * std::size_t(out.components)))
            return damaged("a frame header with an unreadable component count");
        // Each component is decoded in blocks of 8 × 8 at its sampling factors, the image
        // padded to whole units of the largest ones.
        const unsigned char* sampling = f + 7;
        int hMax = 1, vMax = 1;
        for (int c = 0; c < out.components; ++c) {
            const int h = sampling[3 * c] >> 4, v = sampling[3 * c] & 0x0F;
            if (h < 1 || h > 4 || v < 1 || v > 4) return damaged("a sampling factor out of range");
            hMax = std::max(hMax, h);
            vMax = std::max(vMax, v);
        }
        out.unit = ImageSize{8 * hMax, 8 * vMax};
        const std::int64_t unitsX = (out.size.width + out.unit.width - 1) / out.unit.width;
        const std::int64_t unitsY = (out.size.height + out.unit.height - 1) / out.unit.height;
        for (int c = 0; c < out.components; ++c)
            out.samples += unitsX * (sampling[3 * c] >> 4) * 8 * unitsY * (sampling[3 * c] & 0x0F) * 8;
        return out;
    }
}

std::string declares(ImageSize s) {
    return "the image declares " + std::to_string(s.width) + "x" + std::to_string(s.height) + " pixels";
}

}  // namespace

std::optional<ImageHeader> checkImage(ImageSource& in, std::string* why) {
    auto refuse = [&in, why](std::string reason) -> std::optional<ImageHeader> {
        if (why) *why = in.stopped() ? kImageDecodeStopped : in.readFailed() ? "cannot read the file" : std::move(reason);
        return std::nullopt;
    };
    // The longest signature looked for, and enough to name what else the file looks like.
    unsigned char head[256];
    const std::size_t headSize = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, in.size()));
    const std::uint64_t start = in.position();
    if (!in.read(head, headSize)) return refuse("cannot read the file");
    const Bytes first(head, headSize);
    ImageHeader header{ImageFormat::Png, {}};
    std::optional<JpegFrame> jpeg;
    if (startsWith(first, 0, "\x89PNG\r\n\x1a\n")) {
        in.seek(start + 8);
        const auto png = pngHeader(in);
        if (!png) return refuse("the PNG file's header is damaged (no IHDR first)");
        header.size = png->size;
        // Rows of 16-bit channels inflate to twice the bytes of the same picture's 8-bit
        // ones: what is inflated and unfiltered is held to the largest 8-bit picture's.
        const std::int64_t data = withinImageLimits(png->size)
                                      ? png->size.height * (1 + (png->size.width * png->bitsPerPixel + 7) / 8)
                                      : 0;
        if (data > kMaxPngDataBytes)
            return refuse(declares(png->size) + " of " + std::to_string(png->bitsPerPixel) +
                          " bits each, whose image data would inflate to " + std::to_string(data) +
                          " bytes, more than the " + std::to_string(kMaxPngDataBytes) + " a picture may");
    } else if (startsWith(first, 0, "\xFF\xD8")) {
        in.seek(start + 2);
        std::string damaged;
        jpeg = jpegFrame(in, &damaged);
        if (!jpeg) return refuse(damaged);
        header = ImageHeader{ImageFormat::Jpeg, jpeg->size};
    } else {
        return refuse("not a PNG or JPEG file (" + lookalike(first) + ")");
    }
    const ImageSize s = header.size;
    if (s.width == 0 || s.height == 0) return refuse(declares(s) + ", an empty picture");
    if (!withinImageLimits(s))
        return refuse(declares(s) + ", more than the " + std::to_string(kMaxImageSide) + " per side and " +
                      std::to_string(kMaxImagePixels) + " in all that are loaded");
    // A progressive frame keeps every coefficient, 2 bytes each. A baseline frame keeps them
    // only when its components come in scans of their own, which the decoder weighs.
    if (!jpeg || !jpeg->progressive) return header;
    const std::int64_t coefficients = 2 * jpeg->samples;
    const std::int64_t allowed = maxJpegCoefficientBytes(s, jpeg->unit, jpeg->progressive);
    if (coefficients > allowed)
        return refuse(declares(s) + " in a progressive JPEG, whose coefficients would take " +
                      std::to_string(coefficients) + " bytes, more than the " + std::to_string(allowed) +
                      " such a picture may hold (as a baseline JPEG it loads)");
    return header;
}

std::optional<ImageHeader> checkImage(Bytes file, std::string* why) {
    ImageSource in(file);
    return checkImage(in, why);
}

}  // namespace platform
