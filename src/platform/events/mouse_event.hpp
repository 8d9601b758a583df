#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "platform/events/event.hpp"
#include "platform/events/keyboard_event.hpp"

namespace platform {

enum class MouseButton { LEFT, MIDDLE, RIGHT };

/// A button or wheel event of the pointer, dispatched on the display object under the
/// pointer and bubbling up to the stage.
class MouseEvent : public Event {
public:
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    static constexpr const char* CLICK = "click";
    static constexpr const char* MIDDLE_MOUSE_DOWN = "middleMouseDown";
    static constexpr const char* MIDDLE_MOUSE_UP = "middleMouseUp";
    static constexpr const char* MIDDLE_CLICK = "middleClick";
    static constexpr const char* RIGHT_MOUSE_DOWN = "rightMouseDown";
    static constexpr const char* RIGHT_MOUSE_UP = "rightMouseUp";
    static constexpr const char* RIGHT_CLICK = "rightClick";
    static constexpr const char* MOUSE_WHEEL = "mouseWheel";

    /// Types of a button's down, up and click events.
    static const char* downType(MouseButton b) {
        return b == MouseButton::LEFT ? MOUSE_DOWN : b == MouseButton::MIDDLE ? MIDDLE_MOUSE_DOWN : RIGHT_MOUSE_DOWN;
    }
    static const char* upType(MouseButton b) {
        return b == MouseButton::LEFT ? MOUSE_UP : b == MouseButton::MIDDLE ? MIDDLE_MOUSE_UP : RIGHT_MOUSE_UP;
    }
    static const char* clickType(MouseButton b) {
        return b == MouseButton::LEFT ? CLICK : b == MouseButton::MIDDLE ? MIDDLE_CLICK : RIGHT_CLICK;
    }

    MouseEvent(std::string type_, double stageX_, double stageY_, KeyModifiers mods = {})
        : Event(std::move(type_), true), stageX(stageX_), stageY(stageY_), shiftKey(mods.shift),
          ctrlKey(mods.ctrl), altKey(mods.alt) {}

    /// The pointer on the stage and in the target's own coordinates.
    double stageX, stageY;
    double localX = 0, localY = 0;
    /// Wheel notches, positive away from the user.
    std::int32_t delta = 0;
    bool buttonDown = false;
    bool shiftKey, ctrlKey, altKey;
};

}  // namespace platform
