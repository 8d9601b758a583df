#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/utils/joystick.hpp"
#include "engine/utils/touch.hpp"
#include "platform/events/event_dispatcher.hpp"
#include "platform/events/joystick_event.hpp"
#include "platform/events/keyboard_event.hpp"
#include "platform/events/mouse_event.hpp"
#include "platform/events/touch_event.hpp"

namespace platform {
class DisplayObject;
}

namespace vantrel::utils {

/// Keyboard, mouse, touch and joystick state, fed by the platform's events on the stage
/// and read by polling. Pressed and released state lasts from its event to the end of
/// the next update step. Never instantiated.
class Input {
public:
    Input() = delete;
    static constexpr std::string_view kClassName = "com.vantrel.utils.Input";

    /// Every static back to its start value; listeners of an earlier enable are removed.
    static void staticInit();

    /// The typed text (space, digits and letters; backspace deletes).
    static inline std::string keyString;
    /// The corrected code of the last key-down.
    static inline std::int32_t lastKey = 0;
    static inline bool mouseDown = false, mouseUp = false, mousePressed = false, mouseReleased = false;
    static inline bool rightMouseDown = false, rightMouseUp = false, rightMousePressed = false,
                       rightMouseReleased = false;
    static inline bool middleMouseDown = false, middleMouseUp = false, middleMousePressed = false,
                       middleMouseReleased = false;
    /// A wheel event arrived whose delta has not been read.
    static inline bool mouseWheel = false;
    static inline bool multiTouchSupported = false;

    /// Above this length the typed text drops its first character before growing.
    static constexpr std::int32_t kKeyStringMax = 100;

    /// Starts listening on the stage (once, and only when the stage exists).
    static void enable();
    /// At the end of every update step.
    static void update();

    /// A control name, or a key code where a negative code means any key.
    static bool check(const std::string& name);
    static bool check(std::int32_t key);
    static bool pressed(const std::string& name);
    static bool pressed(std::int32_t key);
    static bool released(const std::string& name);
    static bool released(std::int32_t key);
    /// The control refers to this very list: later changes to it count.
    static void define(const std::string& name, std::shared_ptr<std::vector<std::int32_t>> keys);
    static void define(const std::string& name, std::vector<std::int32_t> keys);

    /// The last wheel delta once; 0 until the next wheel event.
    static std::int32_t get_mouseWheelDelta();
    /// The pointer on the screen (logical pixels).
    static std::int32_t get_mouseX();
    static std::int32_t get_mouseY();
    /// The pointer on the stage.
    static std::int32_t get_mouseFlashX();
    static std::int32_t get_mouseFlashY();

    static void touchPoints(const std::function<void(Touch&)>& fn);
    static const std::map<std::int32_t, std::shared_ptr<Touch>>& get_touches() { return _touches; }
    /// The joystick of that device, created on first use.
    static std::shared_ptr<Joystick> joystick(std::int32_t id);
    /// How many joysticks are connected.
    static std::int32_t get_joysticks();

    /// The event's key code after the correction table.
    static std::int32_t keyCode(const platform::KeyboardEvent& event);

    static void onKeyDown(platform::KeyboardEvent& event);
    static void onKeyUp(platform::KeyboardEvent& event);
    static void onMouseDown(platform::MouseEvent& event);
    static void onMouseUp(platform::MouseEvent& event);
    static void onMouseWheel(platform::MouseEvent& event);
    static void onMiddleMouseDown(platform::MouseEvent& event);
    static void onMiddleMouseUp(platform::MouseEvent& event);
    static void onRightMouseDown(platform::MouseEvent& event);
    static void onRightMouseUp(platform::MouseEvent& event);
    static void onTouchBegin(platform::TouchEvent& event);
    static void onTouchMove(platform::TouchEvent& event);
    static void onTouchEnd(platform::TouchEvent& event);
    static void onJoyAxisMove(platform::JoystickEvent& event);
    static void onJoyBallMove(platform::JoystickEvent& event);
    static void onJoyButtonDown(platform::JoystickEvent& event);
    static void onJoyButtonUp(platform::JoystickEvent& event);
    static void onJoyHatMove(platform::JoystickEvent& event);

    static inline bool _enabled = false;
    static inline std::int32_t _touchNum = 0;
    static inline std::unordered_map<std::int32_t, bool> _key;
    static inline std::int32_t _keyNum = 0;
    /// Codes of this step in [0, count); the rest of the storage is kept for reuse.
    static inline std::vector<std::int32_t> _press;
    static inline std::int32_t _pressNum = 0;
    static inline std::vector<std::int32_t> _release;
    static inline std::int32_t _releaseNum = 0;
    static inline std::int32_t _mouseWheelDelta = 0;
    static inline std::map<std::int32_t, std::shared_ptr<Touch>> _touches;
    static inline std::map<std::int32_t, std::shared_ptr<Joystick>> _joysticks;
    static inline std::unordered_map<std::string, std::shared_ptr<std::vector<std::int32_t>>> _control;
    static inline std::unordered_map<std::string, std::int32_t> _nativeCorrection;

private:
    template <class E>
    static void listen(const char* type, void (*handler)(E&), int priority);
    static Joystick& joystickOf(const platform::JoystickEvent& event);
    static bool held(std::int32_t code);

    // Where enable listened, so that staticInit can take the listeners back.
    static inline std::weak_ptr<platform::DisplayObject> _listening;
    static inline std::vector<std::pair<std::string, platform::ListenerId>> _listeners;
};

}  // namespace vantrel::utils
