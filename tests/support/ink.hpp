#pragma once
// Where anti-aliased drawing left visible pixels, for tolerance probes of text.
#include <algorithm>
#include <cstdint>

#include "platform/display/bitmap_data.hpp"

namespace ink {

/// The bounding box of the pixels whose alpha exceeds `threshold` (empty: x1 <= x0).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int width() const { return empty() ? 0 : x1 - x0; }
    int height() const { return empty() ? 0 : y1 - y0; }
};

inline Box bounds(const platform::BitmapData& b, std::uint32_t threshold = 0) {
    Box out{b.width(), b.height(), 0, 0};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if ((b.getPixel32(x, y) >> 24) > threshold) {
                out.x0 = std::min(out.x0, x);
                out.y0 = std::min(out.y0, y);
                out.x1 = std::max(out.x1, x + 1);
                out.y1 = std::max(out.y1, y + 1);
            }
    return out.empty() ? Box{} : out;
}

}  // namespace ink
