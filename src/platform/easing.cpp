/*
 * Defines each easing curve as a closed-form polynomial, trigonometric, exponential or
 * piecewise-parabolic formula of progress t. Each InOut variant runs an In shape over the first
 * half and an Out shape over the second, both scaled so that they meet at 0.5 (quadInOut gives 0.5
 * from either branch there).
 */
#include "platform/easing.hpp"

#include <cmath>
#include <numbers>

namespace platform::easing {
namespace {
constexpr double kPi = std::numbers::pi;
// Overshoot of the back curves, and that plus one.
constexpr double kBack = 1.70158;
// kBack + 1, so backIn(1) = 2.70158 − 1.70158 = 1 and the curve ends exactly at 1.
constexpr double kBack1 = 2.70158;
}  // namespace

double linear(double t) { return t; }

double quadIn(double t) { return t * t; }
// Equals 1 − (1 − t)², so t = 0.5 gives 0.75.
double quadOut(double t) { return -t * (t - 2); }
double quadInOut(double t) { return t <= 0.5 ? t * t * 2 : 1 - (t - 1) * (t - 1) * 2; }

double cubeIn(double t) { return t * t * t; }
double cubeOut(double t) {
    const double s = t - 1;
    return 1 + s * s * s;
}
double cubeInOut(double t) {
    if (t <= 0.5) return t * t * t * 4;
    const double s = t - 1;
    return 1 + s * s * s * 4;
}

double quartIn(double t) { return t * t * t * t; }
double quartOut(double t) {
    const double s = t - 1;
    return 1 - s * s * s * s;
}
double quartInOut(double t) {
    if (t <= 0.5) return t * t * t * t * 8;
    // s maps the second half to [−1, 0]; t = 0.75 gives s = −0.5 and (1 − 0.0625) / 2 + 0.5 =
    // 0.96875.
    const double s = t * 2 - 2;
    return (1 - s * s * s * s) / 2 + 0.5;
}

double quintIn(double t) { return t * t * t * t * t; }
double quintOut(double t) {
    const double s = t - 1;
    return s * s * s * s * s + 1;
}
double quintInOut(double t) {
    const double u = t * 2;
    if (u < 1) return u * u * u * u * u / 2;
    const double s = u - 2;
    return (s * s * s * s * s + 2) / 2;
}

double sineIn(double t) { return 1 - std::cos(t * kPi / 2); }
double sineOut(double t) { return std::sin(t * kPi / 2); }
double sineInOut(double t) { return -std::cos(kPi * t) / 2 + 0.5; }

double bounceIn(double t) { return 1 - bounceOut(1 - t); }
double bounceOut(double t) {
    // Four arcs of curvature 7.5625 = 2.75², centred at 0, B3, B5 and B6, each reaching 1 at its
    // breakpoint: at t = B1, 7.5625 · (1/2.75)² = 1.
    if (t < B1) return 7.5625 * t * t;
    if (t < B2) return 7.5625 * (t - B3) * (t - B3) + 0.75;
    if (t < B4) return 7.5625 * (t - B5) * (t - B5) + 0.9375;
    return 7.5625 * (t - B6) * (t - B6) + 0.984375;
}
double bounceInOut(double t) {
    return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) * 0.5 : bounceOut(t * 2 - 1) * 0.5 + 0.5;
}

double circIn(double t) { return -(std::sqrt(1 - t * t) - 1); }
double circOut(double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }
double circInOut(double t) {
    if (t <= 0.5) return (std::sqrt(1 - t * t * 4) - 1) * -0.5;
    const double s = t * 2 - 2;
    return (std::sqrt(1 - s * s) + 1) * 0.5;
}

double expoIn(double t) { return std::pow(2, 10 * (t - 1)); }
double expoOut(double t) { return -std::pow(2, -10 * t) + 1; }
double expoInOut(double t) {
    return t < 0.5 ? std::pow(2, 10 * (t * 2 - 1)) / 2 : (-std::pow(2, -10 * (t * 2 - 1)) + 2) / 2;
}

// Negative for 0 < t < 1.70158 / 2.70158 ≈ 0.63; that dip is the overshoot below 0.
double backIn(double t) { return t * t * (kBack1 * t - kBack); }
double backOut(double t) {
    const double s = t - 1;
    // Equals 1 − backIn(1 − t), so it overshoots above 1 just before t = 1.
    return 1 - s * s * (-kBack1 * s - kBack);
}
double backInOut(double t) {
    const double u = t * 2;
    if (u < 1) return u * u * (kBack1 * u - kBack) / 2;
    const double s = u - 2;
    return (1 - s * s * (-kBack1 * s - kBack)) / 2 + 0.5;
}

}  // namespace platform::easing
