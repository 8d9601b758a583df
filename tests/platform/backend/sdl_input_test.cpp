#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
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
#include "support/x_window.hpp"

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
    const Case cases[] = {{false, false, 'q'}, {true, false, 'Q'}, {false, true, 'Q'}, {true, true, 'q'}};
    for (const auto& c : cases) EXPECT_EQ(sdl::charCode('q', c.shift, c.caps), c.charCode);
    EXPECT_EQ(sdl::charCode('5', true, true), '5');
}

TEST(SdlInputValues, AxesAndHats) {
    const std::pair<int, double> axes[] = {
        {-32768, -1}, {32767, 1}, {0, 0}, {16384, 16384 / 32767.0}, {-16384, -0.5}, {40000, 1}, {-40000, -1}};
    for (auto [raw, value] : axes) EXPECT_EQ(sdl::axisValue(raw), value) << raw;
    struct Hat {
        int bits;
        double x, y;
    };
    const Hat hats[] = {{0, 0, 0},
                        {sdl::kHatUp, 0, -1},
                        {sdl::kHatDown | sdl::kHatLeft, -1, 1},
                        {sdl::kHatUp | sdl::kHatRight, 1, -1}};
    for (const auto& h : hats) {
        double x = 9, y = 9;
        sdl::hatPosition(h.bits, x, y);
        EXPECT_EQ(x, h.x) << h.bits;
        EXPECT_EQ(y, h.y) << h.bits;
    }
}

// A smooth wheel turns in fractions of a step: the game gets the whole steps they add up
// to, and a turn back starts counting afresh.
TEST(SdlInputValues, WheelFractionsAddUpToWholeSteps) {
    const std::pair<float, int> turns[] = {{0.4f, 0}, {0.4f, 0}, {0.4f, 1},  {0.9f, 1}, {-0.5f, 0},
                                           {-0.6f, -1}, {2.5f, 2}, {0.5f, 1}, {-3.0f, -3}};
    float rest = 0;
    for (auto [turn, steps] : turns) EXPECT_EQ(sdl::wheelSteps(rest, turn), steps) << turn;
}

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
        s += " #" + n(j->device) + " id" + n(j->id);
        if (e.type == platform::JoystickEvent::AXIS_MOVE) {
            for (double v : j->axis) s += " " + n(v);
        } else if (e.type == platform::JoystickEvent::HAT_MOVE || e.type == platform::JoystickEvent::BALL_MOVE) {
            s += " " + n(j->x) + "," + n(j->y);
        }
    }
    return s;
}

using vantrel::utils::Input;

// The real window with the dummy video driver: every input event on its stage is
// recorded, start runs once the stage is up, script(n) at the n-th frame (the first
// frame comes before the first look at SDL's queue, so what start posts arrives
// after it), and the window closes at the given frame. Input's state is left to read.
class SdlInputRealWindow : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    void run(int lastFrame, const std::function<void()>& start, const std::function<void(int)>& script = {}) {
        platform::Lib::useBackend(std::make_unique<platform::SdlBackend>());
        int frames = 0;
        platform::Lib::create(
            [&] {
                platform::Stage* stage = platform::Lib::current()->stage();
                touchSupport = platform::Multitouch::supportsTouchEvents();
                for (const char* type : {"keyDown", "keyUp", "mouseDown", "mouseUp", "click", "rightMouseDown",
                                         "rightMouseUp", "middleMouseDown", "middleMouseUp", "mouseWheel",
                                         "touchBegin", "touchMove", "touchEnd", "axisMove", "ballMove", "hatMove",
                                         "buttonDown", "buttonUp"})
                    stage->addEventListener(type, [this](platform::Event& e) { seen.push_back(describe(e)); });
                vantrel::ZOD::stage = stage;
                Input::enable();
                sdl::push::allowBackgroundJoystickEvents();
                start();
                platform::Lib::current()->addEventListener(platform::Event::ENTER_FRAME, [&](platform::Event&) {
                    ++frames;
                    if (script) script(frames);
                    if (frames == lastFrame) static_cast<platform::SdlBackend*>(platform::Lib::backend())->quit();
                });
            },
            384, 640, 60, 0x333333, 0x88, "VELDRIM");
    }

    // The events seen whose description starts with prefix.
    std::vector<std::string> seenOf(const std::string& prefix) const {
        std::vector<std::string> out;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(out),
                     [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
        return out;
    }

    static std::vector<std::int32_t> padNumbers() {
        std::vector<std::int32_t> out;
        for (const auto& [number, pad] : Input::_joysticks) out.push_back(number);
        return out;
    }

    std::vector<std::string> seen;
    bool touchSupport = true;

private:
    static void reset() {
        // Closing the joystick subsystem also takes the virtual controllers away.
        platform::Lib::shutdown();
        vantrel::ZOD::staticInit();
        Input::staticInit();
    }
};

