/*
 * Tests the touch and joystick input utilities. Each test is checked through the public getters: a
 * Touch's scene coordinates and pressed timing, a Joystick's axis dead zone and connection
 * timeout, the button-state names and a few gamepad constants. The JoystickInput tests instead
 * send joystick events through an offscreen platform backend, so the joysticks are seen as Input
 * receives them. Tests that change ZOD's camera or elapsed time call ZOD::staticInit before and
 * after, so other tests start from fresh globals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "engine/utils/input.hpp"
#include "engine/utils/joystick.hpp"
#include "engine/utils/ouya_gamepad.hpp"
#include "engine/utils/ps3_gamepad.hpp"
#include "engine/utils/touch.hpp"
#include "engine/utils/xbox_gamepad.hpp"
#include "engine/zod.hpp"
#include "platform/display/stage.hpp"
#include "support/harness.hpp"

namespace {

using namespace vantrel;
using utils::Input;
using utils::JoyButtonState;
using utils::Joystick;
using utils::Touch;

// The camera offset (100, -20) is added to the touch position (10, 5), giving scene coordinates
// (110, -15). A new touch reads as pressed and no longer does after updates. Each update adds
// ZOD::elapsed to time, so two updates of 0.25 give 0.5.
TEST(Touch, SceneCoordinatesAddTheCameraAndTimeGrowsByElapsed) {
    ZOD::staticInit();
    ZOD::camera->x = 100;
    ZOD::camera->y = -20;
    Touch t(10, 5, 3);
    EXPECT_EQ(t.get_sceneX(), 110);
    EXPECT_EQ(t.get_sceneY(), -15);
    EXPECT_TRUE(t.get_pressed());
    ZOD::elapsed = 0.25;
    t.update();
    t.update();
    EXPECT_FALSE(t.get_pressed());
    EXPECT_EQ(t.time, 0.5);
    EXPECT_EQ(t.className(), "com.vantrel.utils.Touch");
    ZOD::staticInit();
}

TEST(Joystick, AxisReadsZeroOutOfRangeAndInsideTheDeadZone) {
    Joystick j;
    EXPECT_EQ(j.getAxis(0), 0);  // no axis event yet
    j.axis = {0.1, -0.9, 0.15, -0.15, -0.1499};
    const std::pair<int, double> cases[] = {{0, 0}, {1, -0.9}, {2, 0.15}, {3, -0.15}, {4, 0}, {5, 0}, {-1, 0}};
    for (auto [index, value] : cases) EXPECT_EQ(j.getAxis(index), value) << index;
}

// A fresh Joystick is created for each case, so the update sees only that case's elapsed time. One
// update of 2.9 keeps the joystick connected, while 3.0 or more disconnects it. set_connected
// returns the value it was given in both calls.
TEST(Joystick, ConnectedForThreeSecondsOfElapsedTime) {
    ZOD::staticInit();
    const std::pair<double, bool> cases[] = {{2.9, true}, {3.0, false}, {3.5, false}};
    for (auto [since, connected] : cases) {
        Joystick j;
        EXPECT_FALSE(j.get_connected());
        EXPECT_TRUE(j.set_connected(true));
        ZOD::elapsed = since;
        j.update();
        EXPECT_EQ(j.get_connected(), connected) << since;
        EXPECT_FALSE(j.set_connected(false));
    }
    ZOD::staticInit();
}

// index follows the declaration order ON, OFF, PRESSED, RELEASED as 0 to 3. toString prefixes each
// value with the enum's name.
TEST(Joystick, ButtonStatesAndTheirNames) {
    const std::pair<JoyButtonState, const char*> cases[] = {
        {JoyButtonState::BUTTON_ON, "JoyButtonState.BUTTON_ON"},
        {JoyButtonState::BUTTON_OFF, "JoyButtonState.BUTTON_OFF"},
        {JoyButtonState::BUTTON_PRESSED, "JoyButtonState.BUTTON_PRESSED"},
        {JoyButtonState::BUTTON_RELEASED, "JoyButtonState.BUTTON_RELEASED"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(utils::index(cases[i].first), i);
        EXPECT_EQ(utils::toString(cases[i].first), cases[i].second);
    }
}

// These spot-check fixed button and axis codes. The OUYA Y and START buttons share one value.
TEST(Joystick, GamepadConstants) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {utils::OUYA_GAMEPAD::HOME_BUTTON, 0x1000012},
        {utils::OUYA_GAMEPAD::Y_BUTTON, utils::OUYA_GAMEPAD::START_BUTTON},
        {utils::OUYA_GAMEPAD::RIGHT_ANALOGUE_Y, 14},
        {utils::PS3_GAMEPAD::PS_BUTTON, 16},
        {utils::PS3_GAMEPAD::SQUARE_BUTTON_PRESSURE, 19},
        {utils::PS3_GAMEPAD::DPAD_RIGHT, 5},
        {utils::XBOX_GAMEPAD::RIGHT_ANALOGUE_X, 4},
        {utils::XBOX_GAMEPAD::TRIGGER, 2},
    };
    for (auto [value, expected] : cases) EXPECT_EQ(value, expected);
}

// Joystick events through the platform, as Input receives them.
struct JoystickInput : testing_support::OffscreenTest {
    platform::OffscreenBackend* backend = nullptr;
    std::shared_ptr<Engine> engine;
    // startOffscreen runs the lambda to create the engine and returns the backend that injects
    // joystick events.
    void SetUp() override {
        backend = &testing_support::startOffscreen([&] { engine = Engine::create<Engine>(); });
    }
    // Input::update reads ZOD::elapsed, so the step time must be set first. The default is one
    // frame at 60 frames per second.
    void step(double elapsed = 1.0 / 60) {
        ZOD::elapsed = elapsed;
        Input::update();
    }
};

// A held button stays checked until it is released. It reads pressed only until the next update,
// and released likewise only until the next update. A down and an up in the same step show only
// released. check() and pressed() without an index cover any button, so they match button 3, the
// only one touched.
TEST_F(JoystickInput, AButtonCyclesThroughItsStates) {
    auto j = Input::joystick(7);
    EXPECT_FALSE(j->check());
    struct Step {
        const char* what;
        bool check3, checkAny, pressed3, released3;
    };
    const Step steps[] = {
        {"down", true, true, true, false},
        {"update", true, true, false, false},
        {"up", false, false, false, true},
        {"update", false, false, false, false},
        {"down+up", false, false, false, true},
    };
    for (const auto& s : steps) {
        const std::string what = s.what;
        if (what == "down") backend->joyButton(7, 3, true);
        if (what == "up") backend->joyButton(7, 3, false);
        if (what == "down+up") {
            backend->joyButton(7, 3, true);
            backend->joyButton(7, 3, false);
        }
        if (what == "update") step();
        EXPECT_EQ(j->check(3), s.check3) << what;
        EXPECT_EQ(j->check(), s.checkAny) << what;
        EXPECT_EQ(j->pressed(3), s.pressed3) << what;
        EXPECT_EQ(j->pressed(), s.pressed3) << what;
        EXPECT_EQ(j->released(3), s.released3) << what;
        EXPECT_FALSE(j->check(4)) << what;
    }
    // Querying button 4 added nothing; only the touched button 3 is stored.
    EXPECT_EQ(j->buttons.size(), 1u);
}

// Ball and hat components use the same 0.15 cut as axes: 0.149 and -0.1 become 0, while 0.15 and
// -1 stay.
TEST_F(JoystickInput, BallAndHatDropSmallValuesAndAxesArriveAsACopy) {
    backend->joyBall(1, 0, 0.149, 0.15);
    backend->joyHat(1, 0, -0.1, -1);
    auto j = Input::joystick(1);
    EXPECT_EQ(j->ball.x, 0);
    EXPECT_EQ(j->ball.y, 0.15);
    EXPECT_EQ(j->hat.x, 0);
    EXPECT_EQ(j->hat.y, -1);

    // A listener after Input's changes the event's list: the joystick keeps its values.
    ZOD::stage->addEventListener(
        platform::JoystickEvent::AXIS_MOVE,
        [](platform::Event& e) { static_cast<platform::JoystickEvent&>(e).axis.assign(2, 0.5); }, false, -1);
    backend->joyAxis(1, 1, {0.1, -0.9});
    // The stored list keeps 0.1 unfiltered; only getAxis applies the dead zone when it reads.
    EXPECT_EQ(j->axis, (std::vector<double>{0.1, -0.9}));
    EXPECT_EQ(j->getAxis(0), 0);
    EXPECT_EQ(j->getAxis(1), -0.9);
}

// get_joysticks counts connected joysticks only, so joystick 9, created just by asking, is not
// counted. After 2.9 seconds both event joysticks remain. The hat event restarts joystick 2's
// count, so the further 0.2 puts joystick 1 at 3.1 seconds, past the limit, while joystick 2 is at
// only 0.2.
TEST_F(JoystickInput, EveryEventConnectsItsJoystickForThreeSeconds) {
    EXPECT_EQ(Input::get_joysticks(), 0);
    auto silent = Input::joystick(9);  // created on asking, not connected
    EXPECT_FALSE(silent->get_connected());
    backend->joyButton(1, 0, true);
    backend->joyAxis(2, 0, {1});
    EXPECT_EQ(Input::get_joysticks(), 2);
    // Asking for the same index twice returns the same instance.
    EXPECT_EQ(Input::joystick(1), Input::joystick(1));
    step(2.9);
    EXPECT_EQ(Input::get_joysticks(), 2);
    backend->joyHat(2, 0, 1, 0);  // restarts joystick 2's timeout
    step(0.2);
    EXPECT_EQ(Input::get_joysticks(), 1);
    EXPECT_TRUE(Input::joystick(2)->get_connected());
    EXPECT_FALSE(Input::joystick(1)->get_connected());
}

}  // namespace
