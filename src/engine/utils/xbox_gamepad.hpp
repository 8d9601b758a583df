#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel::utils {

/// Button and axis numbers of an Xbox controller (axes and buttons are numbered apart).
class XBOX_GAMEPAD {
public:
    XBOX_GAMEPAD() = delete;
    static constexpr std::string_view kClassName = "com.vantrel.utils.XBOX_GAMEPAD";

    static constexpr std::int32_t A_BUTTON = 0, B_BUTTON = 1, X_BUTTON = 2, Y_BUTTON = 3, LB_BUTTON = 4,
                                  RB_BUTTON = 5, BACK_BUTTON = 6, START_BUTTON = 7, LEFT_ANALOGUE_BUTTON = 8,
                                  RIGHT_ANALOGUE_BUTTON = 9, LEFT_ANALOGUE_X = 0, LEFT_ANALOGUE_Y = 1,
                                  RIGHT_ANALOGUE_X = 4, RIGHT_ANALOGUE_Y = 3, TRIGGER = 2;
};

}  // namespace vantrel::utils
