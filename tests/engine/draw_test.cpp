/*
 * Tests the Draw helpers against an offscreen engine, checking pixel-level line, circle, rect and
 * hitbox drawing on a bitmap target. setTarget, resetTarget and init set the static state that
 * every later Draw call reads: the target bitmap, the camera, the blend mode and the vector layer.
 * Shapes that are not opaque or plain go through the vector layer and are then rendered into the
 * target. In hardware mode there is no target bitmap, and drawing goes to an overlay sprite that
 * is cleared each frame. The fixture starts in BUFFER mode, and a test may call start again to
 * switch modes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/text.hpp"
#include "engine/scene_kit.hpp"
#include "engine/utils/draw.hpp"
#include "engine/zod.hpp"
#include "platform/display/stage.hpp"
#include "support/harness.hpp"
#include "support/ink.hpp"

namespace {

using namespace vantrel;
using platform::BitmapData;
using platform::Graphics;
using utils::Draw;
using Pixels = std::set<std::pair<int, int>>;

struct DrawTest : testing_support::OffscreenTest {
    std::shared_ptr<Engine> engine;
    platform::OffscreenBackend* backend = nullptr;
    std::shared_ptr<BitmapData> target;

    // The engine is created inside the callback that startOffscreen runs, and backend points at
    // the backend startOffscreen returns; the fresh 32 × 32 target is fully transparent.
    void start(RenderMode mode) {
        backend = &testing_support::startOffscreen(
            [&] { engine = Engine::create<Engine>(0, 0, 60, false, mode); });
        target = std::make_shared<BitmapData>(32, 32, true, 0);
    }
    void SetUp() override { start(RenderMode::BUFFER); }
};

/// The pixels that anything was drawn on.
Pixels drawn(const BitmapData& b) {
    // Any non-zero pixel counts as drawn, so the targets start as all zeros for the comparison to
    // work.
    Pixels out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.getPixel32(x, y) != 0) out.emplace(x, y);
    return out;
}

bool has(const Graphics& g, Graphics::Op op) {
    return std::any_of(g.commands().begin(), g.commands().end(), [op](const auto& c) { return Graphics::opOf(c) == op; });
}

TEST_F(DrawTest, LinesSetTheirPixelsExactly) {
    struct Case {
        int x1, y1, x2, y2;
        Pixels pixels;
    };
    // Endpoints are inclusive and the direction can run either way: (0, 0) to (4, 2) steps one y
    // every two x, a zero-length line sets one pixel, and a line from x −40 keeps only the pixels
    // on the bitmap.
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {3, 3, 3, 3, {{3, 3}}},
        {5, 0, 2, 0, {{5, 0}, {4, 0}, {3, 0}, {2, 0}}},
        {1, 4, 1, 1, {{1, 4}, {1, 3}, {1, 2}, {1, 1}}},
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
        {-40, 1, 1, 1, {{0, 1}, {1, 1}}},  // off-target pixels are skipped
    };
    for (const Case& c : cases) {
        auto b = std::make_shared<BitmapData>(8, 8, true, 0);
        Draw::setTarget(b);
        Draw::line(c.x1, c.y1, c.x2, c.y2, 0x123456);
        EXPECT_EQ(drawn(*b), c.pixels) << c.x1 << "," << c.y1 << " → " << c.x2 << "," << c.y2;
        // An opaque colour gains a full alpha byte, so 0x123456 reads back as 0xFF123456; the end
        // x is clamped to 0 for the off-target case.
        EXPECT_EQ(b->getPixel32(c.x2 < 0 ? 0 : c.x2, c.y2), 0xFF123456u);
    }
}

TEST_F(DrawTest, CirclesFollowTheMidpointRule) {
    Draw::setTarget(target);
    // A radius of 0 sets only the centre pixel.
    Draw::circle(10, 10, 0, 0xFF0000);
    EXPECT_EQ(drawn(*target), (Pixels{{10, 10}}));
    target->fillRect(target->rect(), 0);
    Draw::circle(10, 10, 5);
    Pixels ring = drawn(*target);
    for (auto [x, y] : ring) {
        const double d = std::hypot(x - 10, y - 10);
        EXPECT_NEAR(d, 5, 0.75) << x << "," << y;
        // Around the centre (10, 10), a mirror in either axis maps x to 20 − x; swapping x and y
        // mirrors across the diagonal, which passes through the centre.
        EXPECT_TRUE(ring.count({20 - x, y}) && ring.count({x, 20 - y}) && ring.count({y, x})) << "eight-way symmetric";
    }
    EXPECT_TRUE(ring.count({10, 15}) && ring.count({15, 10}) && ring.count({5, 10}) && ring.count({10, 5}));
}

TEST_F(DrawTest, OpaqueRectsFillDirectlyOthersGoThroughTheVectorLayer) {
    Draw::setTarget(target);
    // The 4 × 5 rect at (2, 3) covers x 2 to 5 and y 3 to 7, so (5, 7) is filled and (6, 7) is
    // not.
    Draw::rect(2, 3, 4, 5, 0x00FF00);
    EXPECT_EQ(target->getPixel32(2, 3), 0xFF00FF00u);
    EXPECT_EQ(target->getPixel32(5, 7), 0xFF00FF00u);
    EXPECT_EQ(target->getPixel32(6, 7), 0u);
    EXPECT_TRUE(ZOD::sprite->graphics().empty()) << "the vector layer is not used";

    Draw::rect(10, 10, 4, 4, 0xFF0000, 0.5);
    // Alpha 0.5 goes through the vector layer and comes out near 0.5 × 255 ≈ 128.
    EXPECT_NEAR(static_cast<int>(target->getPixel32(11, 11) >> 24), 128, 1);
    EXPECT_TRUE(has(ZOD::sprite->graphics(), Graphics::Op::Rect));

    // With a blend mode even an opaque rect is drawn through the layer and blended.
    auto grey = std::make_shared<BitmapData>(8, 8, false, 0xFF404040);
    Draw::setTarget(grey, nullptr, platform::BlendMode::ADD);
    Draw::rect(0, 0, 4, 4, 0x202020);
    // With ADD, each channel sums: 0x40 + 0x20 = 0x60.
    EXPECT_EQ(grey->getPixel32(1, 1), 0xFF606060u);
}

TEST_F(DrawTest, CamerasShiftPositions) {
    auto cam = std::make_shared<platform::Point>(3, 2);
    Draw::setTarget(target, cam);
    Draw::line(5, 5, 5, 5);
    // The camera is subtracted: (5, 5) − (3, 2) = (2, 3).
    EXPECT_EQ(drawn(*target), (Pixels{{2, 3}}));
    target->fillRect(target->rect(), 0);
    Draw::setTarget(target);
    Draw::line(5, 5, 5, 5);
    EXPECT_EQ(drawn(*target), (Pixels{{5, 5}})) << "no camera means no shift";
    // After a reset the engine's camera and buffer apply again.
    ZOD::camera->setTo(1, 1);
    Draw::resetTarget();
    EXPECT_EQ(Draw::_target, ZOD::buffer);
    EXPECT_EQ(Draw::_camera, ZOD::camera);
    EXPECT_FALSE(Draw::blend.has_value());
}

TEST_F(DrawTest, GraphicUsesTheEngineCameraAndTextTheTargetCamera) {
    ZOD::camera->setTo(7, 8);
    auto cam = std::make_shared<platform::Point>(100, 100);
    Draw::setTarget(target, cam);
    scene_kit::RecordingGraphic g;
    // Graphics are drawn with the engine camera (7, 8), not the target camera set just above.
    Draw::graphic(g, 4, 5);
    ASSERT_EQ(g.calls.size(), 1u);
    EXPECT_EQ(g.calls[0].target, target.get());
    EXPECT_EQ(g.calls[0].pointX, 4);
    EXPECT_EQ(g.calls[0].cameraX, 7);
    EXPECT_EQ(g.calls[0].cameraY, 8);
    g.relative = false;
    Draw::graphic(g, 4, 5);
    // A graphic that is not relative gets a point of 0; an invisible one is not drawn, so the call
    // count stays at 2.
    EXPECT_EQ(g.calls[1].pointX, 0);
    g.set_visible(false);
    Draw::graphic(g, 4, 5);
    EXPECT_EQ(g.calls.size(), 2u);

    auto e = std::make_shared<Entity>(10.9, 20.2, std::make_shared<scene_kit::RecordingGraphic>());
    auto& eg = static_cast<scene_kit::RecordingGraphic&>(*e->get_graphic());
    // The entity at (10.9, 20.2) drawn with (1, 2) gives 11.9 and 22.2, which arrive as 11 and 22,
    // so the fractions are dropped.
    Draw::entity(*e, 1, 2, true);
    ASSERT_EQ(eg.calls.size(), 1u);
    EXPECT_EQ(eg.calls[0].pointX, 11);
    EXPECT_EQ(eg.calls[0].pointY, 22);

    // Text, unlike graphics, uses the target camera: at (−10, −20) the text at (0, 0) lands from
    // (10, 20) on, and the bounds allow a few pixels of glyph margin.
    cam->setTo(-10, -20);
    graphics::TextOptions o;
    o.font = "font/PetitaMedium.ttf";
    o.size = 20;
    Draw::text("Hi", 0, 0, &o);
    EXPECT_EQ(o.color, 0xFFFFFF) << "the options get their defaults";
    ink::Box box = ink::bounds(*target);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.x0, 10 + 2);
    EXPECT_GE(box.y0, 20 + 2);
    EXPECT_LE(box.x0, 10 + 6);
}

TEST_F(DrawTest, VectorShapesRenderIntoTheTarget) {
    Draw::setTarget(target);
    Draw::circlePlus(16, 16, 8, 0xFFFFFF);
    EXPECT_EQ(target->getPixel32(16, 16), 0xFFFFFFFFu);
    EXPECT_EQ(target->getPixel32(1, 1), 0u);
    target->fillRect(target->rect(), 0);
    // The colour's high byte 0x12 is not taken as alpha; the outline is drawn with alpha 1 and no
    // fill, so the centre stays empty.
    Draw::rectPlus(4, 4, 10, 10, 0x12FF0000, 1, false, 1);
    EXPECT_EQ(target->getPixel32(8, 8), 0u) << "an outline leaves the inside";
    EXPECT_GT(target->getPixel32(4, 8) >> 24, 0u);
    EXPECT_EQ(target->getPixel32(4, 8) & 0xFFFFFF, 0xFF0000u) << "the colour keeps its low 24 bits";
    target->fillRect(target->rect(), 0);
    // The quadratic curve with control point (16, 30) passes through 0.25 × 0 + 0.5 × 30 + 0.25 ×
    // 0 = 15 at its middle, so (16, 15) is drawn and (16, 2) is not.
    Draw::curve(0, 0, 16, 30, 31, 0, 2, 0xFFFFFF);
    EXPECT_GT(target->getPixel32(16, 15) >> 24, 0u);
    EXPECT_EQ(target->getPixel32(16, 2), 0u);
}

TEST_F(DrawTest, HitboxOutlinesInBufferMode) {
    auto e = std::make_shared<Entity>(10, 10);
    // The 6 × 4 hitbox with origin (1, 1) at (10, 10) spans x 9 to 14 and y 9 to 12, and its
    // outline has 2 × 6 + 2 × 4 − 4 = 16 pixels.
    e->setHitbox(6, 4, 1, 1);
    Draw::setTarget(target);
    Draw::hitbox(*e, true, 0x0000FF, 0.25);
    EXPECT_EQ(target->getPixel32(9, 9), 0xFF0000FFu) << "the outline ignores alpha";
    EXPECT_EQ(target->getPixel32(14, 12), 0xFF0000FFu);
    EXPECT_EQ(target->getPixel32(11, 10), 0u);
    EXPECT_EQ(drawn(*target).size(), 16u);
    Draw::hitbox(*e, false);
    // Without the outline flag the hitbox is filled, here in white, where the outline left the
    // inside empty.
    EXPECT_EQ(target->getPixel32(11, 10), 0xFFFFFFFFu);
}

TEST_F(DrawTest, HardwareDrawsOnAnOverlayClearedEveryFrame) {
    start(RenderMode::HARDWARE);
    // In hardware mode Draw gets its own layer, added last so it draws over the whole stage.
    ASSERT_TRUE(Draw::_layer);
    const auto& children = ZOD::stage->children();
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back(), Draw::_layer) << "last on the stage";
    Graphics& overlay = Draw::_layer->graphics();

    auto e = std::make_shared<Entity>(10, 10);
    e->setHitbox(6, 4);
    Draw::hitbox(*e);
    EXPECT_TRUE(has(overlay, Graphics::Op::BeginFill) && has(overlay, Graphics::Op::EndFill))
        << "filled even with outline set";
    Draw::line(0, 0, 5, 5);
    Draw::circle(5, 5, 3);
    EXPECT_TRUE(has(overlay, Graphics::Op::Circle));
    // Each call resets the line style after itself, so a LineStyle is the overlay's last command.
    EXPECT_EQ(Graphics::opOf(overlay.commands().back()), Graphics::Op::LineStyle) << "the line style is reset";
    // One frame's advance clears the overlay, so shapes last only one frame.
    backend->advance(20);
    EXPECT_TRUE(overlay.empty()) << "cleared by the frame's reset";

    // Without a target bitmap the pixel paths, graphics and text draw nothing.
    EXPECT_EQ(Draw::_target, nullptr);
    scene_kit::RecordingGraphic g;
    Draw::graphic(g);
    Draw::text("none");
    Draw::rect(0, 0, 4, 4);
    // With no target bitmap the graphic is never called, and the text and rect leave nothing to
    // check.
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(DrawTest, NothingHappensBeforeInit) {
    // With no layer, the vector-layer calls have nowhere to draw and leave the target untouched.
    Draw::_layer.reset();
    Draw::setTarget(target);
    Draw::linePlus(0, 0, 10, 10);
    Draw::circlePlus(5, 5, 3);
    Draw::resetTarget();
    EXPECT_TRUE(drawn(*target).empty());
    // init restores the layer as the engine's sprite.
    Draw::init();
    EXPECT_EQ(Draw::_layer, ZOD::sprite);
}

}  // namespace
