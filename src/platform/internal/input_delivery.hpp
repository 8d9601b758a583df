#pragma once
// Turns what the window reports into the platform's input events. Both backends call
// these, so scripted input in tests takes the same road as the real window's.
#include <cstdint>
#include <string_view>

#include "platform/events/joystick_event.hpp"
#include "platform/events/keyboard_event.hpp"
#include "platform/events/mouse_event.hpp"
#include "platform/events/touch_event.hpp"

namespace platform {

class DisplayObject;
class Runtime;
class Stage;

/// Each call goes to the stage of the runtime it is handed (nothing happens before that
/// stage exists); a failure escaping a listener is fatal through that runtime's guard.
class InputDelivery {
public:
    /// Key events go to the stage.
    static void key(Runtime& runtime, bool down, std::int32_t keyCode, std::int32_t charCode, KeyModifiers mods = {});
    /// Moves the stage pointer (no event).
    static void mouseMove(Runtime& runtime, double x, double y);
    /// Moves the pointer to (x, y), then dispatches the button's down or up event on the
    /// object under it; an up over the object that took the down also dispatches the
    /// button's click there.
    static void mouseButton(Runtime& runtime, MouseButton button, bool down, double x, double y,
                            KeyModifiers mods = {});
    /// A wheel event with that delta on the object under the pointer.
    static void mouseWheel(Runtime& runtime, std::int32_t delta, KeyModifiers mods = {});
    /// Touch events (TouchEvent::TOUCH_BEGIN, ...) go to the stage.
    static void touch(Runtime& runtime, std::string_view type, std::int32_t id, double stageX, double stageY);
    /// Joystick events go to the stage.
    static void joystick(Runtime& runtime, JoystickEvent& event);

    /// The topmost visible object whose own content covers the stage point, looking
    /// through children front to back, through transforms and masks; the stage when
    /// nothing else is there.
    static DisplayObject* objectUnderPoint(Stage& stage, double x, double y);
};

}  // namespace platform
