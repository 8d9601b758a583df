/*
 * Tests the engine's static Input state by driving events through an offscreen backend. Covered
 * here are key-code correction, typed text, letter case, named controls, mouse buttons and wheel,
 * scaled pointer and touch positions, and which frame sees events. The InputTest fixture starts
 * the backend with an engine of a chosen size and optional touch support. Its helpers send key
 * events carrying the character code a real window would send. Cases inside one test call
 * Input::update between steps, since pressed and released flags last until that call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/utils/input.hpp"
#include "engine/utils/key.hpp"
#include "engine/zod.hpp"
#include "platform/backend/sdl_input.hpp"
#include "platform/display/stage.hpp"
#include "platform/events/multitouch.hpp"
#include "support/harness.hpp"

namespace {

using namespace vantrel;
using platform::MouseButton;
using utils::Input;
using utils::Key;

// The character code the real window sends with a key code.
std::int32_t charOf(std::int32_t code, bool shift = false) {
    // With shift the character is the key code itself; without shift it is code + 32, which the
    // typed-text tests read as the lowercase letter.
    if (code >= Key::A && code <= Key::Z) return shift ? code : code + 32;
    // Space and digits send their own code; every other key sends character 0.
    if (code == Key::SPACE || (code >= Key::DIGIT_0 && code <= Key::DIGIT_9)) return code;
    return 0;
}

struct InputTest : testing_support::OffscreenTest {
    platform::OffscreenBackend* backend = nullptr;
    std::shared_ptr<Engine> engine;

    // Touch support is set on the backend inside the startup callback before the engine is
    // created, so the engine starts with that support already reported.
    void start(int width = 0, int height = 0, bool touch = false) {
        backend = &testing_support::startOffscreen([&] {
            static_cast<platform::OffscreenBackend*>(platform::Lib::backend())->setTouchSupported(touch);
            engine = Engine::create<Engine>(width, height);
        });
    }
    void SetUp() override { start(); }
    // Only shift travels as a modifier; caps lock is sent as a key of its own.
    void down(std::int32_t code, bool shift = false) { backend->keyDown(code, charOf(code, shift), {shift}); }
    // A release always carries the unshifted character.
    void up(std::int32_t code) { backend->keyUp(code, charOf(code)); }
    void tap(std::int32_t code, bool shift = false) {
        down(code, shift);
        up(code);
    }
};

using InputKeys = InputTest;

TEST_F(InputKeys, NativeCodesPassThroughTheCorrectionTable) {
    // After the engine has started the table holds 51 entries; InputEnable shows it is still empty
    // before a stage exists.
    EXPECT_EQ(Input::_nativeCorrection.size(), 51u);
    struct Case {
        // An engineCode of -1 means the event must leave no trace at all.
        std::int32_t charCode, keyCode, engineCode;  // -1: ignored
    };
    // Key code 266 becomes NUMPAD_DECIMAL with character 46 or 44 but DELETE with character 0, so
    // the character takes part in the lookup; codes outside the table, such as 300 and 70000, pass
    // through unchanged.
    const Case cases[] = {
        {0, 69, -1},    {46, 266, Key::NUMPAD_DECIMAL}, {44, 266, Key::NUMPAD_DECIMAL}, {0, 266, Key::DELETE},
        {0, 64, 45},    {0, 68, Key::LEFT},             {0, 73, Key::PAGE_UP},          {0, 80, Key::F1},
        {0, 90, 122},   {123, 222, 219},                {126, 233, Key::TILDE},         {49, 38, Key::DIGIT_1},
        {57, 231, 57},  {48, 64, Key::NUMPAD_0},        {57, 73, Key::NUMPAD_9},        {42, 268, 106},
        {45, 269, 109}, {47, 267, Key::NUMPAD_DIVIDE},  {97, 65, Key::A},               {0, 300, 300},
        {0, 70000, 70000},
    };
    for (const auto& c : cases) {
        // The sentinel shows whether the down event wrote lastKey at all.
        Input::lastKey = 12345;
        backend->keyDown(c.keyCode, c.charCode);
        if (c.engineCode == -1) {
            EXPECT_EQ(Input::lastKey, 12345);
            EXPECT_FALSE(Input::check(Key::ANY));
            EXPECT_FALSE(Input::pressed(Key::ANY));
        } else {
            EXPECT_EQ(Input::lastKey, c.engineCode) << c.charCode << "_" << c.keyCode;
            EXPECT_TRUE(Input::check(c.engineCode));
            EXPECT_TRUE(Input::pressed(c.engineCode));
        }
        backend->keyUp(c.keyCode, c.charCode);
        EXPECT_FALSE(Input::check(Key::ANY));
        // Only a key that was accepted on the way down can be released.
        EXPECT_EQ(Input::released(c.engineCode), c.engineCode != -1);
        // Clears this case's one-step flags so they cannot satisfy the next case.
        Input::update();
    }
}

// The real window's key and character codes must reach Input as the keys they are.
TEST_F(InputKeys, EveryKeyOfTheRealKeyboardKeepsItsCode) {
    // Covers SDL's plain key codes and its scancode-derived codes, which carry bit 30.
    std::vector<std::int32_t> sdlKeys;
    for (std::int32_t k = 1; k < 0x180; ++k) sdlKeys.push_back(k);
    for (std::int32_t s = 0; s < 0x120; ++s) sdlKeys.push_back((1 << 30) | s);
    int coded = 0;
    for (std::int32_t k : sdlKeys) {
        for (int mods = 0; mods < 8; ++mods) {
            const bool shift = mods & 1, caps = mods & 2;
            platform::KeyboardEvent e(platform::KeyboardEvent::KEY_DOWN, platform::sdl_input::keyCode(k),
                                      platform::sdl_input::charCode(k, shift, caps));
            // Keys that SDL translation maps to 0 never reach Input. For every other key,
            // Input::keyCode must return the event's own code, so the correction table must leave
            // real keyboard codes alone.
            if (e.keyCode == 0) continue;
            ++coded;
            EXPECT_EQ(Input::keyCode(e), e.keyCode) << "SDL key " << k << " char " << e.charCode;
        }
    }
    // Keeps the loop from passing without checking anything.
    EXPECT_GT(coded, 8 * 100);
}

TEST_F(InputKeys, TypedTextKeepsTheLast101Characters) {
    std::string typed;
    // 105 letters go in; only the last 101 are kept, so the first 4 are dropped.
    for (int i = 0; i < 105; ++i) {
        const std::int32_t code = Key::A + i % 26;
        tap(code);
        typed += static_cast<char>(code + 32);
    }
    EXPECT_EQ(Input::keyString, typed.substr(4));
    EXPECT_EQ(Input::keyString.size(), 101u);
    // Backspace removes the last character, leaving 100.
    tap(Key::BACKSPACE);
    EXPECT_EQ(Input::keyString, typed.substr(4, 100));
    Input::keyString.clear();
    // Backspace on an empty string leaves it empty.
    tap(Key::BACKSPACE);
    EXPECT_EQ(Input::keyString, "");
}

// Holding caps lock inverts shift: shift alone gives uppercase, and shift with caps lock gives
// lowercase.
TEST_F(InputKeys, LetterCaseFollowsShiftAgainstTheCapsLockKey) {
    struct Case {
        bool shift, capsHeld;
        const char* typed;
    };
    const Case cases[] = {{true, false, "A"}, {true, true, "a"}, {false, false, "a"}, {false, true, "A"}};
    for (const auto& c : cases) {
        Input::keyString.clear();
        // Caps lock counts only while its key is held down, so it is pressed around the tap and
        // released after it.
        if (c.capsHeld) down(Key::CAPS_LOCK);
        tap(Key::A, c.shift);
        if (c.capsHeld) up(Key::CAPS_LOCK);
        EXPECT_EQ(Input::keyString, c.typed) << c.shift << c.capsHeld;
    }
}

// Every key here still sets lastKey, check and pressed, but only space, digits and letters add
// text.
TEST_F(InputKeys, OnlySpaceDigitsAndLettersType) {
    struct Case {
        std::int32_t code;
        const char* typed;
    };
    const Case cases[] = {
        {Key::SPACE, " "}, {Key::DIGIT_0, "0"},   {Key::DIGIT_9, "9"}, {Key::Z, "z"},      {Key::NUMPAD_0, ""},
        {Key::NUMPAD_9, ""}, {Key::ENTER, ""},   {Key::TILDE, ""},    {Key::F1, ""},       {Key::SHIFT, ""},
        {Key::LEFT, ""},   {Key::NUMPAD_DECIMAL, ""},
    };
    for (const auto& c : cases) {
        Input::keyString.clear();
        down(c.code);
        EXPECT_EQ(Input::keyString, c.typed) << c.code;
        EXPECT_EQ(Input::lastKey, c.code);
        EXPECT_TRUE(Input::check(c.code));
        EXPECT_TRUE(Input::pressed(c.code));
        up(c.code);
        Input::update();
    }
}

// Repeated downs each append a character, yet the key is entered once in both the pressed list and
// the held list.
TEST_F(InputKeys, ARepeatedKeyTypesEachTimeButIsPressedOnce) {
    for (int i = 0; i < 3; ++i) down(Key::B);
    EXPECT_EQ(Input::keyString, "bbb");
    EXPECT_EQ(Input::_pressNum, 1);
    EXPECT_EQ(Input::_keyNum, 1);
    // After the step ends, a further down keeps the key held and typing but does not press it
    // again.
    Input::update();
    down(Key::B);
    EXPECT_FALSE(Input::pressed(Key::B));
    EXPECT_TRUE(Input::check(Key::B));
    EXPECT_EQ(Input::keyString, "bbbb");
}

// A press and release inside one step leave pressed and released true while check is false.
TEST_F(InputKeys, PressAndReleaseBetweenStepsLastOneStep) {
    tap(Key::A);
    EXPECT_TRUE(Input::pressed(Key::A));
    EXPECT_TRUE(Input::released(Key::A));
    EXPECT_FALSE(Input::check(Key::A));
    // A negative code other than Key::ANY also matches the pressed key here.
    EXPECT_TRUE(Input::pressed(-5));
    EXPECT_TRUE(Input::released(Key::ANY));
    EXPECT_FALSE(Input::check(Key::ANY));
    Input::update();
    for (std::int32_t code : {Key::A, Key::ANY}) {
        EXPECT_FALSE(Input::pressed(code));
        EXPECT_FALSE(Input::released(code));
        EXPECT_FALSE(Input::check(code));
    }
    // The kept storage holds old codes past the count: they must not be found.
    down(Key::C);
    // A is still in storage past the count after update; it must not be reported.
    EXPECT_FALSE(Input::pressed(Key::A));
    EXPECT_TRUE(Input::pressed(Key::C));
    EXPECT_TRUE(Input::check(Key::ANY));
}

// A release with no matching down neither flags a release nor lowers the held count below zero.
TEST_F(InputKeys, AnUpWithoutADownReleasesNothing) {
    up(Key::D);
    EXPECT_FALSE(Input::released(Key::D));
    EXPECT_FALSE(Input::released(Key::ANY));
    EXPECT_EQ(Input::_keyNum, 0);
}

// The listener added with priority 3 runs before Input's and sees A not yet held; the one with
// priority 1 runs after and sees it held.
TEST_F(InputKeys, ListensOnceOnTheStageAheadOfOrdinaryListeners) {
    std::vector<bool> seenBefore, seenAfter;
    ZOD::stage->addEventListener(platform::KeyboardEvent::KEY_DOWN,
                                 [&](platform::Event&) { seenBefore.push_back(Input::check(Key::A)); }, false, 3);
    ZOD::stage->addEventListener(platform::KeyboardEvent::KEY_DOWN,
                                 [&](platform::Event&) { seenAfter.push_back(Input::check(Key::A)); }, false, 1);
    // A second set of listeners would make the text read "aa".
    Input::enable();  // already enabled by the engine: no second set of listeners
    down(Key::A);
    EXPECT_EQ(seenBefore, std::vector<bool>{false});
    EXPECT_EQ(seenAfter, std::vector<bool>{true});
    EXPECT_EQ(Input::keyString, "a");
    // A plain event of the same type carries no key: ignored.
    platform::Event plain(platform::KeyboardEvent::KEY_DOWN);
    ZOD::stage->dispatchEvent(plain);
    EXPECT_EQ(Input::keyString, "a");
}

// No fixture runs here, so no stage exists and enable must leave Input disabled with an empty
// correction table.
TEST(InputEnable, WaitsForTheStage) {
    ZOD::staticInit();
    Input::staticInit();
    Input::enable();
    EXPECT_FALSE(Input::_enabled);
    EXPECT_TRUE(Input::_nativeCorrection.empty());
}

using InputControls = InputTest;

TEST_F(InputControls, NamedControlsCheckTheirKeys) {
    // Key::ANY inside a control's list matches any key.
    Input::define("jump", {Key::A, Key::ANY});
    auto keys = std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{Key::UP});
    // Passing a shared list means later edits to it change the control.
    Input::define("up", keys);
    // An undefined name reads false for check, pressed and released.
    for (const char* name : {"jump", "up", "never"}) {
        EXPECT_FALSE(Input::check(name));
        EXPECT_FALSE(Input::pressed(name));
        EXPECT_FALSE(Input::released(name));
    }
    down(Key::B);  // any key counts for "jump"
    EXPECT_TRUE(Input::check("jump"));
    EXPECT_TRUE(Input::pressed("jump"));
    EXPECT_FALSE(Input::check("up"));
    keys->push_back(Key::B);  // the control refers to the caller's list
    EXPECT_TRUE(Input::check("up"));
    up(Key::B);
    // B was added to the list while held, so its release counts for "up".
    EXPECT_TRUE(Input::released("up"));
    EXPECT_FALSE(Input::check("jump"));
    // After update and a new B down, "jump" no longer matches because its list is now only Z.
    Input::define("jump", {Key::Z});  // replaces the earlier list
    Input::update();
    down(Key::B);
    EXPECT_FALSE(Input::check("jump"));
    EXPECT_FALSE(Input::check("never"));
}

using InputMouse = InputTest;

TEST_F(InputMouse, EachButtonKeepsItsOwnFlags) {
    struct Flags {
        MouseButton button;
        bool *down, *up, *pressed, *released;
    };
    const Flags buttons[] = {
        {MouseButton::LEFT, &Input::mouseDown, &Input::mouseUp, &Input::mousePressed, &Input::mouseReleased},
        {MouseButton::MIDDLE, &Input::middleMouseDown, &Input::middleMouseUp, &Input::middleMousePressed,
         &Input::middleMouseReleased},
        {MouseButton::RIGHT, &Input::rightMouseDown, &Input::rightMouseUp, &Input::rightMousePressed,
         &Input::rightMouseReleased},
    };
    // Reads the four flags as D, U, P and R, or "-" when unset, for compact comparison.
    auto flags = [](const Flags& f) {
        return std::string() + (*f.down ? "D" : "-") + (*f.up ? "U" : "-") + (*f.pressed ? "P" : "-") +
               (*f.released ? "R" : "-");
    };
    for (const auto& f : buttons) {
        EXPECT_EQ(flags(f), "----");  // up is false until the first release
        backend->mouseDown(f.button);
        EXPECT_EQ(flags(f), "D-P-");
        Input::update();
        // A down while already held does not set pressed again.
        backend->mouseDown(f.button);  // a second down changes nothing
        EXPECT_EQ(flags(f), "D---");
        backend->mouseUp(f.button);
        EXPECT_EQ(flags(f), "-U-R");
        Input::update();
        EXPECT_EQ(flags(f), "-U--");
        // An up while the button is not held still sets released again.
        backend->mouseUp(f.button);  // an up without a down still releases
        EXPECT_EQ(flags(f), "-U-R");
        backend->mouseDown(f.button);
        // A down after a release in the same step sets pressed and clears up, but released stays
        // set until update.
        EXPECT_EQ(flags(f), "D-PR");
        Input::update();
        backend->mouseUp(f.button);
        Input::update();
    }
    EXPECT_FALSE(Input::mouseDown || Input::middleMouseDown || Input::rightMouseDown);
}

// The getter hands back the delta once and clears both it and mouseWheel; update leaves them
// alone.
TEST_F(InputMouse, TheWheelDeltaIsReadOnce) {
    EXPECT_EQ(Input::get_mouseWheelDelta(), 0);
    backend->wheel(-3);
    Input::update();  // the step end does not clear it
    EXPECT_TRUE(Input::mouseWheel);
    EXPECT_EQ(Input::get_mouseWheelDelta(), -3);
    EXPECT_FALSE(Input::mouseWheel);
    EXPECT_EQ(Input::get_mouseWheelDelta(), 0);
    backend->wheel(2);
    backend->wheel(5);
    // Two wheel events before a read keep only the latest delta, 5, rather than a sum.
    EXPECT_EQ(Input::get_mouseWheelDelta(), 5);
}

struct InputScaled : InputTest {
    // A 192 by 320 engine with touch support; under this setup screen coordinates are half of
    // stage coordinates.
    void SetUp() override { start(192, 320, true); }
};

TEST_F(InputScaled, PointerOnTheStageAndOnTheScreen) {
    // Stage coordinates are truncated to 100 and 50; screen coordinates are halved to 50 and 25.
    backend->mouseMove(100.7, 50.2);
    EXPECT_EQ(Input::get_mouseFlashX(), 100);
    EXPECT_EQ(Input::get_mouseFlashY(), 50);
    EXPECT_EQ(Input::get_mouseX(), 50);
    EXPECT_EQ(Input::get_mouseY(), 25);
}

TEST_F(InputScaled, TouchPointsInScreenCoordinatesPressedForOneStep) {
    EXPECT_TRUE(Input::multiTouchSupported);
    EXPECT_EQ(platform::Multitouch::inputMode, platform::MultitouchInputMode::TOUCH_POINT);
    backend->touchBegin(4, 100, 60);
    backend->touchBegin(9, 10, 20);
    // A move for an id that never began is dropped.
    backend->touchMove(5, 0, 0);  // never began: ignored
    backend->touchMove(4, 120, 80);
    ASSERT_EQ(Input::get_touches().size(), 2u);
    EXPECT_EQ(Input::_touchNum, 2);
    const auto& t = *Input::get_touches().at(4);
    EXPECT_EQ(t.id, 4);
    // The move to 120, 80 is halved to 60, 40.
    EXPECT_EQ(t.x, 60);
    EXPECT_EQ(t.y, 40);
    EXPECT_TRUE(t.get_pressed());
    // On update each touch adds ZOD::elapsed to its time and stops reading as pressed.
    ZOD::elapsed = 0.5;
    Input::update();
    EXPECT_FALSE(t.get_pressed());
    EXPECT_EQ(t.time, 0.5);
    std::vector<std::int32_t> ids;
    Input::touchPoints([&](utils::Touch& p) { ids.push_back(p.id); });
    // touchPoints visits touches in ascending id order.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{4, 9}));
    backend->touchEnd(4, 120, 80);
    // After two ends the count is 0 even though touch 9 remains in the map.
    backend->touchEnd(77, 0, 0);  // removes nothing, still counts down
    EXPECT_EQ(Input::get_touches().size(), 1u);
    EXPECT_EQ(Input::_touchNum, 0);
}

// The default fixture starts without touch support, so touch begins are never heard.
TEST_F(InputMouse, WithoutTouchSupportTouchesAreNotHeard) {
    EXPECT_FALSE(Input::multiTouchSupported);
    backend->touchBegin(1, 10, 10);
    EXPECT_TRUE(Input::get_touches().empty());
    EXPECT_EQ(Input::_touchNum, 0);
}

// State set by events between frames is what the next update step sees, and only it.
class ProbeEngine : public Engine {
public:
    using Engine::Engine;
    // Holds one string per update call: p, r and c for key A, m for a left mouse press, and j for
    // joystick 0 button 1.
    std::vector<std::string> seen;
    void update() override {
        std::string s;
        s += Input::pressed(Key::A) ? "p" : "-";
        s += Input::released(Key::A) ? "r" : "-";
        s += Input::check(Key::A) ? "c" : "-";
        s += Input::mousePressed ? "m" : "-";
        s += Input::joystick(0)->pressed(1) ? "j" : "-";
        seen.push_back(s);
        // Records the state before the base step runs.
        Engine::update();
    }
};

TEST(InputEngine, EventsBetweenFramesAreSeenByTheNextUpdateStep) {
    std::shared_ptr<ProbeEngine> engine;
    auto& backend = testing_support::startOffscreen([&] { engine = Engine::create<ProbeEngine>(); });
    backend.keyDown(Key::A, 'a');
    backend.keyUp(Key::A, 'a');
    backend.mouseDown();
    backend.joyButton(0, 1, true);
    // The first frame sees everything queued before it: A tapped (pressed and released, not held),
    // plus the mouse and joystick presses.
    backend.poll();  // the first frame, due at once
    backend.keyDown(Key::A, 'a');
    // Each advance runs one frame. The second frame sees the new A down as pressed and held, with
    // the other presses gone; the third sees A only held.
    backend.advance(17);
    backend.advance(17);
    EXPECT_EQ(engine->seen, (std::vector<std::string>{"pr-mj", "p-c--", "--c--"}));
    // This test started its own backend without a fixture, so it stops it here.
    testing_support::stopOffscreen();
}

}  // namespace
