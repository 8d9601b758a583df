#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "platform/events/event.hpp"

namespace platform {

/// Modifier keys held when an input event was made.
struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false;
};

/// A key went down (also for every automatic repeat of a held key) or up. Dispatched on
/// the stage.
class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    KeyboardEvent(std::string type_, std::int32_t keyCode_, std::int32_t charCode_, KeyModifiers mods = {})
        : Event(std::move(type_), true), keyCode(keyCode_), charCode(charCode_), shiftKey(mods.shift),
          ctrlKey(mods.ctrl), altKey(mods.alt) {}

    /// The engine's numbering: letters 65-90, digits 48-57, F1 112 and so on; 0 for a key
    /// without a code.
    std::int32_t keyCode;
    /// The character the key types (the letter's case follows shift and caps lock), also
    /// while Ctrl is held; 0 for keys that type nothing.
    std::int32_t charCode;
    bool shiftKey, ctrlKey, altKey;
};

}  // namespace platform
