#include "platform/backend/sdl_input.hpp"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "platform/display/stage.hpp"
#include "platform/internal/input_delivery.hpp"
#include "platform/internal/runtime.hpp"

// Touch and the pointer: SDL also makes up mouse events from the first finger
// (which == SDL_TOUCH_MOUSEID). We keep them: the engine's games are played with the
// pointer, and a touch screen must still drive them; the fingers arrive as touch events
// besides. Mouse events made up as touches are not asked for (SDL's default).

namespace platform::sdl_input {
namespace {

// An opened controller. Games see its number, never SDL's instance id: SDL never reuses
// those, so a controller plugged back in would come back as a new pad.
struct Pad {
    SDL_JoystickID instance;
    SDL_Joystick* handle;
    std::int32_t number;
    // Buttons delivered down and not yet up, released when the pad goes.
    std::bitset<256> held;
};

struct State {
    bool joystickUp = false;
    std::vector<Pad> pads;
    // SDL finger ids are wide and arbitrary; fingers down get small ids, reused.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, std::int32_t> fingers;
    // The wheel's turn not yet delivered as a whole step.
    float wheelRest = 0;
};

State& state() {
    static State s;
    return s;
}

// The lowest number no entry holds: fingers and pads are numbered as players count them.
template <class Entries, class NumberOf>
std::int32_t lowestFreeNumber(const Entries& entries, NumberOf numberOf) {
    std::int32_t n = 0;
    while (std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return numberOf(e) == n; })) ++n;
    return n;
}

KeyModifiers modifiers(Uint16 mod) {
    KeyModifiers m;
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.alt = (mod & KMOD_ALT) != 0;
    return m;
}

std::int32_t fingerId(const SDL_TouchFingerEvent& f, bool down) {
    auto& fingers = state().fingers;
    const auto key = std::make_pair(f.touchId, f.fingerId);
    auto it = fingers.find(key);
    if (it != fingers.end()) return it->second;
    if (!down) return -1;
    const std::int32_t id = lowestFreeNumber(fingers, [](const auto& e) { return e.second; });
    fingers.emplace(key, id);
    return id;
}

void deliverFinger(Runtime& rt, const SDL_TouchFingerEvent& f, std::uint32_t type) {
    Stage* stage = rt.stage();
    if (!stage) return;
    const std::int32_t id = fingerId(f, type == SDL_FINGERDOWN);
    if (id < 0) return;  // a finger that went down before we listened
    const char* driver = SDL_GetCurrentVideoDriver();
    const double x = fingerPosition(f.x, stage->stageWidth(), driver);
    const double y = fingerPosition(f.y, stage->stageHeight(), driver);
    if (type == SDL_FINGERUP) state().fingers.erase(std::make_pair(f.touchId, f.fingerId));
    const char* t = type == SDL_FINGERDOWN   ? TouchEvent::TOUCH_BEGIN
                    : type == SDL_FINGERUP ? TouchEvent::TOUCH_END
                                           : TouchEvent::TOUCH_MOVE;
    InputDelivery::touch(rt, t, id, x, y);
}

Pad* padOf(SDL_JoystickID instance) {
    auto& pads = state().pads;
    auto it = std::find_if(pads.begin(), pads.end(), [&](const Pad& p) { return p.instance == instance; });
    return it == pads.end() ? nullptr : &*it;
}

