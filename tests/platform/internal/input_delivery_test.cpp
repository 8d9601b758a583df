/*
 * Checks which display object receives pointer input and which mouse events reach listeners, on an
 * offscreen stage. The fixture builds one display list with overlapping, transformed, hidden,
 * masked and bitmap children. Tests drive it by feeding pointer moves, button presses and wheel
 * turns to the offscreen backend, and record what listeners on the stage, the root and single
 * objects see. Hit testing is also queried directly through InputDelivery::objectUnderPoint.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/bitmap.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/stage.hpp"
#include "platform/internal/input_delivery.hpp"
#include "support/harness.hpp"

namespace {

using platform::Event;
using platform::MouseButton;
using platform::MouseEvent;

// The filled rectangle runs from the sprite's local origin to (w, h). For example, front covers
// stage 50..150 on both axes.
std::shared_ptr<platform::Sprite> box(const std::string& name, double x, double y, double w, double h) {
    auto s = std::make_shared<platform::Sprite>();
    s->name = name;
    s->x = x;
    s->y = y;
    s->graphics().beginFill(0xFF0000);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    return s;
}

// A stage with overlapping boxes, a transformed group, a hidden box, a masked box and a
// bitmap.
struct InputDelivery : testing_support::OffscreenTest {
    // The backend returned by startOffscreen; every test feeds its input through it.
    platform::OffscreenBackend* backend = nullptr;
    platform::Stage* stage = nullptr;
    std::shared_ptr<platform::Sprite> back, front, group, inner, hidden, masked, maskShape;
    std::shared_ptr<platform::Bitmap> picture;

    void SetUp() override {
        backend = &testing_support::startOffscreen([] {});
        stage = platform::Lib::current()->stage();
        auto root = platform::Lib::current();
        back = box("back", 0, 0, 100, 100);
        front = box("front", 50, 50, 100, 100);
        // Order matters: front is added after back, so it lies on top where they overlap, and (75,
        // 75) hits front.
        root->addChild(back);
        root->addChild(front);
        group = std::make_shared<platform::Sprite>();
        group->name = "group";
        group->x = 200;
        group->y = 0;
        group->set_scaleX(2);
        group->set_rotation(90);  // local (x, y) -> stage (200 - y, 2x)
        // Through the group's transform, this 10 × 20 box covers stage x 180..200 and y 0..20.
        // Stage (190, 5) maps to local (2.5, 10), which is inside; (165, 5) maps to local y 35,
        // and (195, 25) to local x 12.5, both outside.
        inner = box("inner", 0, 0, 10, 20);
        group->addChild(inner);
        root->addChild(group);
        hidden = box("hidden", 0, 200, 50, 50);
        hidden->visible = false;
        root->addChild(hidden);
        masked = box("masked", 100, 200, 100, 100);
        maskShape = box("maskShape", 90, 190, 20, 20);
        // The mask covers 90..110 × 190..210 and masked covers 100..200 × 200..300, so only
        // 100..110 × 200..210 can hit masked. maskShape is itself on the root's list, yet (95,
        // 195) still falls through to the stage.
        masked->mask = maskShape;
        root->addChild(maskShape);
        root->addChild(masked);
        picture = std::make_shared<platform::Bitmap>(std::make_shared<platform::BitmapData>(30, 30));
        picture->name = "picture";
        picture->x = 300;
        picture->y = 300;
        root->addChild(picture);
    }

    // When nothing else lies under the point, objectUnderPoint returns the stage itself, which is
    // reported as "stage".
    std::string under(double x, double y) {
        auto* o = platform::InputDelivery::objectUnderPoint(*stage, x, y);
        return o == stage ? "stage" : o->name;
    }
};

TEST_F(InputDelivery, TheObjectUnderThePointer) {
    struct Case {
        double x, y;
        const char* name;
    };
    const Case cases[] = {
        {10, 10, "back"},       {75, 75, "front"},  // the later child lies on top
        {120, 120, "front"},    {160, 160, "stage"},
        {190, 5, "inner"},      // local (2.5, 10)
        {165, 5, "stage"},      {195, 25, "stage"},
        {10, 210, "stage"},     // hidden
        {105, 205, "masked"},   // inside the mask
        {150, 250, "stage"},    // masked away
        {95, 195, "stage"},     // the mask itself is never a target
        {310, 310, "picture"},
    };
    for (const auto& c : cases) EXPECT_EQ(under(c.x, c.y), c.name) << c.x << "," << c.y;
}

TEST_F(InputDelivery, AClickIsADownAndAnUpOverTheSameObject) {
    std::vector<std::string> seen;
    // Each listener records who:type@target(localX,localY), with the local coordinates cut to int.
    // For example, front at (50, 50) with the pointer at (60, 70) gives (10, 20).
    auto log = [&](const std::string& who) {
        return [&seen, who](Event& e) {
            auto& m = static_cast<MouseEvent&>(e);
            seen.push_back(who + ":" + e.type + "@" + static_cast<platform::DisplayObject*>(e.target)->name + "(" +
                           std::to_string(static_cast<int>(m.localX)) + "," +
                           std::to_string(static_cast<int>(m.localY)) + ")");
        };
    };
    // These listeners are added to the root with the flag set to true. The expected order shows
    // the root's entry landing before front's own click listener.
    for (const char* type : {MouseEvent::CLICK, MouseEvent::RIGHT_CLICK})
        platform::Lib::current()->addEventListener(type, log("root-capture"), true);
    // This listener reads pointerX while the down event is handled, which shows that the move to
    // 60 was applied before the button's event.
    stage->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) {
        // The pointer has moved before the button's event.
        seen.push_back("stage-sees-pointer " + std::to_string(static_cast<int>(stage->pointerX())));
    });
    front->addEventListener(MouseEvent::CLICK, log("front"));

    backend->mouseMove(60, 70);
    backend->mouseDown();
    backend->mouseUp();
    EXPECT_EQ(seen, (std::vector<std::string>{"stage-sees-pointer 60", "root-capture:click@front(10,20)",
                                              "front:click@front(10,20)"}));
    seen.clear();
    // Down on one object and up on another: no click.
    backend->mouseMove(10, 10);
    backend->mouseDown();
    backend->mouseMove(75, 75);
    backend->mouseUp();
    EXPECT_EQ(seen, std::vector<std::string>{"stage-sees-pointer 10"});
    seen.clear();
    // An up without its down is no click either; the right button clicks on its own.
    backend->mouseUp();
    backend->mouseDown(MouseButton::RIGHT);
    backend->mouseUp(MouseButton::RIGHT);
    EXPECT_EQ(seen, std::vector<std::string>{"root-capture:rightClick@front(25,25)"});
}

TEST_F(InputDelivery, ButtonAndWheelEventsBubbleToTheStage) {
    std::vector<std::string> seen;
    // All seven listeners sit on the stage alone, yet the recorded targets are picture and back,
    // so these events bubble up from the object under the pointer.
    for (const char* type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::MIDDLE_MOUSE_DOWN,
                             MouseEvent::MIDDLE_MOUSE_UP, MouseEvent::RIGHT_MOUSE_DOWN, MouseEvent::RIGHT_MOUSE_UP,
                             MouseEvent::MOUSE_WHEEL}) {
        stage->addEventListener(type, [&](Event& e) {
            auto& m = static_cast<MouseEvent&>(e);
            seen.push_back(e.type + "@" + static_cast<platform::DisplayObject*>(e.target)->name + " " +
                           std::to_string(m.delta));
        });
    }
    backend->mouseMove(310, 310);
    backend->mouseDown(MouseButton::MIDDLE);
    backend->mouseUp(MouseButton::MIDDLE);
    backend->wheel(-2);
    backend->mouseMove(10, 10);
    backend->mouseDown(MouseButton::RIGHT);
    // A left up after a right down still produces mouseUp on back. Button events carry a delta of
    // 0, while the wheel event carries its own −2.
    backend->mouseUp(MouseButton::LEFT);
    EXPECT_EQ(seen, (std::vector<std::string>{"middleMouseDown@picture 0", "middleMouseUp@picture 0",
                                              "mouseWheel@picture -2", "rightMouseDown@back 0",
                                              "mouseUp@back 0"}));
}

}  // namespace
