/*
 * Tests the Graphic base class: its default flags, that a bare Graphic draws nothing on either
 * path, how scroll factors scale camera movement, how a non-relative graphic ignores its entity's
 * position, how active and visible gate updates and drawing in a Scene, and writes by name through
 * virtual setters. RecordingGraphic records each draw with the screen position it computed.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "core/reflect.hpp"
#include "engine/graphic.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"
#include "engine/scene_kit.hpp"

namespace {

using namespace vantrel;
using scene_kit::RecordingGraphic;

struct GraphicBase : ::testing::Test {
    // staticInit runs before and after each test, so a camera moved by one test does not move the
    // next test's graphics.
    void SetUp() override { ZOD::staticInit(); }
    void TearDown() override { ZOD::staticInit(); }
};

TEST_F(GraphicBase, StartsInactiveVisibleUnscrolledRelativeOnTheHardwarePath) {
    Graphic g;
    EXPECT_FALSE(g.active);
    EXPECT_TRUE(g.get_visible());
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.scrollX, 1);
    EXPECT_EQ(g.scrollY, 1);
    EXPECT_TRUE(g.relative);
    EXPECT_FALSE(g.blit);
    EXPECT_EQ(g.toString(), "com.vantrel.Graphic");
    // set_visible returns the value it stored.
    EXPECT_FALSE(g.set_visible(false));
    g.resume();
    EXPECT_TRUE(g.active);
    g.pause();
    EXPECT_FALSE(g.active);
}

TEST_F(GraphicBase, TheBaseDrawsNothingOnEitherPathEvenWithoutATargetOrABatch) {
    // No engine, no screen buffer, no open tile batch: both paths must be harmless.
    for (bool blit : {true, false}) {
        // A bare Graphic on both paths, with no engine, no screen buffer and no open tile batch:
        // the test passes when neither render nor update faults.
        auto e = std::make_shared<Entity>(3, 4, std::make_shared<Graphic>());
        e->get_graphic()->blit = blit;
        e->render();
        e->get_graphic()->update();
    }
    SUCCEED();
}

TEST_F(GraphicBase, ScrollFactorsScaleTheCameraMovement) {
    struct Case {
        double scroll;
        double shiftForCamera40;
    };
    // The screen x is the reference point plus the graphic's x minus the camera times the scroll
    // factor: 100 + 7 = 107 at camera 0, and the camera's 40 shifts it by -40 × scroll (0, -40 or
    // -20).
    for (Case c : {Case{0, 0}, Case{1, -40}, Case{0.5, -20}}) {
        SCOPED_TRACE(c.scroll);
        auto g = std::make_shared<RecordingGraphic>();
        g->scrollX = g->scrollY = c.scroll;
        g->x = 7;
        auto e = std::make_shared<Entity>(100, 50, g);
        e->render();
        ZOD::camera->setTo(40, 40);
        e->render();
        // Resets the camera so the next case's first render again sees camera 0.
        ZOD::camera->setTo(0, 0);
        ASSERT_EQ(g->calls.size(), 2u);
        EXPECT_EQ(g->calls[0].screenX, 107);
        EXPECT_EQ(g->calls[1].screenX - g->calls[0].screenX, c.shiftForCamera40);
        EXPECT_EQ(g->calls[1].screenY - g->calls[0].screenY, c.shiftForCamera40);
    }
}

TEST_F(GraphicBase, ANonRelativeGraphicIgnoresItsEntitysPosition) {
    auto g = std::make_shared<RecordingGraphic>();
    g->relative = false;
    g->x = 5;
    g->y = 6;
    g->scrollX = 0.5;
    ZOD::camera->setTo(10, 0);
    // Entity positions 0 and 300 both give the same record, which shows the position is dropped
    // when relative is false.
    for (double ex : {0.0, 300.0}) {
        Entity e(ex, 99, g);
        e.render();
    }
    for (const auto& call : g->calls) {
        EXPECT_EQ(call.screenX, 0);  // 0 + 5 - 10 * 0.5
        EXPECT_EQ(call.screenY, 6);
    }
}

TEST_F(GraphicBase, PausingStopsUpdatesAndHidingStopsOnlyDrawing) {
    auto scene = std::make_shared<Scene>();
    auto g = std::make_shared<RecordingGraphic>();
    auto e = std::make_shared<Entity>(0, 0, g);
    scene->add(e), scene->updateLists();
    // A new graphic is inactive, so the scene's update skips it.
    scene->update();
    EXPECT_EQ(g->updates, 0) << "inactive by default";
    g->resume();
    // Resumed but hidden: the next update reaches the graphic and the render does not.
    g->set_visible(false);
    scene->update();
    scene->render();
    EXPECT_EQ(g->updates, 1) << "hidden graphics are still updated";
    EXPECT_TRUE(g->calls.empty());
    g->set_visible(true);
    scene->render();
    EXPECT_EQ(g->calls.size(), 1u);
    // Pausing stops the updates again; the count stays at 1 through another scene update.
    g->pause();
    scene->update();
    EXPECT_EQ(g->updates, 1);
}

TEST_F(GraphicBase, WritingByNameRunsTheVisibilitySetter) {
    struct Counting : Graphic {
        int sets = 0;
        // The override counts calls, which shows whether a write by name goes through the virtual
        // setter or sets the field directly.
        bool set_visible(bool v) override {
            ++sets;
            return Graphic::set_visible(v);
        }
    } g;
    const int before = g.sets;
    EXPECT_TRUE(reflect::set(g, "visible", false));
    EXPECT_EQ(g.sets, before + 1);
    EXPECT_FALSE(g.get_visible());
    EXPECT_TRUE(reflect::set(g, "scrollX", 0.25));
    EXPECT_EQ(g.scrollX, 0.25);
    // A bool property read by name converts to the number 1.
    EXPECT_EQ(reflect::toNumber(reflect::get(g, "relative")), 1);
}

}  // namespace
