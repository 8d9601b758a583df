/*
 * Checks Canvas, a painting surface held as transparent bitmap buffers of at most 4000 pixels a
 * side, laid out row by row. Each painting operation (fill, drawRect, fillTexture, draw,
 * drawGraphic, shift) is expected to land in every buffer it covers, at that buffer's local
 * coordinates. Rendering copies the buffers to a target, taking position, camera scroll, scale,
 * angle, colour and alpha tint and blend mode into account. Scaled views are expected to be
 * refreshed after painting, a tint change or a rescale. The fixture resets ZOD and selects buffer
 * render mode before each canvas is built, since a canvas made in hardware mode has no buffers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "core/reflect.hpp"
#include "engine/graphics/canvas.hpp"
#include "engine/scene_kit.hpp"
#include "engine/zod.hpp"
#include "support/pixel_probe.hpp"

namespace {

using namespace vantrel;
using graphics::Canvas;
using pixel_probe::hex;
using pixel_probe::near;
using platform::BitmapData;
using platform::Rectangle;

// Opaque ARGB colours for the probes. kBack fills every render target, so a pixel still equal to
// it was not drawn.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBack = 0xFF202020;
// NaN and infinity serve as degenerate sizes, alphas and scales.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct CanvasTest : ::testing::Test {
    void SetUp() override {
        ZOD::staticInit();
        // The render mode must be set before a canvas is constructed; the hardware test switches
        // it first and then gets a canvas with blit false.
        ZOD::set_renderMode(RenderMode::BUFFER);
    }
    void TearDown() override { ZOD::staticInit(); }

    /// The straight ARGB of a buffer pixel.
    static std::uint32_t at(const Canvas& c, std::size_t buffer, int x, int y) {
        // buffers().at throws on a bad index, so probing a buffer that does not exist fails the
        // test instead of reading past the end.
        return c.buffers().at(buffer)->getPixel32(x, y);
    }
    /// Renders the canvas into a fresh target of the background colour.
    static std::shared_ptr<BitmapData> shown(Canvas& c, double px, double py, int w = 24, int h = 12) {
        auto target = std::make_shared<BitmapData>(w, h, true, kBack);
        // The camera is default-constructed; the expectations below treat it as the origin.
        platform::Point point(px, py), camera;
        c.render(target.get(), point, camera);
        return target;
    }
    /// Every painting operation over the corner, then the canvas shown at scale 2.
    static std::shared_ptr<BitmapData> paintAndShow(Canvas& c) {
        // Runs every painting operation and then a scaled render, so the empty and hardware cases
        // check that none of them draws anything.
        auto texture = std::make_shared<BitmapData>(2, 2, true, kRed);
        c.fill(Rectangle(0, 0, 9, 9), 0xFF);
        c.drawRect(Rectangle(0, 0, 9, 9), 0xFF, 0.5);
        c.fillTexture(Rectangle(0, 0, 9, 9), texture);
        c.draw(0, 0, *texture);
        c.shift(1, 1);
        c.scale = 2;
        return shown(c, 0, 0);
    }
};

TEST_F(CanvasTest, TheSurfaceIsSplitIntoBuffersOfAtMost4000RowByRow) {
    struct Case {
        double width, height;
        int columns, rows;
        std::vector<std::pair<int, int>> sizes;  // per buffer, in index order
    };
    // Worked cases: 10000 × 9000 gives columns 4000, 4000 and 2000 and rows 4000, 4000 and 1000,
    // indexed across each row first. 12.9 × 3.2 truncates to 12 × 3. A zero or NaN width gives 0
    // columns but 1 row, and a zero height gives 0 rows; either way there are no buffers.
    const Case cases[] = {
        {4000, 4000, 1, 1, {{4000, 4000}}},
        {4001, 4000, 2, 1, {{4000, 4000}, {1, 4000}}},
        {10000, 9000, 3, 3,
         {{4000, 4000}, {4000, 4000}, {2000, 4000},
          {4000, 4000}, {4000, 4000}, {2000, 4000},
          {4000, 1000}, {4000, 1000}, {2000, 1000}}},
        {3, 8001, 1, 3, {{3, 4000}, {3, 4000}, {3, 1}}},
        {0, 5, 0, 1, {}},
        {5, 0, 1, 0, {}},
        {kNaN, 5, 0, 1, {}},
        {12.9, 3.2, 1, 1, {{12, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Canvas canvas(c.width, c.height);
        EXPECT_TRUE(canvas.blit);
        EXPECT_EQ(canvas.columns(), c.columns);
        EXPECT_EQ(canvas.rows(), c.rows);
        ASSERT_EQ(canvas.buffers().size(), c.sizes.size());
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(canvas.buffers()[i]->width(), c.sizes[i].first) << "buffer " << i;
            EXPECT_EQ(canvas.buffers()[i]->height(), c.sizes[i].second) << "buffer " << i;
            // New buffers are transparent and start as 0, transparent black.
            EXPECT_TRUE(canvas.buffers()[i]->transparent());
            EXPECT_EQ(canvas.buffers()[i]->getPixel32(0, 0), 0u);
        }
    }
}

TEST_F(CanvasTest, ANegativeSizeFailsAndAnEmptyCanvasDoesNothing) {
    // Any negative width or height, including -1e300, throws Failure with this exact message.
    for (auto [w, h] : {std::pair{-1.0, 4.0}, std::pair{4.0, -5000.0}, std::pair{-1e300, 1.0}}) {
        try {
            Canvas bad(w, h);
            FAIL() << "no failure for " << w << " x " << h;
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), "Illegal canvas, sizes cannot be negative.");
        }
    }
    Canvas empty(0, 0);
    // Even at scale 2, no operation makes a 0 × 0 canvas draw anything, so the target keeps its
    // background.
    EXPECT_EQ(hex(paintAndShow(empty)->getPixel32(0, 0)), hex(kBack));
}

TEST_F(CanvasTest, FillWritesOneArgbValueByAlpha) {
    struct Case {
        std::int32_t color;
        double alpha;
        std::uint32_t expected;
    };
    // fill writes a single value and does not blend with the pixel below. The top byte is
    // int(alpha × 255), with alpha clamped to 1. A zero, negative or NaN alpha writes 0 for the
    // whole pixel, and the colour is masked to its low 24 bits.
    const Case cases[] = {
        {0x00FF00, 0.5, 0x7F00FF00},              // int(127.5) in the top byte
        {0x00FF00, 0, 0},                         // transparent black whatever the colour
        {0x00FF00, -2, 0},
        {0x00FF00, 1, kGreen},
        {0x00FF00, 7, kGreen},
        {static_cast<std::int32_t>(0x12FF00FF), 0.5, 0x7FFF00FF},  // bits above the colour dropped
        {0x0000FF, kNaN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(static_cast<std::uint32_t>(c.color)) + " at " + std::to_string(c.alpha));
        Canvas canvas(4, 4);
        // A white background, so the probes on the rectangle's border show that the second fill
        // stayed inside it.
        canvas.fill(Rectangle(0, 0, 4, 4), 0xFFFFFF);
        canvas.fill(Rectangle(1, 1, 2, 2), c.color, c.alpha);
        EXPECT_EQ(hex(at(canvas, 0, 1, 1)), hex(c.expected));
        EXPECT_EQ(hex(at(canvas, 0, 2, 2)), hex(c.expected));
        EXPECT_EQ(hex(at(canvas, 0, 0, 0)), hex(kWhite)) << "outside the rectangle";
        EXPECT_EQ(hex(at(canvas, 0, 3, 3)), hex(kWhite));
    }
}

// Every painting operation lands in each buffer it covers, at that buffer's own
// coordinates: a 4-pixel strip across the border of two columns (8000 × 2) or two rows
// (2 × 8000) covers the last two pixels of the first buffer and the first two of the next.
TEST_F(CanvasTest, PaintingAcrossABufferBorderLandsInBothBuffersAtLocalPositions) {
    // A one-pixel texture, so a tiled fill paints solid green.
    auto solid = std::make_shared<BitmapData>(1, 1, true, kGreen);
    struct Op {
        const char* name;
        std::function<void(Canvas&, const Rectangle&)> paint;
        std::uint32_t color;
    };
    const Op ops[] = {
        {"fill", [](Canvas& c, const Rectangle& r) { c.fill(r, 0xFF0000); }, kRed},
        {"opaque drawRect", [](Canvas& c, const Rectangle& r) { c.drawRect(r, 0x0000FF, 1); }, kBlue},
        {"fillTexture", [&](Canvas& c, const Rectangle& r) { c.fillTexture(r, solid); }, kGreen},
    };
    for (const Op& op : ops) {
        for (bool across : {true, false}) {
            SCOPED_TRACE(std::string(op.name) + (across ? " across columns" : " across rows"));
            // 8000 wide makes two columns of 4000. A strip at 3998 of length 4 covers 3998 and
            // 3999 in buffer 0 and 0 and 1 in buffer 1; the 8000-high case is the same along y.
            Canvas canvas(across ? 8000 : 2, across ? 2 : 8000);
            canvas.fill(Rectangle(0, 0, canvas.get_width(), canvas.get_height()), 0xFFFFFF);
            op.paint(canvas, across ? Rectangle(3998, 0, 4, 1) : Rectangle(0, 3998, 1, 4));
            // (buffer, position along the strip) -> expected; the strip's side neighbour stays white.
            const std::tuple<std::size_t, int, std::uint32_t> probes[] = {
                {0, 3997, kWhite}, {0, 3998, op.color}, {0, 3999, op.color},
                {1, 0, op.color},  {1, 1, op.color},    {1, 2, kWhite},
            };
            for (const auto& [buffer, along, argb] : probes) {
                const int x = across ? along : 0, y = across ? 0 : along;
                EXPECT_EQ(hex(at(canvas, buffer, x, y)), hex(argb)) << buffer << " @ " << along;
                // The strip is one pixel thick, so the line at index 1 beside it must still be
                // white.
                EXPECT_EQ(hex(at(canvas, buffer, across ? x : 1, across ? 1 : y)), hex(kWhite)) << "beside";
            }
        }
    }
}

TEST_F(CanvasTest, DrawCopiesTheSourceOrItsRectangleMergingAlpha) {
    // Placed at 3998, source pixels 0 and 1 fall at 3998 and 3999 of buffer 0 and pixels 2 and 3
    // at 0 and 1 of buffer 1. The transparent pixel 2 leaves the white beneath it.
    auto source = std::make_shared<BitmapData>(4, 1, true, 0);
    source->setPixel32(0, 0, kRed);
    source->setPixel32(1, 0, kGreen);
    source->setPixel32(2, 0, 0);  // transparent: the canvas keeps its pixel
    source->setPixel32(3, 0, kBlue);
    Canvas canvas(8000, 1);
    canvas.fill(Rectangle(0, 0, 8000, 1), 0xFFFFFF);
    canvas.draw(3998, 0, *source);
    EXPECT_EQ(hex(at(canvas, 0, 3997, 0)), hex(kWhite));
    EXPECT_EQ(hex(at(canvas, 0, 3998, 0)), hex(kRed));
    EXPECT_EQ(hex(at(canvas, 0, 3999, 0)), hex(kGreen));
    EXPECT_EQ(hex(at(canvas, 1, 0, 0)), hex(kWhite));
    EXPECT_EQ(hex(at(canvas, 1, 1, 0)), hex(kBlue));
    EXPECT_EQ(hex(at(canvas, 1, 2, 0)), hex(kWhite));

    // The source rectangle selects pixels 1 and 2: green lands at 10 and the transparent pixel
    // leaves 11 white.
    const Rectangle middle(1, 0, 2, 1);
    canvas.draw(10, 0, *source, &middle);
    EXPECT_EQ(hex(at(canvas, 0, 9, 0)), hex(kWhite));
    EXPECT_EQ(hex(at(canvas, 0, 10, 0)), hex(kGreen));
    EXPECT_EQ(hex(at(canvas, 0, 11, 0)), hex(kWhite));
    EXPECT_EQ(hex(at(canvas, 0, 12, 0)), hex(kWhite));
}

TEST_F(CanvasTest, TranslucentRectanglesBlendOverThePixelsInEveryBuffer) {
    // 4002 wide makes buffers of 4000 and 2; the rectangle at 3999 of width 2 touches the last
    // pixel of the first buffer and the first pixel of the second.
    Canvas canvas(4002, 1);
    canvas.fill(Rectangle(0, 0, 4002, 1), 0x000000);
    canvas.drawRect(Rectangle(3999, 0, 2, 1), 0xFFFFFF, 0.5);
    // White at 0.5 over black blends to about 0x80 per channel; `near` allows a difference of 1
    // for rounding.
    EXPECT_TRUE(near(at(canvas, 0, 3999, 0), 0xFF808080, 1));
    EXPECT_TRUE(near(at(canvas, 1, 0, 0), 0xFF808080, 1));
    EXPECT_EQ(hex(at(canvas, 0, 3998, 0)), hex(0xFF000000));
    EXPECT_EQ(hex(at(canvas, 1, 1, 0)), hex(0xFF000000));
}

// A texture of 3 pixels: canvas x 4000 is texture pixel 1 counted from the canvas's
// corner but pixel 0 counted from the second buffer's, so the two anchorings differ.
TEST_F(CanvasTest, ATextureFillRepeatsFromEachBuffersOwnCorner) {
    auto texture = std::make_shared<BitmapData>(3, 1, true, 0);
    texture->setPixel32(0, 0, kRed);
    texture->setPixel32(1, 0, kGreen);
    texture->setPixel32(2, 0, kBlue);
    Canvas canvas(4003, 2);
    // Worked anchoring: in buffer 0, x 1 is texture pixel 1 (green), x 3 is 3 mod 3 = 0 (red), and
    // 3999 mod 3 = 0 is red too. Buffer 1 restarts at pixel 0. x 0 lies outside the rectangle and
    // stays 0.
    canvas.fillTexture(Rectangle(1, 0, 4002, 1), texture);
    const std::pair<std::pair<int, int>, std::uint32_t> probes[] = {
        {{0, 0}, 0},        {{0, 1}, kGreen},   {{0, 2}, kBlue},    {{0, 3}, kRed},
        {{0, 3999}, kRed},  {{1, 0}, kRed},     {{1, 1}, kGreen},   {{1, 2}, kBlue},
    };
    for (const auto& [where, argb] : probes) {
        const auto [buffer, x] = where;
        EXPECT_EQ(hex(at(canvas, static_cast<std::size_t>(buffer), x, 0)), hex(argb)) << buffer << ":" << x;
        EXPECT_EQ(at(canvas, static_cast<std::size_t>(buffer), x, 1), 0u) << "outside the rectangle";
    }
}

TEST_F(CanvasTest, ColorAndAlphaSettersMaskClampAndRunByName) {
    Canvas canvas(1, 1);
    EXPECT_EQ(canvas.get_color(), 0xFFFFFF);
    EXPECT_EQ(canvas.get_alpha(), 1);
    // The setters return the stored value: the colour is masked to 24 bits (0x12345678 gives
    // 0x345678) and alpha is clamped to 0..1.
    EXPECT_EQ(canvas.set_color(0x12345678), 0x345678);
    EXPECT_EQ(canvas.set_alpha(1.5), 1);
    EXPECT_EQ(canvas.set_alpha(-1), 0);
    // By-name sets go through the same setters, so the top byte is dropped and 3.0 is clamped to
    // 1.
    EXPECT_TRUE(reflect::set(canvas, "color", static_cast<std::int32_t>(0x7F00FF00)));
    EXPECT_EQ(canvas.get_color(), 0x00FF00);
    EXPECT_TRUE(reflect::set(canvas, "alpha", 3.0));
    EXPECT_EQ(canvas.get_alpha(), 1);
    EXPECT_EQ(reflect::toNumber(reflect::get(canvas, "color")), 0x00FF00);
    EXPECT_EQ(canvas.toString(), "com.vantrel.graphics.Canvas");
}

// The plain path copies each buffer to its place; the border between two buffers shows
// no seam. Canvas 8000 × 1: red at 3999, green at 4000.
TEST_F(CanvasTest, RenderCopiesEachBufferToItsPlaceMergingAlpha) {
    Canvas canvas(8000, 1);
    canvas.fill(Rectangle(3999, 0, 1, 1), 0xFF0000);
    canvas.fill(Rectangle(4000, 0, 1, 1), 0x00FF00);
    canvas.x = 2;
    canvas.scrollX = 0.5;
    // Worked x: 3999 + point -3990 + canvas.x 2 - camera 10 × scrollX 0.5 = 6. Green from the
    // second buffer lands right beside it at 7, so there is no seam. y is point.y 3.
    platform::Point point(-3990, 3), camera(10, 0);  // 3999 - 3990 + 2 - 5 = 6
    auto target = std::make_shared<BitmapData>(12, 6, true, kBack);
    canvas.render(target.get(), point, camera);
    pixel_probe::expectProbes(*target, {{5, 3, kBack}, {6, 3, kRed}, {7, 3, kGreen}, {8, 3, kBack}, {6, 4, kBack}});
    EXPECT_EQ(point.x, -3990) << "the caller's point is not changed";
}

TEST_F(CanvasTest, ScaledViewsAreCachedAndRedrawnAfterPaintingTintOrRescale) {
    Canvas canvas(4, 2);
    canvas.fill(Rectangle(1, 0, 1, 1), 0xFFFFFF);
    // At scale 2 the white pixel (1, 0) covers target x 2..3 and y 0..1.
    canvas.scale = 2;
    auto frame1 = shown(canvas, 0, 0);
    pixel_probe::expectProbes(*frame1, {{1, 1, kBack}, {2, 0, kWhite}, {3, 1, kWhite}, {4, 0, kBack}, {2, 2, kBack}});

    canvas.fill(Rectangle(3, 1, 1, 1), 0x0000FF);  // painted after the view was cached
    auto frame2 = shown(canvas, 0, 0);
    // Blue at (3, 1) shows at 6..7 by 2..3, so the cached view was refreshed after the new
    // painting.
    pixel_probe::expectProbes(*frame2, {{2, 0, kWhite}, {6, 2, kBlue}, {7, 3, kBlue}});

    canvas.set_color(0xFF0000);  // a tint change redraws the cached view
    auto frame3 = shown(canvas, 0, 0);
    // Under the red tint the white pixel shows red and the blue pixel shows opaque black.
    pixel_probe::expectProbes(*frame3, {{2, 0, kRed}, {6, 2, 0xFF000000}});

    canvas.scaleX = 1.5;  // a new size rebuilds it: 4 × 3 = 12 wide, 2 × 2 = 4 high
    auto frame4 = shown(canvas, 0, 0);
    // Horizontal scale is scale 2 × scaleX 1.5 = 3, so pixel 1 covers x 3..5 and pixel 3 in row 1
    // ends at (11, 3).
    pixel_probe::expectProbes(*frame4, {{2, 0, kBack}, {3, 0, kRed}, {5, 1, kRed}, {6, 0, kBack}, {11, 3, 0xFF000000}});

    canvas.set_color(0xFFFFFF);  // white at alpha 1 removes the tint
    canvas.scaleX = canvas.scale = 1;
    auto frame5 = shown(canvas, 0, 0);
    pixel_probe::expectProbes(*frame5, {{1, 0, kWhite}, {3, 1, kBlue}});
}

// A view of two buffers at scale 2: the second starts 8000 pixels right of the first.
TEST_F(CanvasTest, ScaledBuffersArePlacedAtTheScaledStep) {
    // 4002 wide makes two buffers; at scale 2 the second one is drawn 4000 × 2 = 8000 right of the
    // first.
    Canvas canvas(4002, 1);
    canvas.fill(Rectangle(3999, 0, 1, 1), 0xFF0000);
    canvas.fill(Rectangle(4000, 0, 1, 1), 0x00FF00);
    canvas.scale = 2;
    auto target = shown(canvas, -7996, 0);
    // Worked x: 3999 × 2 - 7996 = 2 for red at 2..3, and 8000 - 7996 = 4 for green at 4..5; each
    // pixel is two rows high.
    pixel_probe::expectProbes(*target, {{1, 0, kBack}, {2, 0, kRed}, {3, 1, kRed}, {4, 0, kGreen}, {5, 1, kGreen},
                                        {6, 0, kBack}});
}

TEST_F(CanvasTest, AnAlphaTintLowersTheAlphaOfTheView) {
    Canvas canvas(2, 1);
    canvas.fill(Rectangle(0, 0, 2, 1), 0xFFFFFF);
    canvas.set_alpha(0.5);
    auto target = std::make_shared<BitmapData>(4, 1, true, 0);
    platform::Point point, camera;
    canvas.render(target.get(), point, camera);
    // Alpha 0.5 over a transparent target leaves white with an alpha of about 0x80.
    EXPECT_TRUE(near(target->getPixel32(0, 0), 0x80FFFFFF, 1)) << hex(target->getPixel32(0, 0));
}

TEST_F(CanvasTest, AQuarterTurnTurnsCounterClockwiseAboutTheTopLeftCorner) {
    // Canvas 4 × 2: red at (0, 0), green at (3, 0), blue at (0, 1). Turned 90 degrees
    // counter-clockwise about the reference point (10, 10): (x, y) covers (10 + y, 9 - x).
    Canvas canvas(4, 2);
    canvas.fill(Rectangle(0, 0, 4, 2), 0xFFFFFF);
    canvas.fill(Rectangle(0, 0, 1, 1), 0xFF0000);
    canvas.fill(Rectangle(3, 0, 1, 1), 0x00FF00);
    canvas.fill(Rectangle(0, 1, 1, 1), 0x0000FF);
    canvas.angle = 90;
    auto target = shown(canvas, 10, 10);
    // Back probes lie just outside the turned 2 × 4 footprint: below it, left of it, beyond its
    // two columns and above its four rows.
    pixel_probe::expectProbes(*target, {{10, 9, kRed}, {10, 6, kGreen}, {11, 9, kBlue}, {11, 7, kWhite},
                                        {10, 10, kBack}, {9, 9, kBack}, {12, 9, kBack}, {10, 5, kBack}});
}

TEST_F(CanvasTest, ABlendModeDrawsThroughTheBlendingPath) {
    Canvas canvas(2, 1);
    canvas.fill(Rectangle(0, 0, 2, 1), 0x400000);
    canvas.blend = platform::BlendMode::ADD;
    auto target = std::make_shared<BitmapData>(3, 1, true, 0xFF200000);
    platform::Point point, camera;
    canvas.render(target.get(), point, camera);
    // ADD sums channels: red 0x40 from the canvas plus 0x20 in the target gives 0x60. x 2 lies
    // outside the two-pixel canvas and is left as it was.
    EXPECT_EQ(hex(target->getPixel32(0, 0)), hex(0xFF600000));
    EXPECT_EQ(hex(target->getPixel32(2, 0)), hex(0xFF200000));
}

TEST_F(CanvasTest, DegenerateScalesShowNothingWithoutFailing) {
    // Zero, negative, NaN and infinite scales, plus 0.1, at which the 4-pixel canvas would span
    // 0.4 of a pixel. None of them may draw or throw.
    for (double s : {0.0, -1.0, 0.1, kNaN, kInf}) {
        SCOPED_TRACE(s);
        Canvas canvas(4, 4);
        canvas.fill(Rectangle(0, 0, 4, 4), 0xFFFFFF);
        canvas.scale = s;
        auto target = shown(canvas, 2, 2);
        EXPECT_EQ(hex(target->getPixel32(2, 2)), hex(kBack));
    }
}

TEST_F(CanvasTest, InHardwareModeACanvasPaintsAndShowsNothing) {
    ZOD::set_renderMode(RenderMode::HARDWARE);
    Canvas canvas(100, 50);
    // In hardware mode blit is false and no buffers exist, so painting and rendering have nowhere
    // to go.
    EXPECT_FALSE(canvas.blit);
    EXPECT_TRUE(canvas.buffers().empty());
    EXPECT_EQ(hex(paintAndShow(canvas)->getPixel32(0, 0)), hex(kBack));
    platform::Point point, camera;
    // No expectation follows; renderAtlas only has to return without failing.
    canvas.renderAtlas(0, point, camera);
}

TEST_F(CanvasTest, DrawGraphicRendersTheSourceIntoEachBufferWithAZeroCamera) {
    auto source = std::make_shared<scene_kit::RecordingGraphic>();
    source->blit = true;
    Canvas canvas(4001, 3);
    canvas.drawGraphic(5, 7, *source);
    // 4001 wide makes two buffers, so the source is rendered once into each, buffer 0 first.
    ASSERT_EQ(source->calls.size(), 2u);
    EXPECT_EQ(source->calls[0].target, canvas.buffers()[0].get());
    EXPECT_EQ(source->calls[1].target, canvas.buffers()[1].get());
    EXPECT_EQ(source->calls[0].pointX, 5);
    EXPECT_EQ(source->calls[0].pointY, 7);
    // Each call's point is moved by its buffer's origin: the second buffer starts at canvas x
    // 4000, so x becomes 5 - 4000.
    EXPECT_EQ(source->calls[1].pointX, 5 - 4000);
    EXPECT_EQ(source->calls[1].pointY, 7);
    // The camera passed is ZOD::zero itself, not a copy.
    EXPECT_EQ(source->calls[0].cameraObject, &ZOD::zero);

    Canvas other(2, 1);
    other.fill(Rectangle(0, 0, 2, 1), 0x00FF00);
    // A real canvas drawn at 3999 spans the border: its first pixel lands in buffer 0 and its
    // second at 0 in buffer 1.
    canvas.drawGraphic(3999, 1, other);
    EXPECT_EQ(hex(at(canvas, 0, 3999, 1)), hex(kGreen));
    EXPECT_EQ(hex(at(canvas, 1, 0, 1)), hex(kGreen));
}

// Shifting draws the canvas onto itself. Buffers are painted one after the other, so
// without a snapshot the second buffer would read the first one already shifted.
TEST_F(CanvasTest, ShiftReadsTheCanvasAsItWasBeforeTheShift) {
    Canvas canvas(4002, 1);
    canvas.fill(Rectangle(3998, 0, 1, 1), 0xFF0000);
    canvas.fill(Rectangle(3999, 0, 1, 1), 0x00FF00);
    canvas.fill(Rectangle(4001, 0, 1, 1), 0x0000FF);
    canvas.shift(1, 0);
    EXPECT_EQ(hex(at(canvas, 0, 3998, 0)), hex(kRed));
    // After a shift of 1, red from 3998 moves to 3999. 3998 keeps red because the transparent
    // pixel shifted onto it does not cover it.
    EXPECT_EQ(hex(at(canvas, 0, 3999, 0)), hex(kRed));
    EXPECT_EQ(hex(at(canvas, 1, 0, 0)), hex(kGreen)) << "read from the first buffer before it moved";
    EXPECT_EQ(hex(at(canvas, 1, 1, 0)), hex(kBlue)) << "nothing drawn over it but transparency";
    const auto* first = canvas.buffers()[0].get();
    canvas.shift(-2, 0);
    EXPECT_EQ(canvas.buffers()[0].get(), first) << "the canvas keeps its own buffers";
    // A shift of -2 moves 3999 to 3997 and buffer 1's pixels 0 and 1 to 3998 and 3999, all read
    // across the border.
    EXPECT_EQ(hex(at(canvas, 0, 3997, 0)), hex(kRed));
    EXPECT_EQ(hex(at(canvas, 0, 3998, 0)), hex(kGreen));
    EXPECT_EQ(hex(at(canvas, 0, 3999, 0)), hex(kBlue));
}

}  // namespace
