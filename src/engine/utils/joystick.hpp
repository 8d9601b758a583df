#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/object.hpp"
#include "engine/utils/joy_button_state.hpp"
#include "platform/geom/point.hpp"

namespace vantrel::utils {

/// One game controller's state, fed by Input's joystick events.
class Joystick : public Object {
    VANTREL_OBJECT("com.vantrel.utils.Joystick")
public:
    Joystick() = default;

    /// Only buttons that have sent an event are here.
    std::map<std::int32_t, JoyButtonState> buttons;
    /// The axis values of the last axis event, as sent (the dead zone applies on reading).
    std::vector<double> axis;
    /// Last hat and ball positions, dead zone applied.
    platform::Point hat, ball;

    static constexpr double deadZone = 0.15;

    virtual bool set_connected(bool value);
    /// True for 3 seconds of elapsed time after the last event.
    virtual bool get_connected() const;
    /// 0 out of range and inside the dead zone.
    virtual double getAxis(std::int32_t index) const;
    /// Without a button: any button.
    virtual bool check(std::optional<std::int32_t> button = std::nullopt) const;
    virtual bool released(std::optional<std::int32_t> button = std::nullopt) const;
    virtual bool pressed(std::optional<std::int32_t> button = std::nullopt) const;
    /// After every update step: counts the timeout down and settles pressed and released
    /// buttons into held and up.
    virtual void update();

    double _timeout = 0;

private:
    bool anyIn(std::optional<std::int32_t> button, bool (*match)(JoyButtonState)) const;
};

}  // namespace vantrel::utils
