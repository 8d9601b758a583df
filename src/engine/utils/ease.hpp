#pragma once
#include <functional>
#include <numbers>
#include <string_view>

namespace vantrel::utils {

/// An easing curve: progress in, eased progress out. Empty means no easing.
using EaseFn = std::function<double(double)>;

/// Static easing curves. None clamps: the back curves overshoot [0, 1] by their shape and
/// the circular ones give NaN outside their domain.
class Ease {
public:
    Ease() = delete;
    static constexpr std::string_view kClassName = "com.vantrel.utils.Ease";

    static double quadIn(double t);
    static double quadOut(double t);
    static double quadInOut(double t);
    static double cubeIn(double t);
    static double cubeOut(double t);
    static double cubeInOut(double t);
    static double quartIn(double t);
    static double quartOut(double t);
    static double quartInOut(double t);
    static double quintIn(double t);
    static double quintOut(double t);
    static double quintInOut(double t);
    static double sineIn(double t);
    static double sineOut(double t);
    static double sineInOut(double t);
    static double bounceIn(double t);
    static double bounceOut(double t);
    static double bounceInOut(double t);
    static double circIn(double t);
    static double circOut(double t);
    static double circInOut(double t);
    static double expoIn(double t);
    static double expoOut(double t);
    static double expoInOut(double t);
    static double backIn(double t);
    static double backOut(double t);
    static double backInOut(double t);

    // Bounce breakpoints and centres.
    static constexpr double B1 = 1 / 2.75;
    static constexpr double B2 = 2 / 2.75;
    static constexpr double B3 = 1.5 / 2.75;
    static constexpr double B4 = 2.5 / 2.75;
    static constexpr double B5 = 2.25 / 2.75;
    static constexpr double B6 = 2.625 / 2.75;

    static constexpr double get_PI() { return std::numbers::pi; }
    static constexpr double get_PI2() { return std::numbers::pi * 0.5; }
    static constexpr double get_EL() { return 2 * std::numbers::pi / 0.45; }
};

}  // namespace vantrel::utils
