/*
 * Implements Joystick: the button, axis, hat and ball state that Input writes from events, read
 * back through queries. Connection is a countdown that every event restarts and each update lowers
 * by ZOD::elapsed. The same update settles buttons from PRESSED to ON and from RELEASED to OFF.
 */
#include "engine/utils/joystick.hpp"

#include <cmath>
#include <cstddef>

#include "core/reflect.hpp"
#include "engine/zod.hpp"

namespace vantrel::utils {

namespace {
// Exposes connected to the reflection table through its getter and setter.
const Member kJoystickMembers[] = {
    reflect::prop<&Joystick::get_connected, &Joystick::set_connected>("connected"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Joystick, Object, kJoystickMembers)

bool Joystick::set_connected(bool value) {
    // Setting true restarts the countdown at 3. With 0.5 elapsed per update, six updates without
    // an event bring it to 0, and connected turns false.
    _timeout = value ? 3 : 0;
    return get_connected();
}

bool Joystick::get_connected() const { return _timeout > 0; }

double Joystick::getAxis(std::int32_t index) const {
    // A negative index or one past the last axis gives 0.
    if (index < 0 || static_cast<std::size_t>(index) >= axis.size()) return 0;
    const double v = axis[static_cast<std::size_t>(index)];
    return std::abs(v) < deadZone ? 0 : v;
}

bool Joystick::anyIn(std::optional<std::int32_t> button, bool (*match)(JoyButtonState)) const {
    // When a button is given, only that button is checked, and a button with no event so far gives
    // false.
    if (button) {
        auto it = buttons.find(*button);
        return it != buttons.end() && match(it->second);
    }
    for (const auto& [id, state] : buttons)
        if (match(state)) return true;
    return false;
}

bool Joystick::check(std::optional<std::int32_t> button) const {
    return anyIn(button, [](JoyButtonState s) {
        // A button counts as held when it is ON or PRESSED.
        return s != JoyButtonState::BUTTON_OFF && s != JoyButtonState::BUTTON_RELEASED;
    });
}

bool Joystick::released(std::optional<std::int32_t> button) const {
    return anyIn(button, [](JoyButtonState s) { return s == JoyButtonState::BUTTON_RELEASED; });
}

bool Joystick::pressed(std::optional<std::int32_t> button) const {
    return anyIn(button, [](JoyButtonState s) { return s == JoyButtonState::BUTTON_PRESSED; });
}

void Joystick::update() {
    _timeout -= ZOD::elapsed;
    for (auto& [id, state] : buttons) {
        if (state == JoyButtonState::BUTTON_PRESSED) state = JoyButtonState::BUTTON_ON;
        else if (state == JoyButtonState::BUTTON_RELEASED) state = JoyButtonState::BUTTON_OFF;
    }
}

}  // namespace vantrel::utils
