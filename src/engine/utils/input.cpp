/*
 * Turns the platform's keyboard, mouse, touch and joystick events on the stage into static state
 * that game code polls. enable registers the handlers on ZOD::stage and loads the key-code
 * correction table. Each handler then updates the held-key map, the pressed and released lists for
 * the step, the mouse flags, the touch map or a Joystick. update runs once per step: it clears the
 * pressed and released lists and flags and steps the joysticks and touches, so a press can be seen
 * from its event until the next update. staticInit removes the listeners and resets everything, so
 * enable can run again afterwards.
 */
#include "engine/utils/input.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>

#include "core/int_conv.hpp"
#include "engine/screen.hpp"
#include "engine/zod.hpp"
#include "platform/display/stage.hpp"
#include "platform/events/multitouch.hpp"

namespace vantrel::utils {

using platform::JoystickEvent;
using platform::KeyboardEvent;
using platform::MouseEvent;
using platform::TouchEvent;

namespace {

// The pressed and released lists keep their storage between steps: entries past the
// count are stale and never searched.
void record(std::vector<std::int32_t>& list, std::int32_t& num, std::int32_t code) {
    // n is the count of live entries. empty resets the count without shrinking the vector, so n
    // never exceeds the size: slot n is overwritten when it exists and appended otherwise. For
    // example, after a step with three presses the size stays 3, and the next step's first press
    // writes index 0.
    const auto n = static_cast<std::size_t>(num);
    if (n < list.size()) list[n] = code;
    else list.push_back(code);
    ++num;
}

// Only the first num entries are searched, so codes left over from earlier steps never match.
bool occurs(const std::vector<std::int32_t>& list, std::int32_t num, std::int32_t code) {
    return std::find(list.begin(), list.begin() + num, code) != list.begin() + num;
}

// Live entries are overwritten with -1 before the count goes to 0, and the storage stays allocated
// for the next step.
void empty(std::vector<std::int32_t>& list, std::int32_t& num) {
    std::fill(list.begin(), list.begin() + num, -1);
    num = 0;
}

// Ignored while the button is already down, so a second down event without an up in between does
// not raise pressed again.
void buttonDown(bool& down, bool& up, bool& pressed) {
    if (down) return;
    down = true;
    up = false;
    pressed = true;
}

// Runs with no check, so an up event marks released even when no down was seen.
void buttonUp(bool& down, bool& up, bool& released) {
    up = true;
    released = true;
    down = false;
}

double deadZoned(double v) { return std::abs(v) < Joystick::deadZone ? 0 : v; }

// Without a screen the scale is 1, so touch positions stay in stage coordinates.
double screenScaleX() { return ZOD::screen ? ZOD::screen->fullScaleX() : 1; }
double screenScaleY() { return ZOD::screen ? ZOD::screen->fullScaleY() : 1; }

// "charCode_keyCode" of a native event -> the engine's code; -1 drops the key.
const std::pair<const char*, std::int32_t> kCorrections[] = {
    {"0_64", 45}, {"0_65", 35}, {"0_66", 40}, {"0_67", 34}, {"0_68", 37}, {"0_69", -1},
    {"0_70", 39}, {"0_71", 36}, {"0_72", 38}, {"0_73", 33}, {"0_266", 46},
    {"123_222", 219}, {"125_187", 221}, {"126_233", 192},
    {"0_80", 112}, {"0_81", 113}, {"0_82", 114}, {"0_83", 115}, {"0_84", 116}, {"0_85", 117},
    {"0_86", 118}, {"0_87", 119}, {"0_88", 120}, {"0_89", 121}, {"0_90", 122},
    {"48_224", 48}, {"49_38", 49}, {"50_233", 50}, {"51_34", 51}, {"52_222", 52},
    {"53_40", 53}, {"54_189", 54}, {"55_232", 55}, {"56_95", 56}, {"57_231", 57},
    {"48_64", 96}, {"49_65", 97}, {"50_66", 98}, {"51_67", 99}, {"52_68", 100},
    {"53_69", 101}, {"54_70", 102}, {"55_71", 103}, {"56_72", 104}, {"57_73", 105},
    {"42_268", 106}, {"43_270", 107}, {"45_269", 109}, {"46_266", 110}, {"44_266", 110}, {"47_267", 111},
};

}  // namespace

// Listeners are removed only if the stage they were added to still exists, but the ids are dropped
// either way. Clearing the correction table means keyCode returns raw codes until the next enable.
void Input::staticInit() {
    if (auto stage = _listening.lock())
        for (const auto& [type, id] : _listeners) stage->removeEventListener(type, id);
    _listening.reset();
    _listeners.clear();
    keyString.clear();
    lastKey = 0;
    mouseDown = mouseUp = mousePressed = mouseReleased = false;
    rightMouseDown = rightMouseUp = rightMousePressed = rightMouseReleased = false;
    middleMouseDown = middleMouseUp = middleMousePressed = middleMouseReleased = false;
    mouseWheel = false;
    multiTouchSupported = false;
    _enabled = false;
    _touchNum = 0;
    _key.clear();
    _keyNum = 0;
    _press.clear();
    _pressNum = 0;
    _release.clear();
    _releaseNum = 0;
    _mouseWheelDelta = 0;
    _touches.clear();
    _joysticks.clear();
    _control.clear();
    _nativeCorrection.clear();
}

template <class E>
void Input::listen(const char* type, void (*handler)(E&), int priority) {
    // Not null here, because enable is the only caller and it has already checked ZOD::stage.
    platform::Stage* stage = ZOD::stage;
    // A plain event of the same type (not the platform's input event) carries nothing to read.
    auto id = stage->addEventListener(
        type,
        [handler](platform::Event& e) {
            if (auto* typed = dynamic_cast<E*>(&e)) handler(*typed);
        },
        false, priority);
    // Each registration is kept by type and id so that staticInit can remove it.
    _listeners.emplace_back(type, id);
}

void Input::enable() {
    // A second call does nothing until staticInit clears _enabled. Without a stage nothing is
    // registered, and a later call can try again.
    if (_enabled || !ZOD::stage) return;
    _enabled = true;
    // This is a weak reference, so Input does not keep the stage alive just to remove its
    // listeners later.
    _listening = ZOD::stage->weak_from_this();
    listen(KeyboardEvent::KEY_DOWN, &onKeyDown, 2);
    listen(KeyboardEvent::KEY_UP, &onKeyUp, 2);
    listen(MouseEvent::MOUSE_DOWN, &onMouseDown, 2);
    listen(MouseEvent::MOUSE_UP, &onMouseUp, 2);
    listen(MouseEvent::MOUSE_WHEEL, &onMouseWheel, 2);
    listen(MouseEvent::MIDDLE_MOUSE_DOWN, &onMiddleMouseDown, 2);
    listen(MouseEvent::MIDDLE_MOUSE_UP, &onMiddleMouseUp, 2);
    listen(MouseEvent::RIGHT_MOUSE_DOWN, &onRightMouseDown, 2);
    listen(MouseEvent::RIGHT_MOUSE_UP, &onRightMouseUp, 2);
    // Touch listeners are added only where the platform reports touch support, and the input mode
    // is switched to touch points before they are added.
    multiTouchSupported = platform::Multitouch::supportsTouchEvents();
    if (multiTouchSupported) {
        platform::Multitouch::inputMode = platform::MultitouchInputMode::TOUCH_POINT;
        listen(TouchEvent::TOUCH_BEGIN, &onTouchBegin, 0);
        listen(TouchEvent::TOUCH_MOVE, &onTouchMove, 0);
        listen(TouchEvent::TOUCH_END, &onTouchEnd, 0);
    }
    listen(JoystickEvent::AXIS_MOVE, &onJoyAxisMove, 0);
    listen(JoystickEvent::BALL_MOVE, &onJoyBallMove, 0);
    listen(JoystickEvent::BUTTON_DOWN, &onJoyButtonDown, 0);
    listen(JoystickEvent::BUTTON_UP, &onJoyButtonUp, 0);
    listen(JoystickEvent::HAT_MOVE, &onJoyHatMove, 0);
    // The table is loaded only here, so keyCode called before enable yields the event's raw
    // keyCode.
    for (const auto& [key, code] : kCorrections) _nativeCorrection[key] = code;
}

// Order matters: pressed or released queries made after this call see nothing from the events
// before it. Each Joystick update also turns PRESSED buttons into ON and counts its timeout down.
void Input::update() {
    empty(_press, _pressNum);
    empty(_release, _releaseNum);
    mousePressed = mouseReleased = false;
    middleMousePressed = middleMouseReleased = false;
    rightMousePressed = rightMouseReleased = false;
    for (auto& [id, joystick] : _joysticks) joystick->update();
    if (multiTouchSupported)
        for (auto& [id, touch] : _touches) touch->update();
}

// find is used instead of operator[], so a query never inserts a code, and codes never seen count
// as not held.
bool Input::held(std::int32_t code) {
    auto it = _key.find(code);
    return it != _key.end() && it->second;
}

// For a negative code this is true while the count of held keys is above 0.
bool Input::check(std::int32_t key) { return key < 0 ? _keyNum > 0 : held(key); }

// For a negative code this is true if any key went down since the last update.
bool Input::pressed(std::int32_t key) { return key < 0 ? _pressNum != 0 : occurs(_press, _pressNum, key); }

bool Input::released(std::int32_t key) { return key < 0 ? _releaseNum != 0 : occurs(_release, _releaseNum, key); }

namespace {
template <class Query>
bool anyOfControl(const std::unordered_map<std::string, std::shared_ptr<std::vector<std::int32_t>>>& controls,
                  const std::string& name, Query query) {
    auto it = controls.find(name);
    // An unknown name, a null list and an empty list all give false.
    if (it == controls.end() || !it->second) return false;
    const auto& keys = *it->second;
    // The reverse order does not change the result; the loop stops at the first key that matches.
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
        if (query(*k)) return true;
    return false;
}
}  // namespace

bool Input::check(const std::string& name) {
    // The lambda calls the code overload, so a negative code inside a control means any key.
    return anyOfControl(_control, name, [](std::int32_t k) { return check(k); });
}

bool Input::pressed(const std::string& name) {
    return anyOfControl(_control, name, [](std::int32_t k) { return pressed(k); });
}

bool Input::released(const std::string& name) {
    return anyOfControl(_control, name, [](std::int32_t k) { return released(k); });
}

void Input::define(const std::string& name, std::shared_ptr<std::vector<std::int32_t>> keys) {
    // Replaces any earlier definition under the same name.
    _control[name] = std::move(keys);
}

void Input::define(const std::string& name, std::vector<std::int32_t> keys) {
    // The keys go into a new shared list, so later changes to the caller's vector do not reach the
    // control.
    define(name, std::make_shared<std::vector<std::int32_t>>(std::move(keys)));
}

std::int32_t Input::get_mouseWheelDelta() {
    // The delta is given once per wheel event; a second read returns 0 until the next wheel event
    // arrives.
    if (!mouseWheel) return 0;
    mouseWheel = false;
    return _mouseWheelDelta;
}

std::int32_t Input::get_mouseX() { return ZOD::screen ? ZOD::screen->get_mouseX() : 0; }
std::int32_t Input::get_mouseY() { return ZOD::screen ? ZOD::screen->get_mouseY() : 0; }
// Returns 0 without a stage; otherwise the stage pointer position is converted with toInt32.
std::int32_t Input::get_mouseFlashX() { return ZOD::stage ? toInt32(ZOD::stage->pointerX()) : 0; }
std::int32_t Input::get_mouseFlashY() { return ZOD::stage ? toInt32(ZOD::stage->pointerY()) : 0; }

void Input::touchPoints(const std::function<void(Touch&)>& fn) {
    // std::map visits the touches in ascending touch id order.
    for (auto& [id, touch] : _touches) fn(*touch);
}

std::shared_ptr<Joystick> Input::joystick(std::int32_t id) {
    // operator[] inserts an empty pointer for a new id, which is filled here. Asking for any id
    // therefore creates an entry that update steps from then on, though get_joysticks counts only
    // the connected ones.
    auto& j = _joysticks[id];
    if (!j) j = std::make_shared<Joystick>();
    return j;
}

std::int32_t Input::get_joysticks() {
    return static_cast<std::int32_t>(std::count_if(_joysticks.begin(), _joysticks.end(),
                                                   [](const auto& e) { return e.second->get_connected(); }));
}

std::int32_t Input::keyCode(const KeyboardEvent& event) {
    // The key is "charCode_keyCode". For example, charCode 0 with keyCode 64 builds "0_64", which
    // the table maps to 45; codes not in the table pass through unchanged.
    auto it = _nativeCorrection.find(std::to_string(event.charCode) + "_" + std::to_string(event.keyCode));
    return it != _nativeCorrection.end() ? it->second : event.keyCode;
}

void Input::onKeyDown(KeyboardEvent& event) {
    const std::int32_t code = keyCode(event);
    // A correction of -1 drops the key completely: it sets no lastKey, no text and no press.
    if (code == -1) return;
    lastKey = code;
    // Typed text follows every key-down, automatic repeats included.
    if (code == 8) {
        // Code 8 removes the last typed character; empty text stays empty.
        if (!keyString.empty()) keyString.pop_back();
    } else if (code == 32 || (code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        // At size 100 the character is appended, giving 101. At 101 the first character is erased
        // first and the new one appended, so the text never grows beyond 101 characters.
        if (static_cast<std::int32_t>(keyString.size()) > kKeyStringMax) keyString.erase(0, 1);
        const char c = static_cast<char>(code);
        // This uses whether key 20 is held, not a lock toggle. The letter is lowercase when the
        // held state of key 20 matches shiftKey, so exactly one of the two gives uppercase;
        // tolower leaves digits and space unchanged.
        const bool lower = check(20) == event.shiftKey;
        keyString += lower ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
    }
    if (held(code)) return;  // a repeat is not a new press
    // _keyNum counts the keys held, and it is what check(-1) reads.
    _key[code] = true;
    ++_keyNum;
    record(_press, _pressNum, code);
}

void Input::onKeyUp(KeyboardEvent& event) {
    const std::int32_t code = keyCode(event);
    // An up event for a key that is not held (dropped, never pressed or already up) is ignored, so
    // _keyNum cannot drop below the number of held keys.
    if (code == -1 || !held(code)) return;
    _key[code] = false;
    --_keyNum;
    record(_release, _releaseNum, code);
}

void Input::onMouseDown(MouseEvent&) { buttonDown(mouseDown, mouseUp, mousePressed); }
void Input::onMouseUp(MouseEvent&) { buttonUp(mouseDown, mouseUp, mouseReleased); }
void Input::onMiddleMouseDown(MouseEvent&) { buttonDown(middleMouseDown, middleMouseUp, middleMousePressed); }
void Input::onMiddleMouseUp(MouseEvent&) { buttonUp(middleMouseDown, middleMouseUp, middleMouseReleased); }
void Input::onRightMouseDown(MouseEvent&) { buttonDown(rightMouseDown, rightMouseUp, rightMousePressed); }
void Input::onRightMouseUp(MouseEvent&) { buttonUp(rightMouseDown, rightMouseUp, rightMouseReleased); }

void Input::onMouseWheel(MouseEvent& event) {
    // A second wheel event before the delta is read overwrites the first delta.
    mouseWheel = true;
    _mouseWheelDelta = event.delta;
}

void Input::onTouchBegin(TouchEvent& event) {
    // Stage coordinates are divided by the screen's full scale. For example, stageX 200 at scale 2
    // stores x 100.
    _touches[event.touchPointID] = std::make_shared<Touch>(event.stageX / screenScaleX(),
                                                           event.stageY / screenScaleY(), event.touchPointID);
    ++_touchNum;
}

void Input::onTouchMove(TouchEvent& event) {
    auto it = _touches.find(event.touchPointID);
    // A move for a touch id with no begin event is ignored.
    if (it == _touches.end()) return;
    it->second->x = event.stageX / screenScaleX();
    it->second->y = event.stageY / screenScaleY();
}

void Input::onTouchEnd(TouchEvent& event) {
    _touches.erase(event.touchPointID);
    --_touchNum;
}

Joystick& Input::joystickOf(const JoystickEvent& event) {
    // Every joystick event marks its device connected, which restarts the timeout at 3.
    Joystick& j = *joystick(event.device);
    j.set_connected(true);
    return j;
}

void Input::onJoyAxisMove(JoystickEvent& event) {
    // A copy: the event's list is not the joystick's to keep.
    joystickOf(event).axis = event.axis;
}

void Input::onJoyBallMove(JoystickEvent& event) {
    Joystick& j = joystickOf(event);
    // The dead zone is applied when the value is stored, unlike axis, where it applies when the
    // value is read.
    j.ball.x = deadZoned(event.x);
    j.ball.y = deadZoned(event.y);
}

void Input::onJoyHatMove(JoystickEvent& event) {
    Joystick& j = joystickOf(event);
    j.hat.x = deadZoned(event.x);
    j.hat.y = deadZoned(event.y);
}

void Input::onJoyButtonDown(JoystickEvent& event) {
    // The button stays PRESSED until the next update turns it ON.
    joystickOf(event).buttons[event.id] = JoyButtonState::BUTTON_PRESSED;
}

void Input::onJoyButtonUp(JoystickEvent& event) {
    // The button stays RELEASED until the next update turns it OFF.
    joystickOf(event).buttons[event.id] = JoyButtonState::BUTTON_RELEASED;
}

}  // namespace vantrel::utils
