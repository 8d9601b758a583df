/*
 * Checks the vector drawing API by recording commands on a Sprite's Graphics, rasterising the
 * sprite through the render helper, and reading back pixels. Fill, stroke, curve and bitmap-fill
 * cases compare exact ARGB values. The area and line-width cases sum alpha so that anti-aliased
 * edges still count. The last three tests use Graphics without rasterising: bounds(), a Sprite's
 * localBounds and hitContent, and the command store's capacity after clear().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/graphics.hpp"
#include "platform/display/sprite.hpp"
#include "support/pixel_probe.hpp"

namespace {

using pixel_probe::inkedPixels;
using platform::BitmapData;
using platform::Graphics;
using platform::LineScaleMode;
using platform::Matrix;
using platform::Rectangle;
using platform::Sprite;

// Quiet NaN stands for an argument given as no number. The tests expect it to act unlike zero for
// an ellipse height, and like zero for a line thickness.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Renders a sprite's drawing into a fresh transparent bitmap.
std::unique_ptr<BitmapData> render(const std::function<void(Graphics&)>& draw, int w = 16, int h = 16,
                                   const Matrix* m = nullptr) {
    Sprite s;
    draw(s.graphics());
    // Starting from all-zero transparent pixels means that any non-zero pixel read later came from
    // the drawing. When m is non-null, it transforms the whole sprite as it is drawn.
    auto b = std::make_unique<BitmapData>(w, h, true, 0);
    b->draw(s, m);
    return b;
}

TEST(Graphics, FilledRectIsExactInsideAndUntouchedOutside) {
    auto b = render([](Graphics& g) {
        g.beginFill(0xAA336699);  // the top byte of a fill colour is ignored
        g.drawRect(2, 3, 5, 4);
        g.endFill();
    });
    // drawRect(2, 3, 5, 4) covers the half-open spans x 2..6 and y 3..6, so pixels such as (7,3)
    // or (2,7) must stay 0. Edges on whole-pixel coordinates bleed into nothing.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
            ASSERT_EQ(b->getPixel32(x, y), inside ? 0xFF336699u : 0u) << x << "," << y;
        }
}

TEST(Graphics, CircleCoversPiRSquared) {
    const double r = 20;
    auto b = render([&](Graphics& g) {
        g.beginFill(0xFFFFFF);
        g.drawCircle(32, 32, r);
    }, 64, 64);
    // Alpha divided by 255 is each pixel's coverage, so the sum is the painted area. For r = 20
    // that is π·400 ≈ 1256.6, and the 1% tolerance allows about 12.6 pixels of edge error. No
    // endFill is called, yet the open fill is still expected to render.
    double area = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) area += (b->getPixel32(x, y) >> 24) / 255.0;
    EXPECT_NEAR(area, M_PI * r * r, M_PI * r * r * 0.01);
    EXPECT_EQ(b->getPixel32(32, 32), 0xFFFFFFFFu);
    EXPECT_EQ(b->getPixel32(14, 14), 0u);  // inside the bounding box, outside the circle
}

TEST(Graphics, RoundRectCornersFollowTheEllipseSize) {
    struct Case {
        double ew, eh;
        bool cornerFilled;
    };
    // Each case pairs an ellipse width and height with whether corner pixel (0,0) is painted. A
    // 20-wide ellipse with a NaN height still rounds the corner away. A height of 0, or both sizes
    // 0, leaves a square corner. The centre (8,8) is filled every time.
    for (const Case& c : {Case{20, kNaN, false}, Case{20, 0, true}, Case{0, 0, true}}) {
        SCOPED_TRACE(c.ew);
        auto b = render([&](Graphics& g) {
            g.beginFill(0xFF0000);
            g.drawRoundRect(0, 0, 16, 16, c.ew, c.eh);
        });
        EXPECT_EQ(b->getPixel32(0, 0) != 0, c.cornerFilled);
        EXPECT_EQ(b->getPixel32(8, 8), 0xFFFF0000u);
    }
}

TEST(Graphics, LineThicknessZeroOrNoneDrawsNoStroke) {
    // NaN, 0 and 2 are tried in turn, and only 2 should ink anything. In the filled case the 8×8
    // rectangle alone is 64 pixels, so more than 64 inked pixels means a stroke reached outside
    // the fill.
    for (double t : {kNaN, 0.0, 2.0}) {
        SCOPED_TRACE(t);
        auto lines = render([&](Graphics& g) {
            g.lineStyle(t, 0xFF0000);
            g.moveTo(2, 8);
            g.lineTo(14, 8);
        });
        EXPECT_EQ(inkedPixels(*lines) > 0, t == 2.0);
        auto filled = render([&](Graphics& g) {
            g.lineStyle(t, 0xFF0000);
            g.beginFill(0x00FF00);
            g.drawRect(4, 4, 8, 8);
        });
        EXPECT_EQ(inkedPixels(*filled) > 64, t == 2.0);
    }
    // lineStyle() with no thickness after a visible one turns strokes off again.
    auto off = render([](Graphics& g) {
        g.lineStyle(2, 0xFF0000);
        g.lineStyle();
        g.moveTo(2, 8);
        g.lineTo(14, 8);
    });
    EXPECT_EQ(inkedPixels(*off), 0);
}

TEST(Graphics, StrokeLiesOverItsFillInTheLineColour) {
    auto b = render([](Graphics& g) {
        // A 2-wide stroke is centred on the outline at x = 4, so it covers x 3..4. Pixel 3 is its
        // outer half, pixel 4 is its inner half over the red fill, and pixel 1 stays clear.
        g.lineStyle(2, 0x0000FF);
        g.beginFill(0xFF0000);
        g.drawRect(4, 4, 8, 8);
        g.endFill();
    });
    EXPECT_EQ(b->getPixel32(4, 8), 0xFF0000FFu);  // on the edge, inside the fill
    EXPECT_EQ(b->getPixel32(8, 8), 0xFFFF0000u);
    EXPECT_EQ(b->getPixel32(3, 8), 0xFF0000FFu);  // the stroke's outer half
    EXPECT_EQ(b->getPixel32(1, 8), 0u);
}

TEST(Graphics, UnendedFillRendersAndLaterFillsDrawAbove) {
    auto b = render([](Graphics& g) {
        g.beginFill(0xFF0000);
        g.moveTo(0, 0);
        g.lineTo(16, 0);
        g.lineTo(0, 16);  // closed back to (0, 0) by the fill
        // Starting a new fill closes the open triangle (0,0),(16,0),(0,16), and the blue rectangle
        // recorded after it is painted on top. Probe (6,3) lies inside the triangle because 6+3 <
        // 16; (12,12) lies outside because 24 > 16.
        g.beginFill(0x0000FF);
        g.drawRect(0, 0, 4, 4);
    });
    EXPECT_EQ(b->getPixel32(2, 2), 0xFF0000FFu);
    EXPECT_EQ(b->getPixel32(6, 3), 0xFFFF0000u);
    EXPECT_EQ(b->getPixel32(12, 12), 0u);
}

TEST(Graphics, OverlappingShapesInOneFillLeaveAHole) {
    auto b = render([](Graphics& g) {
        g.beginFill(0xFF0000);
        g.drawRect(0, 0, 16, 16);
        // Both rectangles share one fill, so their overlap cancels and leaves a hole. (2,2) is
        // inside only the outer outline and is red, while (8,8) is inside both and stays
        // transparent.
        g.drawRect(4, 4, 8, 8);
    });
    EXPECT_EQ(b->getPixel32(2, 2), 0xFFFF0000u);
    EXPECT_EQ(b->getPixel32(8, 8), 0u);
}

TEST(Graphics, CurveToIsAQuadratic) {
    // The quadratic from (0, 16) through control (8, 0) to (16, 16) peaks at y = 8.
    auto b = render([](Graphics& g) {
        g.beginFill(0xFFFFFF);
        g.moveTo(0, 16);
        // At t = 0.5 the curve's y is 0.25·16 + 0.5·0 + 0.25·16 = 8. Row 9 under the peak is
        // therefore filled and row 6 above it is not. If the control point were a vertex, (8,6)
        // would be filled.
        g.curveTo(8, 0, 16, 16);
    });
    EXPECT_EQ(b->getPixel32(8, 9), 0xFFFFFFFFu);
    EXPECT_EQ(b->getPixel32(8, 6), 0u);
}

TEST(Graphics, BitmapFillRepeatsFromTheBitmapOrigin) {
    const std::uint32_t tile[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    auto checker = std::make_shared<BitmapData>(2, 2, false);
    // Index i goes to (i%2, i/2), row-major, so tile[ty*2+tx] is the colour at tile column tx, row
    // ty.
    for (int i = 0; i < 4; ++i) checker->setPixel32(i % 2, i / 2, tile[i]);
    struct Case {
        const char* name;
        Matrix m;
        bool repeat;
        int dx;  // the tile's horizontal shift
    };
    for (const Case& c : {Case{"repeat", Matrix(), true, 0}, Case{"moved by one", Matrix(1, 0, 0, 1, 1, 0), true, 1},
                          Case{"no repeat pads the edges", Matrix(), false, 0}}) {
        SCOPED_TRACE(c.name);
        auto b = render([&](Graphics& g) {
            g.beginBitmapFill(checker, &c.m, c.repeat, false);
            g.drawRect(0, 0, 6, 6);
        }, 8, 8);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // With repeat, the +2 keeps the left operand non-negative when the tile is shifted
                // by dx. For example, x = 0 and dx = 1 give (0+2-1)%2 = 1, so tile column 1.
                // Without repeat, coordinates past the tile's last pixel clamp to 1, so the edge
                // pixel extends outward.
                int tx = c.repeat ? (x + 2 - c.dx) % 2 : std::min(x, 1), ty = c.repeat ? y % 2 : std::min(y, 1);
                ASSERT_EQ(b->getPixel32(x, y), tile[ty * 2 + tx]) << x << "," << y;
            }
        // The rectangle ends at 6, so (6,6) must stay transparent whatever the fill.
        EXPECT_EQ(b->getPixel32(6, 6), 0u);
    }
}

TEST(Graphics, LineScaleModeNoneKeepsTheWidthInPixels) {
    const Matrix zoom(4, 0, 0, 4, 0, 0);
    // The zoom scales by 4, so a thickness-1 line should cover 4 pixels of a column under NORMAL
    // and stay 1 pixel under NONE. Column 8 lies inside the scaled line's x span 0..16.
    for (auto [mode, width] : {std::pair{LineScaleMode::NORMAL, 4.0}, std::pair{LineScaleMode::NONE, 1.0}}) {
        // mode = mode copies the binding into the lambda, since structured bindings could not be
        // captured directly before C++20.
        auto b = render([mode = mode](Graphics& g) {
            g.lineStyle(1, 0xFFFFFF, 1, false, mode);
            g.moveTo(0, 2);
            g.lineTo(4, 2);
        }, 16, 16, &zoom);
        double covered = 0;  // down one column, in pixels
        for (int y = 0; y < 16; ++y) covered += (b->getPixel32(8, y) >> 24) / 255.0;
        EXPECT_NEAR(covered, width, 0.05);
    }
}

TEST(Graphics, BoundsCoverWhatIsDrawn) {
    struct Case {
        const char* name;
        std::function<void(Graphics&)> draw;
        Rectangle expected;
    };
    // Each case gives a drawing and the exact rectangle bounds() must return, with Rectangle() as
    // the empty bounds. The circle at (5,5) with radius 2 spans 3..7. A 2-wide stroke adds 1 on
    // every side of (1,2,3,4). The curve via (5,10) peaks at y = 0.5·10 = 5, half its control
    // point's height. A path with no fill and no stroke, or a cleared one, gives no bounds.
    const std::vector<Case> cases = {
        {"nothing", [](Graphics&) {}, Rectangle()},
        {"rect", [](Graphics& g) { g.beginFill(0); g.drawRect(1, 2, 3, 4); }, Rectangle(1, 2, 3, 4)},
        {"circle", [](Graphics& g) { g.beginFill(0); g.drawCircle(5, 5, 2); }, Rectangle(3, 3, 4, 4)},
        {"stroke adds half its width", [](Graphics& g) { g.lineStyle(2); g.drawRect(1, 2, 3, 4); }, Rectangle(0, 1, 5, 6)},
        {"curve reaches its peak, not its control point",
         [](Graphics& g) { g.beginFill(0); g.moveTo(0, 0); g.curveTo(5, 10, 10, 0); }, Rectangle(0, 0, 10, 5)},
        {"neither filled nor stroked", [](Graphics& g) { g.moveTo(0, 0); g.lineTo(10, 10); }, Rectangle()},
        {"cleared", [](Graphics& g) { g.beginFill(0); g.drawRect(1, 2, 3, 4); g.clear(); }, Rectangle()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A bare Graphics, not a sprite, so bounds() reflects only the recorded commands.
        Graphics g;
        c.draw(g);
        EXPECT_EQ(g.bounds(), c.expected);
    }
}

TEST(Graphics, SpriteBoundsAndHitsFollowTheDrawing) {
    auto s = std::make_shared<Sprite>();
    s->graphics().beginFill(0);
    s->graphics().drawCircle(10, 10, 10);
    auto child = std::make_shared<Sprite>();
    child->graphics().beginFill(0);
    child->graphics().drawRect(0, 0, 5, 5);
    child->x = 30;
    s->addChild(child);
    // The sprite's own circle spans 0..20 both ways, and the child's 5-wide rectangle at x = 30
    // reaches 35, so the union is (0,0,35,20). hitContent tests only the sprite's own drawing, as
    // the two misses show.
    EXPECT_EQ(s->localBounds(), Rectangle(0, 0, 35, 20));
    EXPECT_TRUE(s->hitContent(10, 10));
    EXPECT_FALSE(s->hitContent(1, 1));  // inside the bounds, outside the circle
    EXPECT_FALSE(s->hitContent(32, 2));  // the child's area is not this sprite's own content
}

TEST(Graphics, ClearKeepsTheCommandCapacity) {
    Graphics g;
    // No fill is begun, yet the 50 rectangles are still recorded as commands, which gives the
    // store a capacity to compare after clear().
    for (int i = 0; i < 50; ++i) g.drawRect(i, 0, 1, 1);
    const auto capacity = g.commands().capacity();
    g.clear();
    EXPECT_TRUE(g.empty());
    EXPECT_EQ(g.commands().capacity(), capacity);
}

}  // namespace