TEST_F(SdlInputRealWindow, PushedEventsArriveAsThePlatformsEvents) {
    namespace push = sdl::push;
    std::int32_t pad = -1;
    run(
        4,
        [&] {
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
            push::mouseButton(1, true, 50, 60, true);  // made up from a finger: kept
            push::wheel(2);
            push::wheel(1, true);
            push::finger(0, 1234567890123LL, 0.5f, 0.25f);
            push::finger(1, 1234567890123LL, 0.25f, 0.5f);
            push::finger(2, 1234567890123LL, 0.25f, 0.5f);
            push::finger(1, 99, 0.1f, 0.1f);  // never went down: dropped
            pad = push::attachVirtualJoystick(2, 4, 1);
            push::joyAxis(pad, 1, -32768);
            push::joyButton(pad, 3, true);
            push::joyHat(pad, 0, sdl::kHatUp | sdl::kHatRight);
            push::joyBall(pad, 0, 3, -4);
        },
        [&](int frame) {
            // Moved by the device itself, once the pushed events are in.
            if (frame == 2) push::setVirtualAxis(pad, 0, 32767);
        });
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
        "axisMove #0 id1 0 -1",
        "buttonDown #0 id3",
        "hatMove #0 id0 1,-1",
        "ballMove #0 id0 3,-4",
    };
    ASSERT_GT(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + expected.size()), expected);
    // Then the device's own move (SDL may first report the axes' resting values).
    EXPECT_EQ(seen.back(), "axisMove #0 id0 1 0");
    EXPECT_FALSE(touchSupport);  // the dummy driver has no touch device

    EXPECT_EQ(Input::keyString, "aacA");
    EXPECT_EQ(Input::lastKey, Key::F1);
    EXPECT_TRUE(Input::check(Key::A));
    EXPECT_TRUE(Input::rightMouseReleased);
    EXPECT_TRUE(Input::mouseDown);
    EXPECT_EQ(Input::get_mouseWheelDelta(), -1);
    EXPECT_EQ(Input::get_mouseFlashX(), 50);
    // The game sees the pad's number, not SDL's id for it.
    EXPECT_EQ(padNumbers(), std::vector<std::int32_t>{0});
    EXPECT_EQ(Input::joystick(0)->getAxis(0), 1);
    EXPECT_TRUE(Input::joystick(0)->pressed(3));
    EXPECT_EQ(Input::joystick(0)->hat.x, 1);
}