void openJoystick(int deviceIndex) {
    auto& pads = state().pads;
    if (padOf(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
    if (!j) return;  // gone again, or no device at that index
    pads.push_back({SDL_JoystickInstanceID(j), j, lowestFreeNumber(pads, [](const Pad& p) { return p.number; }), {}});
}

void deliverButton(Runtime& rt, Pad& pad, int button, bool down) {
    pad.held.set(static_cast<std::size_t>(button), down);
    JoystickEvent e(down ? JoystickEvent::BUTTON_DOWN : JoystickEvent::BUTTON_UP, pad.number, button);
    InputDelivery::joystick(rt, e);
}

// SDL itself lets go of the buttons of a pad pulled mid-press; whatever it did not (a
// press it never saw) is let go here, so the number's next pad starts with none held.
void closeJoystick(Runtime& rt, SDL_JoystickID instance) {
    Pad* pad = padOf(instance);
    if (!pad) return;
    for (std::size_t b = 0; b < pad->held.size(); ++b)
        if (pad->held.test(b)) deliverButton(rt, *pad, static_cast<int>(b), false);
    SDL_JoystickClose(pad->handle);
    auto& pads = state().pads;
    pads.erase(pads.begin() + (pad - pads.data()));
}

void deliverAxis(Runtime& rt, const Pad& pad, const SDL_JoyAxisEvent& a) {
    JoystickEvent e(JoystickEvent::AXIS_MOVE, pad.number, a.axis);
    const int n = std::max(0, SDL_JoystickNumAxes(pad.handle));
    e.axis.resize(static_cast<std::size_t>(std::max(n, a.axis + 1)));
    for (int i = 0; i < n; ++i) e.axis[static_cast<std::size_t>(i)] = axisValue(SDL_JoystickGetAxis(pad.handle, i));
    e.axis[a.axis] = axisValue(a.value);
    InputDelivery::joystick(rt, e);
}

// Controller events other than plugging and pulling; those of a device never opened
// (or already closed) are dropped.
void deliverPadEvent(Runtime& rt, const SDL_Event& ev) {
    Pad* pad = padOf(ev.jdevice.which);  // every controller event begins as the device events do
    if (!pad) return;
    switch (ev.type) {
        case SDL_JOYAXISMOTION:
            deliverAxis(rt, *pad, ev.jaxis);
            break;
        case SDL_JOYBALLMOTION: {
            JoystickEvent e(JoystickEvent::BALL_MOVE, pad->number, ev.jball.ball, ev.jball.xrel, ev.jball.yrel);
            InputDelivery::joystick(rt, e);
            break;
        }
        case SDL_JOYHATMOTION: {
            JoystickEvent e(JoystickEvent::HAT_MOVE, pad->number, ev.jhat.hat);
            hatPosition(ev.jhat.value, e.x, e.y);
            InputDelivery::joystick(rt, e);
            break;
        }
        default:
            deliverButton(rt, *pad, ev.jbutton.button, ev.type == SDL_JOYBUTTONDOWN);
            break;
    }
}

int mouseButtonIndex(Uint8 b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_MIDDLE ? 1 : b == SDL_BUTTON_RIGHT ? 2 : -1; }

// While a button is held the pointer stays captured, so a release outside the window still
// arrives and a drag never sticks with its button down.
void capturePointer(Uint8 button, bool down) {
    static Uint32 held = 0;
    const Uint32 bit = SDL_BUTTON(button);
    const Uint32 before = held;
    held = down ? held | bit : held & ~bit;
    if ((before != 0) != (held != 0)) SDL_CaptureMouse(held != 0 ? SDL_TRUE : SDL_FALSE);
}

}  // namespace

bool deliver(Runtime& rt, const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats of a held key arrive as further key-downs.
            const SDL_Keycode sym = ev.key.keysym.sym;
            const Uint16 mod = ev.key.keysym.mod;
            const std::int32_t code = keyCode(sym);
            const std::int32_t ch = charCode(sym, (mod & KMOD_SHIFT) != 0, (mod & KMOD_CAPS) != 0);
            if (code == 0 && ch == 0) return true;  // nothing to tell a listener
            InputDelivery::key(rt, ev.type == SDL_KEYDOWN, code, ch, modifiers(mod));
            return true;
        }
        case SDL_MOUSEMOTION:
            InputDelivery::mouseMove(rt, ev.motion.x, ev.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int b = mouseButtonIndex(ev.button.button);
            capturePointer(ev.button.button, ev.type == SDL_MOUSEBUTTONDOWN);
            if (b >= 0)
                InputDelivery::mouseButton(rt, static_cast<MouseButton>(b), ev.type == SDL_MOUSEBUTTONDOWN, ev.button.x,
                                           ev.button.y, modifiers(static_cast<Uint16>(SDL_GetModState())));
            return true;
        }
        case SDL_MOUSEWHEEL: {
            // The precise turn: the whole steps SDL reports do not survive sdl2-compat's
            // conversion of an event pushed through it.
            const int y = wheelSteps(state().wheelRest,
                                     ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.preciseY : ev.wheel.preciseY);
            if (y != 0) InputDelivery::mouseWheel(rt, y, modifiers(static_cast<Uint16>(SDL_GetModState())));
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            deliverFinger(rt, ev.tfinger, ev.type);
            return true;
        case SDL_JOYDEVICEADDED:
            openJoystick(ev.jdevice.which);
            return true;
        case SDL_JOYDEVICEREMOVED:
            closeJoystick(rt, ev.jdevice.which);
            return true;
        case SDL_JOYAXISMOTION:
        case SDL_JOYBALLMOTION:
        case SDL_JOYHATMOTION:
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            deliverPadEvent(rt, ev);
            return true;
        default:
            return false;
    }
}

