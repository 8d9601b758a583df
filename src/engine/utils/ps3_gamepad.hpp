/*
 * Named button and axis numbers of one controller model, for Joystick's buttons map and getAxis.
 * The class holds only constants and no state.
 */
#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel::utils {

/// Button and axis numbers of a PS3 controller (axes and buttons are numbered apart).
class PS3_GAMEPAD {
public:
    // Deleted, so the class serves only as a scope for its constants.
    PS3_GAMEPAD() = delete;
    // The same kind of class name string that Ease, Input and Key carry.
    static constexpr std::string_view kClassName = "com.vantrel.utils.PS3_GAMEPAD";

    // The two groups overlap, for example SELECT_BUTTON and LEFT_ANALOGUE_X are both 0. Whether a
    // number goes to buttons or to getAxis depends on which group it belongs to.
    static constexpr std::int32_t TRIANGLE_BUTTON = 12, CIRCLE_BUTTON = 13, X_BUTTON = 14, SQUARE_BUTTON = 15,
                                  L1_BUTTON = 10, R1_BUTTON = 11, L2_BUTTON = 8, R2_BUTTON = 9, SELECT_BUTTON = 0,
                                  START_BUTTON = 3, PS_BUTTON = 16, LEFT_ANALOGUE_BUTTON = 1,
                                  RIGHT_ANALOGUE_BUTTON = 2, DPAD_UP = 4, DPAD_DOWN = 6, DPAD_LEFT = 7,
                                  DPAD_RIGHT = 5, LEFT_ANALOGUE_X = 0, LEFT_ANALOGUE_Y = 1,
                                  TRIANGLE_BUTTON_PRESSURE = 16, CIRCLE_BUTTON_PRESSURE = 17,
                                  X_BUTTON_PRESSURE = 18, SQUARE_BUTTON_PRESSURE = 19;
};

}  // namespace vantrel::utils
