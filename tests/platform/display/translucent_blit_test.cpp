// Bitmaps shown translucent on whole pixels are composited straight through pixman with a
// solid opacity mask: the bytes must be those cairo's paint with alpha gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/display/bitmap.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/tilesheet.hpp"
#include "platform/geom/rectangle.hpp"
#include "support/pixel_probe.hpp"

namespace {

using platform::BitmapData;

// Each pixel gets a value mixed from its coordinates and the seed, except where x + y + seed is a
// multiple of 7, which is left as 0, fully transparent; for example, seed 3 at (0, 4) gives 7 and
// so 0. Both source and destination therefore hold transparent pixels among opaque and partly
// opaque ones.
void paint(BitmapData& b, std::uint32_t seed) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(x * 37 + y * 91 + seed) * 2654435761u;
            b.setPixel32(x, y, (x + y + seed) % 7 == 0 ? 0 : v);
        }
}

TEST(TranslucentBlit, WholePixelBitmapsAtEveryOpacityMatchCairo) {
    auto src = std::make_shared<BitmapData>(9, 7, true, 0);
    paint(*src, 3);
    const platform::Rectangle clip(2.5, 1, 12, 8);
    // The places cover each edge: (-4, -3) hangs off the top left, and at (15, 8) the 9 x 7 source
    // runs to 24 and 15, past the 20 x 12 destination's right and bottom.
    const struct {
        int x, y;
    } places[] = {{3, 2}, {-4, -3}, {15, 8}, {0, 0}};
    // Around cairo's cuts: at 0xff00 / 0xffff it paints without a mask, at 0xff / 0xffff not at all.
    for (double alpha : {1.0, 0.9999, 0.9962, 0.996, 0.75, 0.5, 0.25, 0.0039, 0.0038, 0.001, 0.0})
        for (const auto& at : places)
            for (bool clipped : {false, true}) {
                SCOPED_TRACE(::testing::Message() << alpha << " at " << at.x << ", " << at.y << (clipped ? " clipped" : ""));
                auto render = [&](bool reference) {
                    auto dst = std::make_unique<BitmapData>(20, 12, true, 0);
                    paint(*dst, 4);
                    platform::Sprite root;
                    auto shown = std::make_shared<platform::Bitmap>(src);
                    shown->x = at.x;
                    shown->y = at.y;
                    shown->alpha = alpha;
                    root.addChild(shown);
                    platform::setReferenceTilePath(reference);
                    dst->draw(root, nullptr, nullptr, platform::BlendMode::NORMAL, clipped ? &clip : nullptr);
                    // Switched back straight after the draw so that the next render, which expects
                    // the default path, does not inherit the reference one.
                    platform::setReferenceTilePath(false);
                    return dst;
                };
                // Each render builds its own destination painted with seed 4, so both start from
                // the same bytes and only the draw path differs.
                const auto fast = render(false), ref = render(true);
                // The index runs row by row over the 20-wide destination, so i = 45 is column 5,
                // row 2.
                for (int i = 0; i < 20 * 12; ++i)
                    ASSERT_EQ(pixel_probe::hex(fast->pixels()[i]), pixel_probe::hex(ref->pixels()[i]))
                        << "at " << i % 20 << "," << i / 20;
            }
}

}  // namespace
