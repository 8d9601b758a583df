#pragma once
// The real window's input, in plain numbers, and the translation of whole SDL events that
// the SDL backend calls from its event loop.
#include <cstdint>

// Named only by reference, so this header stays free of SDL's.
union SDL_Event;

namespace platform {
class Runtime;
}

namespace platform::sdl_input {

/// Delivers one key, pointer, finger or joystick event to the runtime's stage; false for
/// other events. Controllers are numbered from 0 as they are opened, each taking the
/// lowest number no attached controller holds; a pulled one frees its number at once
/// (after letting go of its buttons). Events of a controller never opened are dropped.
bool deliver(Runtime& runtime, const SDL_Event& event);

/// The engine's key code of an SDL key code; 0 for a key without one. Keys that type a
/// character outside ASCII take its code point.
std::int32_t keyCode(std::int32_t sdlKey);
/// The character an SDL key types: letters follow shift and caps lock, other keys give
/// their unshifted character; the same with Ctrl held. 0 for keys that type nothing.
std::int32_t charCode(std::int32_t sdlKey, bool shift, bool capsLock);
/// An axis position from -32768..32767 as -1..1.
double axisValue(std::int32_t raw);
/// The whole wheel steps a turn (in steps, fractions of one from a smooth wheel) brings,
/// `rest` keeping what is left for the next turn and dropping it when the wheel turns
/// back, as SDL counts its own steps.
int wheelSteps(float& rest, float turn);
/// A finger's position on a stage side of that size: SDL's 0 to 1 position, read the
/// way that video driver made it, so that both ends land on the side's first and last
/// pixels; a finger off the window reads as on the nearest of them.
double fingerPosition(double normalised, int size, const char* videoDriver);
/// A hat's direction bits (kHatUp...) as x and y of -1, 0 or 1, y growing downwards.
void hatPosition(int bits, double& x, double& y);
/// SDL's key code of a key name such as "A", "F1" or "Keypad 7"; 0 for an unknown name.
std::int32_t keyFromName(const char* name);
/// Touch devices SDL knows of (0 before the video subsystem runs).
int touchDeviceCount();

/// Starts the joystick subsystem: joysticks are opened as SDL reports them.
void open();
/// Closes the joysticks and stops the subsystem.
void close();

constexpr int kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8;
constexpr int kShift = 1, kCtrl = 2, kCapsLock = 4;

/// Posts events to SDL's queue as the devices would (tests of the real window).
namespace push {
bool key(bool down, std::int32_t sdlKey, int mods = 0, bool repeat = false);
bool mouseMotion(int x, int y);
/// button: 1 left, 2 middle, 3 right. fromTouch marks the events SDL makes up from a finger.
bool mouseButton(int button, bool down, int x, int y, bool fromTouch = false);
bool wheel(int y, bool flipped = false);
/// phase: 0 down, 1 motion, 2 up; x and y from 0 to 1 across the window.
bool finger(int phase, std::int64_t fingerId, float x, float y);
bool joyAxis(std::int32_t instance, int axis, int value);
bool joyBall(std::int32_t instance, int ball, int dx, int dy);
bool joyHat(std::int32_t instance, int hat, int bits);
bool joyButton(std::int32_t instance, int button, bool down);
/// A controller plugged in (by device index) or pulled (by instance id), as SDL says it.
bool joyDevice(bool added, std::int32_t which);
/// Controllers are heard while the window lacks focus (a window on a headless display
/// never gets it).
void allowBackgroundJoystickEvents();
/// A virtual controller: its instance id, or -1 when SDL offers none. Controllers are
/// named here by SDL's instance ids; the game sees only their numbers.
std::int32_t attachVirtualJoystick(int axes, int buttons, int hats);
bool setVirtualAxis(std::int32_t instance, int axis, int value);
bool setVirtualButton(std::int32_t instance, int button, bool down);
/// Pulls it as a real controller is pulled: SDL lets go of what it holds, then says it is
/// gone.
void detachVirtualJoystick(std::int32_t instance);
}  // namespace push

}  // namespace platform::sdl_input
