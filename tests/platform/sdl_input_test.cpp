/*
 * Tests the SDL input layer in two ways: first its pure conversions from SDL key symbols, axis
 * values and hat bits to the platform's key codes, characters and positions; then a run in a real
 * window, where SDL events pushed during startup must reach the stage as platform events and show
 * in Input's state. The window test resets the shared Lib, ZOD and Input statics before and after
 * it runs, because other tests share them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/utils/input.hpp"
#include "engine/utils/key.hpp"
#include "engine/zod.hpp"
#include "platform/backend/sdl_backend.hpp"
#include "platform/backend/sdl_input.hpp"
#include "platform/display/stage.hpp"
#include "platform/events/multitouch.hpp"
#include "platform/internal/input_delivery.hpp"
#include "platform/internal/runtime.hpp"
#include "platform/lib.hpp"

namespace {

namespace sdl = platform::sdl_input;
using vantrel::utils::Key;

TEST(SdlInputKeys, KeyAndCharacterCodesByKeyName) {
    struct Case {
        const char* name;
        std::int32_t keyCode, charCode;
    };
    const Case cases[] = {
        {"A", Key::A, 'a'},
        {"Z", Key::Z, 'z'},
        {"0", Key::DIGIT_0, '0'},
        {"9", Key::DIGIT_9, '9'},
        {"F1", Key::F1, 0},
        {"F12", Key::F12, 0},
        {"F13", Key::F13, 0},
        {"F15", Key::F15, 0},
        {"Left", Key::LEFT, 0},
        {"Up", Key::UP, 0},
        {"Right", Key::RIGHT, 0},
        {"Down", Key::DOWN, 0},
        {"Keypad 0", Key::NUMPAD_0, '0'},
        {"Keypad 1", Key::NUMPAD_1, '1'},
        {"Keypad 9", Key::NUMPAD_9, '9'},
        {"Keypad *", Key::NUMPAD_MULTIPLY, '*'},
        {"Keypad +", Key::NUMPAD_ADD, '+'},
        {"Keypad Enter", Key::NUMPAD_ENTER, '\r'},
        {"Keypad -", Key::NUMPAD_SUBTRACT, '-'},
        {"Keypad .", Key::NUMPAD_DECIMAL, '.'},
        {"Keypad /", Key::NUMPAD_DIVIDE, '/'},
        {"Return", Key::ENTER, '\r'},
        {"Left Shift", Key::SHIFT, 0},
        {"Right Shift", Key::SHIFT, 0},
        {"Left Ctrl", Key::CONTROL, 0},
        {"Right Ctrl", Key::CONTROL, 0},
        {"Left GUI", Key::COMMAND, 0},
        {"CapsLock", Key::CAPS_LOCK, 0},
        {"Escape", Key::ESCAPE, 27},
        {"Space", Key::SPACE, ' '},
        {"PageUp", Key::PAGE_UP, 0},
        {"PageDown", Key::PAGE_DOWN, 0},
        {"End", Key::END, 0},
        {"Home", Key::HOME, 0},
        {"Insert", Key::INSERT, 0},
        {"Delete", Key::DELETE, 127},
        {"Backspace", Key::BACKSPACE, 8},
        {"Tab", Key::TAB, 9},
        {"[", Key::LEFT_SQUARE_BRACKET, '['},
        {"]", Key::RIGHT_SQUARE_BRACKET, ']'},
        {"`", Key::TILDE, '`'},
        {";", 186, ';'},
        {"'", 222, '\''},
    };
    for (const auto& c : cases) {
        const std::int32_t k = sdl::keyFromName(c.name);
        ASSERT_NE(k, 0) << c.name;
        EXPECT_EQ(sdl::keyCode(k), c.keyCode) << c.name;
        // Both modifiers are off, so each case gives the unshifted character, and keys with no
        // character give 0.
        EXPECT_EQ(sdl::charCode(k, false, false), c.charCode) << c.name;
    }
    // Layout keys: ASCII punctuation without a code of its own stays codeless (its
    // character would read as a page or arrow key); other characters take their code point.
    EXPECT_EQ(sdl::keyCode('!'), 0);
    EXPECT_EQ(sdl::charCode('!', false, false), '!');
    EXPECT_EQ(sdl::keyCode(0xE9), 0xE9);
    EXPECT_EQ(sdl::keyCode((1 << 30) | 0x101), 0);  // a media key
}

TEST(SdlInputKeys, LettersFollowShiftAndCapsLock) {
    struct Case {
        bool shift, caps;
        std::int32_t charCode;
    };
    // Shift and CapsLock cancel each other for letters, so with both on the letter is lower case
    // again.
    const Case cases[] = {{false, false, 'q'}, {true, false, 'Q'}, {false, true, 'Q'}, {true, true, 'q'}};
    for (const auto& c : cases) EXPECT_EQ(sdl::charCode('q', c.shift, c.caps), c.charCode);
    // A digit ignores both modifiers.
    EXPECT_EQ(sdl::charCode('5', true, true), '5');
}

TEST(SdlInputValues, AxesAndHats) {
    // Positive raw values are divided by 32767 and negative ones by 32768, so both ends reach
    // exactly 1 and -1 and -16384 gives -0.5; values past the range are clamped.
    const std::pair<int, double> axes[] = {
        {-32768, -1}, {32767, 1}, {0, 0}, {16384, 16384 / 32767.0}, {-16384, -0.5}, {40000, 1}, {-40000, -1}};
    for (auto [raw, value] : axes) EXPECT_EQ(sdl::axisValue(raw), value) << raw;
    struct Hat {
        int bits;
        double x, y;
    };
    // Up is y -1 and down is y 1, as on screen; left is x -1.
    const Hat hats[] = {{0, 0, 0},
                        {sdl::kHatUp, 0, -1},
                        {sdl::kHatDown | sdl::kHatLeft, -1, 1},
                        {sdl::kHatUp | sdl::kHatRight, 1, -1}};
    for (const auto& h : hats) {
        // Preset to 9, so a centred hat must write 0 to both outputs rather than leave them
        // unchanged.
        double x = 9, y = 9;
        sdl::hatPosition(h.bits, x, y);
        EXPECT_EQ(x, h.x) << h.bits;
        EXPECT_EQ(y, h.y) << h.bits;
    }
}

// Turns an event into one line of text to compare with the expected list; numbers are cut to whole
// values, and a joystick's id is printed before its axes or position.
std::string describe(platform::Event& e) {
    std::string s = e.type;
    auto n = [](double v) { return std::to_string(static_cast<int>(v)); };
    if (auto* k = dynamic_cast<platform::KeyboardEvent*>(&e)) {
        s += " " + n(k->keyCode) + "/" + n(k->charCode) + (k->shiftKey ? "+shift" : "") + (k->ctrlKey ? "+ctrl" : "");
    } else if (auto* m = dynamic_cast<platform::MouseEvent*>(&e)) {
        s += " " + n(m->stageX) + "," + n(m->stageY);
        if (e.type == platform::MouseEvent::MOUSE_WHEEL) s += " " + n(m->delta);
    } else if (auto* t = dynamic_cast<platform::TouchEvent*>(&e)) {
        s += " #" + n(t->touchPointID) + " " + n(t->stageX) + "," + n(t->stageY);
    } else if (auto* j = dynamic_cast<platform::JoystickEvent*>(&e)) {
        s += " id" + n(j->id);
        if (e.type == platform::JoystickEvent::AXIS_MOVE) {
            for (double v : j->axis) s += " " + n(v);
        } else if (e.type == platform::JoystickEvent::HAT_MOVE || e.type == platform::JoystickEvent::BALL_MOVE) {
            s += " " + n(j->x) + "," + n(j->y);
        }
    }
    return s;
}

TEST(SdlInputRealWindow, PushedEventsArriveAsThePlatformsEvents) {
    // Starts from a shut-down Lib with fresh ZOD and Input statics, so earlier tests leave no
    // listeners or state behind.
    platform::Lib::shutdown();
    vantrel::ZOD::staticInit();
    vantrel::utils::Input::staticInit();
    platform::Lib::useBackend(std::make_unique<platform::SdlBackend>());
    std::vector<std::string> seen;
    std::int32_t pad = -1;
    int frames = 0;
    bool touchSupport = true;
    // This callback runs once the stage exists; the events pushed in it are read only when the
    // loop runs.
    platform::Lib::create(
        [&] {
            platform::Stage* stage = platform::Lib::current()->stage();
            touchSupport = platform::Multitouch::supportsTouchEvents();
            // One listener per type records every event in the order it arrives.
            for (const char* type : {"keyDown", "keyUp", "mouseDown", "mouseUp", "click", "rightMouseDown",
                                     "rightMouseUp", "middleMouseDown", "middleMouseUp", "mouseWheel", "touchBegin",
                                     "touchMove", "touchEnd", "axisMove", "ballMove", "hatMove", "buttonDown",
                                     "buttonUp"})
                stage->addEventListener(type, [&](platform::Event& e) { seen.push_back(describe(e)); });
            vantrel::ZOD::stage = stage;
            vantrel::utils::Input::enable();

            namespace push = sdl::push;
            push::key(true, 'a');
            push::key(true, 'a', 0, true);  // the window's own repeat
            push::key(false, 'a');
            push::key(true, 'c', sdl::kCtrl);
            push::key(false, 'c', sdl::kCtrl);
            push::key(true, 'a', sdl::kShift);
            push::key(true, sdl::keyFromName("F1"));
            push::key(true, (1 << 30) | 0x101);  // a media key: no code, no character
            push::mouseMotion(30, 40);
            push::mouseButton(1, true, 30, 40);
            push::mouseButton(1, false, 30, 40);
            push::mouseButton(3, true, 31, 41);
            push::mouseButton(3, false, 31, 41);
            push::mouseButton(2, true, 32, 42);
            push::mouseButton(2, false, 32, 42);
            // A press made up from a finger still counts: it appears as mouseDown 50,60 and, never
            // released, leaves Input::mouseDown set.
            push::mouseButton(1, true, 50, 60, true);  // made up from a finger: kept
            push::wheel(2);
            // The true flag reverses the wheel's direction, so a delta of 1 arrives as -1.
            push::wheel(1, true);
            // The first argument is the finger's phase: begin, move, end. The stage is 384 by 640,
            // so 0.5,0.25 lands at 192,160 and 0.25,0.5 at 96,320; the large SDL finger id arrives
            // as touch point 0.
            push::finger(0, 1234567890123LL, 0.5f, 0.25f);
            push::finger(1, 1234567890123LL, 0.25f, 0.5f);
            push::finger(2, 1234567890123LL, 0.25f, 0.5f);
            push::finger(1, 99, 0.1f, 0.1f);  // never went down: dropped
            push::allowBackgroundJoystickEvents();
            // The virtual pad's index is kept for the later pushes and checks, and it must not be
            // negative.
            pad = push::attachVirtualJoystick(2, 4, 1);
            push::joyAxis(pad, 1, -32768);
            push::joyButton(pad, 3, true);
            push::joyHat(pad, 0, sdl::kHatUp | sdl::kHatRight);
            push::joyBall(pad, 0, 3, -4);
            platform::Lib::current()->addEventListener(platform::Event::ENTER_FRAME, [&](platform::Event&) {
                ++frames;
                // Moved by the device itself, once the pushed events are in: the first frame
                // comes before the first look at the queue.
                if (frames == 2) push::setVirtualAxis(pad, 0, 32767);
                if (frames == 4) static_cast<platform::SdlBackend*>(platform::Lib::backend())->quit();
            });
        },
        384, 640, 60, 0x333333, 0x88, "VELDRIM");
    ASSERT_GE(pad, 0);
    const std::vector<std::string> expected = {
        "keyDown 65/97",
        "keyDown 65/97",
        "keyUp 65/97",
        "keyDown 67/99+ctrl",
        "keyUp 67/99+ctrl",
        "keyDown 65/65+shift",
        "keyDown 112/0",
        "mouseDown 30,40",
        "mouseUp 30,40",
        "click 30,40",
        "rightMouseDown 31,41",
        "rightMouseUp 31,41",
        "middleMouseDown 32,42",
        "middleMouseUp 32,42",
        "mouseDown 50,60",
        "mouseWheel 50,60 2",
        "mouseWheel 50,60 -1",
        "touchBegin #0 192,160",
        "touchMove #0 96,320",
        "touchEnd #0 96,320",
        "axisMove id1 0 -1",
        "buttonDown id3",
        "hatMove id0 1,-1",
        "ballMove id0 3,-4",
    };
    // Strictly more, since the device's own axis move from frame 2 comes after the pushed events.
    ASSERT_GT(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + expected.size()), expected);
    // Then the device's own move (SDL may first report the axes' resting values).
    EXPECT_EQ(seen.back(), "axisMove id0 1 0");
    EXPECT_FALSE(touchSupport);  // the dummy driver has no touch device

    using vantrel::utils::Input;
    // The characters come from the two presses of a, the ctrl c and the shifted A; F1 and the
    // media key add none.
    EXPECT_EQ(Input::keyString, "aacA");
    // The media key has no code, so the last key stays F1.
    EXPECT_EQ(Input::lastKey, Key::F1);
    // The shifted a was never released, so A is still down.
    EXPECT_TRUE(Input::check(Key::A));
    EXPECT_TRUE(Input::rightMouseReleased);
    EXPECT_TRUE(Input::mouseDown);
    // The delta is the last wheel event's; the mouse position comes from the finger-made press.
    EXPECT_EQ(Input::get_mouseWheelDelta(), -1);
    EXPECT_EQ(Input::get_mouseFlashX(), 50);
    EXPECT_EQ(Input::joystick(pad)->getAxis(0), 1);
    EXPECT_TRUE(Input::joystick(pad)->pressed(3));
    EXPECT_EQ(Input::joystick(pad)->hat.x, 1);

    // Detaches the pad and resets the statics again, so later tests start afresh.
    sdl::push::detachVirtualJoystick(pad);
    platform::Lib::shutdown();
    vantrel::ZOD::staticInit();
    Input::staticInit();
}

}  // namespace