TEST_F(SdlInputRealWindow, APadPluggedBackTakesItsNumberAgain) {
    namespace push = sdl::push;
    std::int32_t a = -1, b = -1, countedWhilePulled = -1;
    const vantrel::utils::Joystick* before = nullptr;
    run(
        7,
        [&] {
            a = push::attachVirtualJoystick(2, 4, 0);
            b = push::attachVirtualJoystick(2, 4, 0);
        },
        [&](int frame) {
            if (frame == 2) {
                push::setVirtualButton(a, 1, true);  // held when it is pulled
                push::setVirtualAxis(a, 0, 32767);
                push::setVirtualButton(b, 2, true);
            }
            if (frame == 3) {
                before = Input::joystick(0).get();
                push::detachVirtualJoystick(a);
            }
            if (frame == 4) {
                countedWhilePulled = Input::get_joysticks();  // still inside its 3 seconds
                a = push::attachVirtualJoystick(2, 4, 0);
            }
            if (frame == 5) {
                push::setVirtualButton(a, 0, true);
                push::setVirtualAxis(a, 1, -32768);
            }
        });
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(padNumbers(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(countedWhilePulled, 2);
    EXPECT_EQ(Input::get_joysticks(), 2);  // not 3 for 2 pads
    const auto& pad = *Input::joystick(0);
    EXPECT_EQ(&pad, before);  // back inside its 3 seconds: the same joystick goes on
    EXPECT_TRUE(pad.pressed(0));
    EXPECT_FALSE(pad.check(1));  // let go when it was pulled
    EXPECT_EQ(pad.getAxis(1), -1);
    EXPECT_EQ(pad.getAxis(0), 0);
    EXPECT_TRUE(Input::joystick(1)->check(2));  // the other pad, untouched
    EXPECT_EQ(seenOf("buttonUp"), std::vector<std::string>{"buttonUp #0 id1"});
}

TEST_F(SdlInputRealWindow, PadsPluggedAndPulledOverAndOverLeaveNoNumberOrButtonBehind) {
    namespace push = sdl::push;
    std::int32_t stays = -1, pad = -1;
    run(
        33,
        [&] {
            stays = push::attachVirtualJoystick(2, 4, 0);
            push::joyButton(stays, 3, true);  // held all along
        },
        [&](int frame) {
            const int cycle = (frame - 2) / 3, step = (frame - 2) % 3;
            if (frame < 2 || cycle >= 10) return;
            if (step == 0) pad = push::attachVirtualJoystick(2, 4, 0);
            if (step == 1) {
                // Half the presses SDL sees itself; the others it never saw, so it does not
                // let go of them when the pad goes.
                if (cycle % 2 == 0) push::setVirtualButton(pad, cycle % 4, true);
                else push::joyButton(pad, cycle % 4, true);
                push::setVirtualAxis(pad, 0, -32768);
            }
            if (step == 2) push::detachVirtualJoystick(pad);
        });
    ASSERT_GE(stays, 0);
    EXPECT_EQ(padNumbers(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(seenOf("buttonDown #1").size(), 10u);
    EXPECT_EQ(seenOf("buttonUp #1").size(), 10u);
    EXPECT_EQ(seenOf("buttonDown #0"), std::vector<std::string>{"buttonDown #0 id3"});
    EXPECT_TRUE(seenOf("buttonUp #0").empty());
    EXPECT_TRUE(Input::joystick(0)->check(3));
    EXPECT_FALSE(Input::joystick(1)->check());
}

TEST_F(SdlInputRealWindow, EventsOfADeviceNeverOpenedAreDropped) {
    namespace push = sdl::push;
    constexpr std::int32_t stray = 123456;
    std::int32_t pad = -1, later = -1;
    run(
        5,
        [&] {
            pad = push::attachVirtualJoystick(2, 4, 1);
            push::joyDevice(true, 99);      // no device at that index
            push::joyDevice(false, stray);  // never plugged in
            push::joyAxis(stray, 0, 32767);
            push::joyBall(stray, 0, 3, 3);
            push::joyHat(stray, 0, sdl::kHatUp);
            push::joyButton(stray, 1, true);
            push::joyButton(stray, 1, false);
            push::joyButton(pad, 2, true);
        },
        [&](int frame) {
            if (frame == 2) later = push::attachVirtualJoystick(2, 4, 1);
            if (frame == 3) push::joyButton(later, 0, true);
        });
    ASSERT_GE(pad, 0);
    ASSERT_GE(later, 0);
    EXPECT_EQ(seenOf("buttonDown"), (std::vector<std::string>{"buttonDown #0 id2", "buttonDown #1 id0"}));
    EXPECT_TRUE(seenOf("buttonUp").empty());
    EXPECT_TRUE(seenOf("ballMove").empty());
    EXPECT_TRUE(seenOf("hatMove").empty());
    for (const auto& e : seen) EXPECT_EQ(e.find("#" + std::to_string(stray)), std::string::npos) << e;
    EXPECT_EQ(padNumbers(), (std::vector<std::int32_t>{0, 1}));
}

TEST_F(SdlInputRealWindow, FingersOnTheStagesEdgesLandOnItsFirstAndLastPixels) {
    namespace push = sdl::push;
    run(3, [&] {
        push::finger(0, 7, 0.0f, 0.0f);
        push::finger(1, 7, 1.0f, 1.0f);
        push::finger(1, 7, 1.0f, 0.0f);
        push::finger(1, 7, 0.0f, 1.0f);
        push::finger(1, 7, 1.5f, -0.5f);  // dragged off the window
        push::finger(2, 7, 0.0f, 1.0f);
    });
    const std::vector<std::string> expected = {"touchBegin #0 0,0",   "touchMove #0 383,639", "touchMove #0 383,0",
                                               "touchMove #0 0,639", "touchMove #0 383,0",   "touchEnd #0 0,639"};
    EXPECT_EQ(seenOf("touch"), expected);
}

// Run by the next test on a private X server: X11 scales a finger's position by the window's
// size less one, so the middle of the window lies half a pixel before the stage's middle.
TEST_F(SdlInputRealWindow, X11FingersInner) {
    if (!std::getenv("VANTREL_X11_FINGERS")) GTEST_SKIP() << "run by SdlInputX11.FingersLandOnTheStagesPixels";
    namespace push = sdl::push;
    run(3, [&] {
        push::finger(0, 7, 0.0f, 0.0f);
        push::finger(1, 7, 1.0f, 1.0f);
        push::finger(2, 7, 0.5f, 0.5f);
    });
    const std::vector<std::string> expected = {"touchBegin #0 0,0", "touchMove #0 383,639", "touchEnd #0 191,319"};
    EXPECT_EQ(seenOf("touch"), expected);
}

TEST(SdlInputX11, FingersLandOnTheStagesPixels) {
    if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "needs Xvfb";
    // X11 brings in libdbus, whose process-wide state nothing here owns (see the game's
    // real-window test): leaks are not looked for there.
    const std::string log = x_window::runUnderXvfb(
        "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VANTREL_X11_FINGERS=1 ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0",
        "SdlInputRealWindow.X11FingersInner");
    EXPECT_TRUE(x_window::innerPassed(log)) << log;
}

TEST(SdlInputValues, FingerPositionsByVideoDriver) {
    struct Case {
        const char* driver;
        double normalised;
        int size;
        double position;
    };
    const Case cases[] = {
        // X11 divides by the size less one, KMS and evdev by the touch screen's range.
        {"x11", 0, 384, 0},
        {"x11", 1, 384, 383},
        {"x11", 0.5, 384, 191.5},
        {"KMSDRM", 1, 640, 639},
        {"kmsdrm", 0.5, 641, 320},
        {"evdev", 1, 384, 383},
        // The others divide by the size: the far edge lies past the last pixel.
        {"wayland", 0.5, 384, 192},
        {"wayland", 382.5 / 384, 384, 382.5},
        {"wayland", 1, 384, 383},
        {"dummy", 1, 640, 639},
        {"offscreen", 0.25, 640, 160},
        {nullptr, 1, 384, 383},
        // Off the window, and stages of one pixel or none.
        {"x11", -0.25, 384, 0},
        {"x11", 1.25, 384, 383},
        {"x11", 0.5, 1, 0},
        {"wayland", 0.5, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sdl::fingerPosition(c.normalised, c.size, c.driver), c.position)
            << (c.driver ? c.driver : "none") << " " << c.normalised << " of " << c.size;
}

}  // namespace
