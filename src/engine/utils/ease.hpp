#pragma once
#include <numbers>
#include <string_view>

#include "platform/easing.hpp"

namespace vantrel::utils {

/// An easing curve: progress in, eased progress out. Empty means no easing.
using EaseFn = platform::easing::Function;

/// Static easing curves under the engine's names. The formulas live once, in
/// platform/easing.cpp; these hand them out so that `&Ease::quadIn` is a plain function.
/// None clamps: the back curves overshoot [0, 1] by their shape and the circular ones give
/// NaN outside their domain.
class Ease {
public:
    Ease() = delete;
    static constexpr std::string_view kClassName = "com.vantrel.utils.Ease";

    static double quadIn(double t) { return platform::easing::quadIn(t); }
    static double quadOut(double t) { return platform::easing::quadOut(t); }
    static double quadInOut(double t) { return platform::easing::quadInOut(t); }
    static double cubeIn(double t) { return platform::easing::cubeIn(t); }
    static double cubeOut(double t) { return platform::easing::cubeOut(t); }
    static double cubeInOut(double t) { return platform::easing::cubeInOut(t); }
    static double quartIn(double t) { return platform::easing::quartIn(t); }
    static double quartOut(double t) { return platform::easing::quartOut(t); }
    static double quartInOut(double t) { return platform::easing::quartInOut(t); }
    static double quintIn(double t) { return platform::easing::quintIn(t); }
    static double quintOut(double t) { return platform::easing::quintOut(t); }
    static double quintInOut(double t) { return platform::easing::quintInOut(t); }
    static double sineIn(double t) { return platform::easing::sineIn(t); }
    static double sineOut(double t) { return platform::easing::sineOut(t); }
    static double sineInOut(double t) { return platform::easing::sineInOut(t); }
    static double bounceIn(double t) { return platform::easing::bounceIn(t); }
    static double bounceOut(double t) { return platform::easing::bounceOut(t); }
    static double bounceInOut(double t) { return platform::easing::bounceInOut(t); }
    static double circIn(double t) { return platform::easing::circIn(t); }
    static double circOut(double t) { return platform::easing::circOut(t); }
    static double circInOut(double t) { return platform::easing::circInOut(t); }
    static double expoIn(double t) { return platform::easing::expoIn(t); }
    static double expoOut(double t) { return platform::easing::expoOut(t); }
    static double expoInOut(double t) { return platform::easing::expoInOut(t); }
    static double backIn(double t) { return platform::easing::backIn(t); }
    static double backOut(double t) { return platform::easing::backOut(t); }
    static double backInOut(double t) { return platform::easing::backInOut(t); }

    // Bounce breakpoints and centres.
    static constexpr double B1 = platform::easing::B1;
    static constexpr double B2 = platform::easing::B2;
    static constexpr double B3 = platform::easing::B3;
    static constexpr double B4 = platform::easing::B4;
    static constexpr double B5 = platform::easing::B5;
    static constexpr double B6 = platform::easing::B6;

    static constexpr double get_PI() { return std::numbers::pi; }
    static constexpr double get_PI2() { return std::numbers::pi * 0.5; }
    static constexpr double get_EL() { return 2 * std::numbers::pi / 0.45; }
};

}  // namespace vantrel::utils