std::int32_t keyCode(std::int32_t k) {
    if (k >= 'a' && k <= 'z') return k - 'a' + 65;
    if (k >= '0' && k <= '9') return k;
    if (k >= SDLK_F1 && k <= SDLK_F12) return k - SDLK_F1 + 112;
    if (k >= SDLK_F13 && k <= SDLK_F15) return k - SDLK_F13 + 124;
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return k - SDLK_KP_1 + 97;
    switch (k) {
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_RETURN: case SDLK_RETURN2: return 13;
        case SDLK_LGUI: case SDLK_RGUI: return 15;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL: case SDLK_RCTRL: return 17;
        case SDLK_LALT: case SDLK_RALT: return 18;
        case SDLK_PAUSE: return 19;
        case SDLK_CAPSLOCK: return 20;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_END: return 35;
        case SDLK_HOME: return 36;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        case SDLK_INSERT: return 45;
        case SDLK_DELETE: return 46;
        case SDLK_KP_0: return 96;
        case SDLK_KP_MULTIPLY: return 106;
        case SDLK_KP_PLUS: return 107;
        case SDLK_KP_ENTER: return 108;
        case SDLK_KP_MINUS: return 109;
        case SDLK_KP_PERIOD: case SDLK_KP_DECIMAL: return 110;
        case SDLK_KP_DIVIDE: return 111;
        case SDLK_NUMLOCKCLEAR: return 144;
        case SDLK_SCROLLLOCK: return 145;
        case SDLK_SEMICOLON: return 186;
        case SDLK_EQUALS: return 187;
        case SDLK_COMMA: return 188;
        case SDLK_MINUS: return 189;
        case SDLK_PERIOD: return 190;
        case SDLK_SLASH: return 191;
        case SDLK_BACKQUOTE: return 192;
        case SDLK_LEFTBRACKET: return 219;
        case SDLK_BACKSLASH: return 220;
        case SDLK_RIGHTBRACKET: return 221;
        case SDLK_QUOTE: return 222;
        default: break;
    }
    // Other ASCII keys of other layouts have no code: their characters would read as
    // arrows and page keys. Characters beyond ASCII take their code point.
    if (k >= 128 && (k & SDLK_SCANCODE_MASK) == 0) return k;
    return 0;
}

std::int32_t charCode(std::int32_t k, bool shift, bool capsLock) {
    if (k >= 'a' && k <= 'z') return shift != capsLock ? k - 'a' + 'A' : k;
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return k - SDLK_KP_1 + '1';
    switch (k) {
        case SDLK_BACKSPACE: case SDLK_TAB: case SDLK_RETURN: case SDLK_ESCAPE: case SDLK_DELETE: return k;
        case SDLK_KP_0: return '0';
        case SDLK_KP_MULTIPLY: return '*';
        case SDLK_KP_PLUS: return '+';
        case SDLK_KP_MINUS: return '-';
        case SDLK_KP_PERIOD: case SDLK_KP_DECIMAL: return '.';
        case SDLK_KP_DIVIDE: return '/';
        case SDLK_KP_ENTER: return '\r';
        default: break;
    }
    if (k >= 32 && (k & SDLK_SCANCODE_MASK) == 0) return k;
    return 0;
}

int wheelSteps(float& rest, float turn) {
    if ((turn > 0 && rest < 0) || (turn < 0 && rest > 0)) rest = 0;
    rest += turn;
    const float whole = std::trunc(rest);
    rest -= whole;
    return static_cast<int>(whole);
}

double axisValue(std::int32_t raw) {
    raw = std::clamp(raw, -32768, 32767);
    return raw < 0 ? raw / 32768.0 : raw / 32767.0;
}

double fingerPosition(double normalised, int size, const char* videoDriver) {
    // X11 divides the window position by the size less one; KMS and the dummy driver with
    // evdev input divide by the touch screen's range, whose ends are the screen's first
    // and last pixels. The other drivers divide by the size.
    constexpr const char* kToLastPixel[] = {"x11", "kmsdrm", "evdev"};
    const bool toLastPixel =
        videoDriver && std::any_of(std::begin(kToLastPixel), std::end(kToLastPixel),
                                   [&](const char* d) { return SDL_strcasecmp(videoDriver, d) == 0; });
    const double last = std::max(0, size - 1);
    // A finger dragged off the window, or on a far edge that lies past the last pixel,
    // reads as on the nearest pixel of the stage.
    return std::clamp(normalised * (toLastPixel ? last : size), 0.0, last);
}

