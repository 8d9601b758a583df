#pragma once
// The easing curves, written once: the tween library uses them, and the engine's `Ease`
// hands its curves out from here. A curve maps progress (normally 0 to 1) to eased
// progress. None clamps: the back curves overshoot [0, 1] by their shape and the circular
// ones give NaN outside their domain.
#include <functional>

namespace platform::easing {

/// An easing curve as a value. Empty means no easing to the engine's tweens; the tween
/// library replaces it with its default, expoOut.
using Function = std::function<double(double)>;

// Bounce breakpoints and centres.
inline constexpr double B1 = 1 / 2.75;
inline constexpr double B2 = 2 / 2.75;
inline constexpr double B3 = 1.5 / 2.75;
inline constexpr double B4 = 2.5 / 2.75;
inline constexpr double B5 = 2.25 / 2.75;
inline constexpr double B6 = 2.625 / 2.75;

double linear(double t);
double quadIn(double t);
double quadOut(double t);
double quadInOut(double t);
double cubeIn(double t);
double cubeOut(double t);
double cubeInOut(double t);
double quartIn(double t);
double quartOut(double t);
double quartInOut(double t);
double quintIn(double t);
double quintOut(double t);
double quintInOut(double t);
double sineIn(double t);
double sineOut(double t);
double sineInOut(double t);
double bounceIn(double t);
double bounceOut(double t);
double bounceInOut(double t);
double circIn(double t);
double circOut(double t);
double circInOut(double t);
double expoIn(double t);
/// 1 - 2^(-10t): the tween library's default.
double expoOut(double t);
double expoInOut(double t);
double backIn(double t);
double backOut(double t);
double backInOut(double t);

}  // namespace platform::easing
