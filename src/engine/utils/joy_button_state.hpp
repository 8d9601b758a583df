#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel::utils {

/// A controller button: held, up, went down since the last update, went up since it.
enum class JoyButtonState : std::int32_t { BUTTON_ON = 0, BUTTON_OFF = 1, BUTTON_PRESSED = 2, BUTTON_RELEASED = 3 };

constexpr std::int32_t index(JoyButtonState s) { return static_cast<std::int32_t>(s); }
constexpr std::string_view toString(JoyButtonState s) {
    switch (s) {
        case JoyButtonState::BUTTON_ON: return "JoyButtonState.BUTTON_ON";
        case JoyButtonState::BUTTON_OFF: return "JoyButtonState.BUTTON_OFF";
        case JoyButtonState::BUTTON_PRESSED: return "JoyButtonState.BUTTON_PRESSED";
        case JoyButtonState::BUTTON_RELEASED: return "JoyButtonState.BUTTON_RELEASED";
    }
    return "JoyButtonState.BUTTON_OFF";
}

}  // namespace vantrel::utils
