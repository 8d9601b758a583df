#pragma once
// Arithmetic on 32-bit premultiplied ARGB pixels (alpha in the top byte), rounded the way
// pixman rounds, so that pixels made here and pixels composited by pixman agree exactly.
#include <algorithm>
#include <cstdint>

namespace platform {

/// x / 255 rounded, for x in 0 .. 255 * 255.
constexpr std::uint32_t div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

/// Straight → premultiplied.
constexpr std::uint32_t premultiply(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 0xFF) return argb;
    if (a == 0) return 0;
    const std::uint32_t r = div255(((argb >> 16) & 0xFF) * a);
    const std::uint32_t g = div255(((argb >> 8) & 0xFF) * a);
    const std::uint32_t b = div255((argb & 0xFF) * a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

/// Premultiplied → straight; channels above alpha come back as 255.
constexpr std::uint32_t unpremultiply(std::uint32_t pargb) {
    const std::uint32_t a = pargb >> 24;
    if (a == 0xFF) return pargb;
    if (a == 0) return 0;
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((pargb >> 16) & 0xFF) << 16) | (un((pargb >> 8) & 0xFF) << 8) | un(pargb & 0xFF);
}

/// Source-over of two premultiplied pixels.
constexpr std::uint32_t overPremul(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t inv = 255 - (s >> 24);
    if (inv == 0) return s;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= (((s >> sh) & 0xFF) + div255(((d >> sh) & 0xFF) * inv)) << sh;
    return out;
}

/// Scales every channel of a premultiplied pixel by m / 255.
constexpr std::uint32_t scalePremul(std::uint32_t p, std::uint32_t m) {
    if (m == 255) return p;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= div255(((p >> sh) & 0xFF) * m) << sh;
    return out;
}

/// Multiplies each channel by its own factor (0 .. 255 each, packed like a pixel): what
/// pixman's IN with a component-alpha mask does.
constexpr std::uint32_t multiplyPremul(std::uint32_t p, std::uint32_t factors) {
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= div255(((p >> sh) & 0xFF) * ((factors >> sh) & 0xFF)) << sh;
    return out;
}

/// An opaque version of a premultiplied pixel: its straight colour with alpha 0xFF.
constexpr std::uint32_t forceOpaque(std::uint32_t p) {
    return (p >> 24) == 0xFF ? p : (0xFF000000u | (unpremultiply(p) & 0xFFFFFFu));
}

}  // namespace platform