void hatPosition(int bits, double& x, double& y) {
    x = (bits & kHatRight) ? 1 : (bits & kHatLeft) ? -1 : 0;
    y = (bits & kHatDown) ? 1 : (bits & kHatUp) ? -1 : 0;
}

std::int32_t keyFromName(const char* name) {
    const SDL_Keycode k = SDL_GetKeyFromName(name);
    return k == SDLK_UNKNOWN ? 0 : k;
}

int touchDeviceCount() { return SDL_GetNumTouchDevices(); }

void open() {
    auto& s = state();
    if (s.joystickUp) return;
    s.joystickUp = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

void close() {
    auto& s = state();
    for (const Pad& p : s.pads) SDL_JoystickClose(p.handle);
    s.pads.clear();
    s.fingers.clear();
    s.wheelRest = 0;
    if (s.joystickUp) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    s.joystickUp = false;
}

namespace push {
namespace {
bool post(SDL_Event& e) {
    e.common.timestamp = SDL_GetTicks();
    return SDL_PushEvent(&e) == 1;
}

int deviceIndexOf(std::int32_t instance) {
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) return i;
    return -1;
}
}  // namespace

bool key(bool down, std::int32_t sdlKey, int mods, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sdlKey;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKey);
    e.key.keysym.mod = static_cast<Uint16>(((mods & kShift) ? KMOD_LSHIFT : 0) | ((mods & kCtrl) ? KMOD_LCTRL : 0) |
                                           ((mods & kCapsLock) ? KMOD_CAPS : 0));
    return post(e);
}

bool mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return post(e);
}

bool mouseButton(int button, bool down, int x, int y, bool fromTouch) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return post(e);
}

bool wheel(int y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.preciseY = static_cast<float>(y);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return post(e);
}

bool finger(int phase, std::int64_t id, float x, float y) {
    SDL_Event e{};
    e.type = phase == 0 ? SDL_FINGERDOWN : phase == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = phase == 2 ? 0.0f : 1.0f;
    return post(e);
}

bool joyAxis(std::int32_t instance, int axis, int value) {
    SDL_Event e{};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.which = instance;
    e.jaxis.axis = static_cast<Uint8>(axis);
    e.jaxis.value = static_cast<Sint16>(std::clamp(value, -32768, 32767));
    return post(e);
}

bool joyBall(std::int32_t instance, int ball, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_JOYBALLMOTION;
    e.jball.which = instance;
    e.jball.ball = static_cast<Uint8>(ball);
    e.jball.xrel = static_cast<Sint16>(dx);
    e.jball.yrel = static_cast<Sint16>(dy);
    return post(e);
}

bool joyHat(std::int32_t instance, int hat, int bits) {
    SDL_Event e{};
    e.type = SDL_JOYHATMOTION;
    e.jhat.which = instance;
    e.jhat.hat = static_cast<Uint8>(hat);
    e.jhat.value = static_cast<Uint8>(bits);
    return post(e);
}

bool joyButton(std::int32_t instance, int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.which = instance;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return post(e);
}

bool joyDevice(bool added, std::int32_t which) {
    SDL_Event e{};
    e.type = added ? SDL_JOYDEVICEADDED : SDL_JOYDEVICEREMOVED;
    e.jdevice.which = which;
    return post(e);
}

void allowBackgroundJoystickEvents() { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); }

std::int32_t attachVirtualJoystick(int axes, int buttons, int hats) {
    open();  // the backend may not have started the joystick subsystem yet
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    return index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
}

bool setVirtualAxis(std::int32_t instance, int axis, int value) {
    SDL_Joystick* j = SDL_JoystickFromInstanceID(instance);
    return j && SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(std::clamp(value, -32768, 32767))) == 0;
}

bool setVirtualButton(std::int32_t instance, int button, bool down) {
    SDL_Joystick* j = SDL_JoystickFromInstanceID(instance);
    return j && SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

void detachVirtualJoystick(std::int32_t instance) {
    const int index = deviceIndexOf(instance);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
}
}  // namespace push

}  // namespace platform::sdl_input
