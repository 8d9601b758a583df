#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/events/event.hpp"

namespace platform {

/// A game controller moved an axis, ball or hat, or a button went down or up.
/// Dispatched on the stage.
class JoystickEvent : public Event {
public:
    static constexpr const char* AXIS_MOVE = "axisMove";
    static constexpr const char* BALL_MOVE = "ballMove";
    static constexpr const char* HAT_MOVE = "hatMove";
    static constexpr const char* BUTTON_DOWN = "buttonDown";
    static constexpr const char* BUTTON_UP = "buttonUp";

    JoystickEvent(std::string type_, std::int32_t device_, std::int32_t id_ = 0, double x_ = 0, double y_ = 0)
        : Event(std::move(type_), true), device(device_), id(id_), x(x_), y(y_) {}

    /// The controller: stays the same while it is connected.
    std::int32_t device;
    /// The button, ball, hat or moved axis.
    std::int32_t id;
    /// Ball movement, or the hat position (-1, 0 or 1; y is 1 for down).
    double x, y;
    double z = 0;
    /// Axis events: the values of all the controller's axes, each from -1 to 1; the
    /// event owns its own list.
    std::vector<double> axis;
};

}  // namespace platform
