/*
 * Drives the runtime from a virtual millisecond clock and scripted input, with no real window. The
 * constructor installs a recording audio device and the destructor uninstalls it, so audio goes
 * there only while the backend lives. advance() runs each due task in time order up to the target
 * time, and poll() runs what is due without moving the clock. Each input method hands its event
 * straight to InputDelivery with the global Runtime; mouse buttons use the pointer position left
 * by earlier mouseMove calls.
 */
#include "platform/backend/offscreen_backend.hpp"

#include <utility>

#include "platform/display/stage.hpp"
#include "platform/internal/input_delivery.hpp"
#include "platform/internal/runtime.hpp"

namespace platform {

OffscreenBackend::OffscreenBackend() : _audio(std::make_shared<audio::RecordingAudioDevice>()) {
    audio::AudioDevice::install(_audio);
}

OffscreenBackend::~OffscreenBackend() { audio::AudioDevice::uninstall(_audio.get()); }

void OffscreenBackend::open(const WindowRequest& request) {
    _request = request;
    _opened = true;
}

void OffscreenBackend::resizeWindow(int width, int height) {
    // Only the stage learns the new size; nothing is stored here, so with no stage the call does
    // nothing.
    if (auto* s = Runtime::instance().stage()) s->windowResized(width, height);
}

void OffscreenBackend::showMessageBox(const std::string& title, const std::string& text) {
    // Kept as one string per box, e.g. title "Error" and text "boom" give "Error: boom".
    _boxes.push_back(title + ": " + text);
}

void OffscreenBackend::advance(int ms) {
    Runtime& rt = Runtime::instance();
    // Example: _now 0, ms 10, next task due in 4: the clock jumps to 4 and runs it. If something
    // is still due at 4, the clock steps to 5 and the loop asks again. A task due at 12 breaks the
    // loop, and _now ends at 10.
    const int end = _now + ms;
    while (true) {
        int wait = rt.msUntilNext(_now);
        if (_now + wait > end) break;
        _now += wait;
        rt.advance(_now);
        if (rt.msUntilNext(_now) == 0) {  // never spin on one instant
            // At the end instant, whatever is still due is left for the next advance or poll.
            if (_now == end) break;
            ++_now;
        }
    }
    _now = end;
}

void OffscreenBackend::poll() { Runtime::instance().advance(_now); }

void OffscreenBackend::keyDown(std::int32_t keyCode, std::int32_t charCode, KeyModifiers mods) {
    InputDelivery::key(Runtime::instance(), true, keyCode, charCode, mods);
}

void OffscreenBackend::keyUp(std::int32_t keyCode, std::int32_t charCode, KeyModifiers mods) {
    InputDelivery::key(Runtime::instance(), false, keyCode, charCode, mods);
}

void OffscreenBackend::mouseMove(double x, double y) { InputDelivery::mouseMove(Runtime::instance(), x, y); }

void OffscreenBackend::mouseDown(MouseButton button) {
    Runtime& rt = Runtime::instance();
    // Without a stage there is no pointer position, so the press is dropped.
    if (Stage* s = rt.stage()) InputDelivery::mouseButton(rt, button, true, s->pointerX(), s->pointerY());
}

void OffscreenBackend::mouseUp(MouseButton button) {
    Runtime& rt = Runtime::instance();
    if (Stage* s = rt.stage()) InputDelivery::mouseButton(rt, button, false, s->pointerX(), s->pointerY());
}

void OffscreenBackend::wheel(std::int32_t delta) { InputDelivery::mouseWheel(Runtime::instance(), delta); }

void OffscreenBackend::touchBegin(std::int32_t id, double x, double y) {
    InputDelivery::touch(Runtime::instance(), TouchEvent::TOUCH_BEGIN, id, x, y);
}

void OffscreenBackend::touchMove(std::int32_t id, double x, double y) {
    InputDelivery::touch(Runtime::instance(), TouchEvent::TOUCH_MOVE, id, x, y);
}

void OffscreenBackend::touchEnd(std::int32_t id, double x, double y) {
    InputDelivery::touch(Runtime::instance(), TouchEvent::TOUCH_END, id, x, y);
}

void OffscreenBackend::joyAxis(std::int32_t device, std::int32_t axis, std::vector<double> values) {
    JoystickEvent e(JoystickEvent::AXIS_MOVE, device, axis);
    // Axis values are moved into the event, not copied.
    e.axis = std::move(values);
    InputDelivery::joystick(Runtime::instance(), e);
}

void OffscreenBackend::joyBall(std::int32_t device, std::int32_t ball, double x, double y) {
    JoystickEvent e(JoystickEvent::BALL_MOVE, device, ball, x, y);
    InputDelivery::joystick(Runtime::instance(), e);
}

void OffscreenBackend::joyHat(std::int32_t device, std::int32_t hat, double x, double y) {
    JoystickEvent e(JoystickEvent::HAT_MOVE, device, hat, x, y);
    InputDelivery::joystick(Runtime::instance(), e);
}

void OffscreenBackend::joyButton(std::int32_t device, std::int32_t button, bool down) {
    JoystickEvent e(down ? JoystickEvent::BUTTON_DOWN : JoystickEvent::BUTTON_UP, device, button);
    InputDelivery::joystick(Runtime::instance(), e);
}

}  // namespace platform
