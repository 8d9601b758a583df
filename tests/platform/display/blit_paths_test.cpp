// Bitmaps composited straight through pixman (copyPixels with mergeAlpha, bitmaps drawn on
// whole pixels) give what the scalar source-over gives, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/display/bitmap.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/premultiplied.hpp"
#include "platform/display/sprite.hpp"
#include "support/pixel_probe.hpp"

namespace {

using platform::BitmapData;
using platform::Point;
using platform::Rectangle;

/// Every alpha and colour, a different pattern per seed.
void paint(BitmapData& b, std::uint32_t seed) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(x * 37 + y * 91 + seed) * 2654435761u;
            b.setPixel32(x, y, (x + y + seed) % 7 == 0 ? 0 : v);
        }
}

/// What source-over of `src` placed at (dx, dy) gives inside [x0, x1) × [y0, y1).
std::vector<std::uint32_t> expected(const BitmapData& src, const BitmapData& dst, int dx, int dy, int x0, int y0,
                                    int x1, int y1) {
    std::vector<std::uint32_t> out(dst.pixels(), dst.pixels() + dst.width() * dst.height());
    for (int y = std::max(y0, dy); y < std::min(y1, dy + src.height()); ++y)
        for (int x = std::max(x0, dx); x < std::min(x1, dx + src.width()); ++x) {
            std::uint32_t& d = out[static_cast<std::size_t>(y * dst.width() + x)];
            const std::uint32_t p = platform::overPremul(src.pixels()[(y - dy) * src.width() + (x - dx)], d);
            d = dst.transparent() ? p : platform::forceOpaque(p);
        }
    return out;
}

void expectPixels(const BitmapData& b, const std::vector<std::uint32_t>& want) {
    for (int i = 0; i < b.width() * b.height(); ++i)
        ASSERT_EQ(pixel_probe::hex(b.pixels()[i]), pixel_probe::hex(want[static_cast<std::size_t>(i)]))
            << "at (" << i % b.width() << ", " << i / b.width() << ")";
}

struct Placement {
    int x, y;
};
constexpr Placement kPlacements[] = {{3, 2}, {0, 0}, {-4, -3}, {15, 9}, {-20, 0}};

TEST(BlitPaths, CopyPixelsMergingAlphaIsSourceOver) {
    BitmapData src(9, 7, true, 0);
    paint(src, 1);
    for (bool transparent : {true, false})
        for (const Placement& at : kPlacements) {
            BitmapData dst(20, 12, transparent, 0);
            paint(dst, 2);
            const auto want = expected(src, dst, at.x, at.y, 0, 0, 20, 12);
            dst.copyPixels(src, src.rect(), Point(at.x, at.y), nullptr, nullptr, true);
            SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y << (transparent ? " transparent" : " opaque"));
            expectPixels(dst, want);
        }
}

TEST(BlitPaths, BitmapsOnWholePixelsAreSourceOverInsideTheClip) {
    auto src = std::make_shared<BitmapData>(9, 7, true, 0);
    paint(*src, 3);
    const Rectangle clip(2.5, 1, 12, 8);  // rounded outward: [2, 15) × [1, 9)
    for (const Placement& at : kPlacements) {
        SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y);
        BitmapData dst(20, 12, true, 0);
        paint(dst, 4);
        auto want = expected(*src, dst, at.x, at.y, 2, 1, 15, 9);
        const platform::Matrix m(1, 0, 0, 1, at.x, at.y);
        dst.draw(*src, &m, nullptr, platform::BlendMode::NORMAL, &clip);
        expectPixels(dst, want);

        // The same bitmap shown by a display object, through a container.
        BitmapData frame(20, 12, true, 0);
        paint(frame, 4);
        want = expected(*src, frame, at.x, at.y, 0, 0, 20, 12);
        platform::Sprite root;
        auto shown = std::make_shared<platform::Bitmap>(src);
        shown->x = at.x;
        shown->y = at.y;
        root.addChild(shown);
        frame.draw(root);
        expectPixels(frame, want);
    }
}

}  // namespace
