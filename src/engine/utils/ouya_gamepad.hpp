/*
 * Named button and axis numbers of one controller model, to pass to Joystick's buttons map and
 * getAxis. The class holds only constants and no state.
 */
#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel::utils {

/// Button and axis numbers of an OUYA controller (axes and buttons are numbered apart).
class OUYA_GAMEPAD {
public:
    // Deleted, so the class serves only as a scope for its constants.
    OUYA_GAMEPAD() = delete;
    // The same kind of class name string that Ease, Input and Key carry.
    static constexpr std::string_view kClassName = "com.vantrel.utils.OUYA_GAMEPAD";

    // Button numbers index Joystick::buttons and axis numbers go to getAxis, so one number can
    // name both a button and an axis, as O_BUTTON and LEFT_ANALOGUE_X both do.
    static constexpr std::int32_t O_BUTTON = 0, U_BUTTON = 3, Y_BUTTON = 4, A_BUTTON = 1, LB_BUTTON = 6,
                                  RB_BUTTON = 7, BACK_BUTTON = 5, START_BUTTON = 4, LEFT_ANALOGUE_BUTTON = 10,
                                  RIGHT_ANALOGUE_BUTTON = 11, LEFT_TRIGGER_BUTTON = 8, RIGHT_TRIGGER_BUTTON = 9,
                                  DPAD_UP = 19, DPAD_DOWN = 20, DPAD_LEFT = 21, DPAD_RIGHT = 22,
                                  HOME_BUTTON = 16777234, LEFT_ANALOGUE_X = 0, LEFT_ANALOGUE_Y = 1,
                                  RIGHT_ANALOGUE_X = 11, RIGHT_ANALOGUE_Y = 14, LEFT_TRIGGER = 17,
                                  RIGHT_TRIGGER = 18;
};

}  // namespace vantrel::utils
