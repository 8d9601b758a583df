/*
 * Tests the engine's global ZOD state and its screen. Tests that call only staticInit check the
 * static defaults, sound clamping and the lazy console without any engine. The others use the
 * ZodState fixture, which starts an offscreen backend with an engine, and drive frames with
 * backend->advance(17). Those tests cover the bitmap cache, how resize derives the logical size
 * from the screen's full scale, and the pointer mapping. They also cover the two render paths:
 * drawing into buffer bitmaps in RenderMode::BUFFER, and the default path, where the stage colour
 * shows directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/debug/console.hpp"
#include "engine/engine.hpp"
#include "engine/screen.hpp"
#include "engine/zod.hpp"
#include "platform/display/stage.hpp"
#include "support/harness.hpp"

namespace {

using namespace vantrel;
using testing_support::OffscreenTest;
using testing_support::startOffscreen;

// Fixture for the tests that need a running engine; the engine and backend stay null until start
// is called.
struct ZodState : OffscreenTest {
    std::shared_ptr<Engine> engine;
    platform::OffscreenBackend* backend = nullptr;
    void start(std::optional<RenderMode> mode = std::nullopt) {
        // The engine is created inside the callback that startOffscreen runs, so both pointers are
        // set once start returns; mode is passed through as given.
        backend = &startOffscreen([&] { engine = Engine::create<Engine>(0, 0, 60, false, mode); });
    }
};

TEST_F(ZodState, StaticInitialValues) {
    ZOD::staticInit();
    EXPECT_EQ(ZOD::VERSION, "2.5.2");
    EXPECT_EQ(ZOD::rate, 1);
    EXPECT_TRUE(ZOD::get_scene());
    EXPECT_TRUE(ZOD::gotoIsNull());
    EXPECT_TRUE(ZOD::tweener);
    EXPECT_EQ(ZOD::defaultFont, "font/04B_03__.ttf");
    EXPECT_FALSE(ZOD::get_renderMode());
    EXPECT_FALSE(ZOD::consoleEnabled());
    EXPECT_DOUBLE_EQ(ZOD::NUMBER_MAX_VALUE(), 179e306);
}

TEST_F(ZodState, VolumeAndPanClamp) {
    ZOD::staticInit();
    // Volume is clamped to at least 0, and the clamped value also lands in _soundTransform.
    EXPECT_EQ(ZOD::set_volume(-0.5), 0);
    EXPECT_EQ(ZOD::get_volume(), 0);
    EXPECT_EQ(ZOD::_soundTransform.volume, 0);
    // Pan is clamped to [-1, 1], so 3 gives 1 and -2 gives -1.
    EXPECT_EQ(ZOD::set_pan(3), 1);
    EXPECT_EQ(ZOD::set_pan(-2), -1);
    EXPECT_EQ(ZOD::_soundTransform.pan, -1);
}

TEST_F(ZodState, LogBeforeTheConsoleCreatesNothing) {
    ZOD::staticInit();
    // log and watch called before any get_console leave the console disabled; the first
    // get_console turns it on.
    ZOD::log("a", 1, 2.5);
    ZOD::watch("x");
    EXPECT_FALSE(ZOD::consoleEnabled());
    ZOD::get_console();
    EXPECT_TRUE(ZOD::consoleEnabled());
}

TEST_F(ZodState, BitmapCacheLoadsOnceAndReloadsAfterRemoval) {
    start();
    auto first = ZOD::getBitmap("graphics/bg.png");
    ASSERT_TRUE(first);
    // A second lookup of the same path returns the cached object; removeBitmap disposes it, so the
    // next lookup loads a new one.
    EXPECT_EQ(ZOD::getBitmap("graphics/bg.png"), first);
    EXPECT_TRUE(ZOD::removeBitmap("graphics/bg.png"));
    EXPECT_TRUE(first->disposed());
    auto again = ZOD::getBitmap("graphics/bg.png");
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    EXPECT_FALSE(ZOD::removeBitmap("graphics/never.png"));
    EXPECT_FALSE(ZOD::getBitmap("graphics/never.png"));
    // With transparency off, the alpha byte 0x12 is replaced by 0xFF, so pixel (0,0) reads
    // 0xFF345678.
    auto made = ZOD::createBitmap(3, 2, false, 0x12345678);
    EXPECT_EQ(made->getPixel32(0, 0), 0xFF345678u);
}

TEST_F(ZodState, ResizeDerivesTheLogicalSizeFromTheFullScale) {
    start();
    ZOD::screen->set_scale(2);
    // The logical size is the window size divided by the full scale: 768/2 = 384 and 1280/2 = 640,
    // with the halves and bounds following.
    ZOD::resize(768, 1280);
    EXPECT_EQ(ZOD::width, 384);
    EXPECT_EQ(ZOD::height, 640);
    EXPECT_EQ(ZOD::halfWidth, 192);
    EXPECT_EQ(ZOD::halfHeight, 320);
    EXPECT_EQ(ZOD::bounds.width, 384);
}

TEST_F(ZodState, ResizeDoesNotTruncateAQuotientOneShort) {
    start();
    ZOD::screen->set_scale(1);
    ZOD::screen->set_scaleX(1211.0 / 600);
    ZOD::screen->set_scaleY(1211.0 / 600);
    // 1211 divided by 1211/600 can come out just under 600 in floating point; truncating it would
    // give 599, and the test expects 600.
    ZOD::resize(1211, 1211);
    EXPECT_EQ(ZOD::width, 600);
    EXPECT_EQ(ZOD::height, 600);
}

TEST_F(ZodState, ScreenScaleMarksAResizeAppliedAtTheNextRender) {
    start(RenderMode::BUFFER);
    auto& screen = *ZOD::screen;
    EXPECT_EQ(screen.fullScaleX(), 1);
    EXPECT_FALSE(screen.needsResize);
    // Setting scaleX to the value it already has does not flag a resize.
    screen.set_scaleX(1);
    EXPECT_FALSE(screen.needsResize);
    screen.set_scale(2);
    EXPECT_EQ(screen.fullScaleX(), 2);
    EXPECT_EQ(screen.fullScaleY(), 2);
    EXPECT_TRUE(screen.needsResize);
    // The pending resize is applied during the next frame: 384x640 at scale 2 becomes 192x320,
    // both buffer bitmaps take that size, and the flag clears.
    backend->advance(17);
    EXPECT_EQ(ZOD::width, 192);
    EXPECT_EQ(ZOD::height, 320);
    ASSERT_EQ(screen.bitmaps().size(), 2u);
    EXPECT_EQ(screen.bitmaps()[0]->bitmapData->width(), 192);
    EXPECT_EQ(screen.bitmaps()[0]->bitmapData->height(), 320);
    EXPECT_FALSE(screen.needsResize);
}

TEST_F(ZodState, ScreenAngleAndPointerMapping) {
    start();
    auto& screen = *ZOD::screen;
    EXPECT_EQ(screen.set_angle(90), 90);
    EXPECT_NEAR(screen.get_angle(), 90, 1e-12);
    screen.set_angle(0);
    platform::Lib::current()->stage()->setPointer(100.7, 50.2);
    // The pointer at (100.7, 50.2) maps to whole numbers, 100 and 50. At scale 2 these halve, and
    // with x at 20 the mouse x is (100 - 20) / 2 = 40.
    EXPECT_EQ(screen.get_mouseX(), 100);
    EXPECT_EQ(screen.get_mouseY(), 50);
    screen.set_scale(2);
    EXPECT_EQ(screen.get_mouseX(), 50);
    EXPECT_EQ(screen.get_mouseY(), 25);
    screen.set_x(20);
    EXPECT_EQ(screen.get_mouseX(), 40);
}

TEST_F(ZodState, ScreenCaptureNeedsBufferMode) {
    start();
    try {
        // Outside buffer mode capture throws a Failure, and the screen's sprite is not added to
        // the engine.
        ZOD::screen->capture();
        FAIL();
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Screen.capture only supported with buffer rendering");
    }
    EXPECT_FALSE(engine->contains(ZOD::screen->sprite().get()));
    EXPECT_EQ(ZOD::screen->set_smoothing(true), true);
    EXPECT_TRUE(ZOD::screen->get_smoothing());
    ZOD::screen->set_smoothing(false);
}

TEST_F(ZodState, BufferModeDrawsIntoTheBuffersAndShowsTheLastFrame) {
    start(RenderMode::BUFFER);
    EXPECT_TRUE(engine->contains(ZOD::screen->sprite().get()));
    backend->advance(17);
    auto shot = ZOD::screen->capture();
    ASSERT_TRUE(shot);
    // The first captured frame is filled with the default colour 0xFF202020; after set_color, the
    // next frame shows green at the same pixel.
    EXPECT_EQ(shot->getPixel32(5, 5), 0xFF202020u);
    EXPECT_EQ(ZOD::screen->set_color(0xFF00FF00), static_cast<std::int32_t>(0xFF00FF00));
    EXPECT_EQ(ZOD::screen->get_color(), static_cast<std::int32_t>(0xFF00FF00));
    backend->advance(17);
    EXPECT_EQ(platform::Runtime::instance().lastFrame()->getPixel32(5, 5), 0xFF00FF00u);
}

TEST_F(ZodState, TheStageShowsItsColour) {
    start();
    backend->advance(17);
    const auto* frame = platform::Runtime::instance().lastFrame();
    ASSERT_TRUE(frame);
    // In the default mode the frame is the full 384x640 stage, painted 0xFF333333 from corner to
    // corner.
    EXPECT_EQ(frame->width(), 384);
    EXPECT_EQ(frame->height(), 640);
    EXPECT_EQ(frame->getPixel32(0, 0), 0xFF333333u);
    EXPECT_EQ(frame->getPixel32(383, 639), 0xFF333333u);
}

}  // namespace
