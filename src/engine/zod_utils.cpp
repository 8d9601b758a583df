// ZOD's static helpers: math, angles, colours, lists, random numbers and timing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "core/int_conv.hpp"
#include "engine/zod.hpp"
#include "platform/lib.hpp"

namespace vantrel {

// When max is not above min the bounds are read the other way round: clamp(15, 10, 0) is 10 and
// clamp(-5, 10, 0) is 0.
double ZOD::clamp(double value, double min, double max) {
    if (max > min) {
        if (value < min) return min;
        return value > max ? max : value;
    }
    if (value < max) return max;
    return value > min ? min : value;
}

double ZOD::scale(double value, double min, double max, double min2, double max2) {
    return min2 + ((value - min) / (max - min)) * (max2 - min2);
}

double ZOD::scaleClamp(double value, double min, double max, double min2, double max2) {
    value = min2 + ((value - min) / (max - min)) * (max2 - min2);
    // The clamp follows the output range's direction, so a falling range such as 100 to 0 still
    // holds the result between 0 and 100.
    if (max2 > min2) {
        value = value < max2 ? value : max2;
        return value > min2 ? value : min2;
    }
    value = value < min2 ? value : min2;
    return value > max2 ? value : max2;
}

std::int32_t ZOD::sign(double value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

double ZOD::approach(double value, double target, double amount) {
    if (value < target - amount) return value + amount;
    if (value > target + amount) return value - amount;
    return target;
}

double ZOD::lerp(double a, double b, double t) { return a + t * (b - a); }

double ZOD::round(double num, int precision) {
    double exp = std::pow(10.0, precision);
    // Example: round(1.25, 1) is 1.3; halves go up, so round(-1.25, 1) is -1.2.
    return toInt32(std::floor(num * exp + 0.5)) / exp;
}

std::int32_t ZOD::colorLerp(std::int64_t fromColor, std::int64_t toColor, std::optional<double> t) {
    const auto from = static_cast<std::uint32_t>(fromColor), to = static_cast<std::uint32_t>(toColor);
    // An absent t or one of 1 or more returns toColor, and 0 or less returns fromColor.
    if (!t || *t >= 1) return static_cast<std::int32_t>(to);
    if (*t <= 0) return static_cast<std::int32_t>(from);
    std::uint32_t out = 0;
    // All four bytes, alpha included, are blended on their own: from 0x00 to 0xC8 in the low byte
    // at t 0.5 gives 0x64.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const std::int32_t a = static_cast<std::int32_t>((from >> shift) & 0xFF);
        const std::int32_t b = static_cast<std::int32_t>((to >> shift) & 0xFF);
        const auto v = static_cast<std::uint32_t>(a + toInt32(*t * (b - a))) & 0xFF;
        out |= v << shift;
    }
    return static_cast<std::int32_t>(out);
}

double ZOD::angle(double x1, double y1, double x2, double y2) {
    // DEG is negative, so the result is flipped before negative angles are moved into [0, 360).
    double a = std::atan2(y2 - y1, x2 - x1) * DEG;
    return a < 0 ? a + 360 : a;
}

double ZOD::angleDifference(double angle1, double angle2) {
    // Example: angleDifference(350, 10) starts at -340, which the loop below turns into 20.
    double diff = angle2 - angle1;
    if (!std::isfinite(diff)) return diff;
    // The remainder first, so huge values end at once; then into [-180, 180].
    diff = std::fmod(diff, 360.0);
    while (diff > 180) diff -= 360;
    while (diff < -180) diff += 360;
    return diff;
}

double ZOD::distance(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double ZOD::distanceSquared(double x1, double y1, double x2, double y2) {
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
}

double ZOD::distanceRects(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2) {
    // Overlapping x spans leave only the vertical gap, overlapping y spans only the horizontal
    // gap, and otherwise the gap runs between the nearest corners. Touching edges do not overlap
    // and give a gap of 0.
    if (x1 < x2 + w2 && x2 < x1 + w1) {
        if (y1 < y2 + h2 && y2 < y1 + h1) return 0;
        if (y1 > y2) return y1 - (y2 + h2);
        return y2 - (y1 + h1);
    }
    if (y1 < y2 + h2 && y2 < y1 + h1) {
        if (x1 > x2) return x1 - (x2 + w2);
        return x2 - (x1 + w1);
    }
    if (x1 > x2) {
        if (y1 > y2) return distance(x1, y1, x2 + w2, y2 + h2);
        return distance(x1, y1 + h1, x2 + w2, y2);
    }
    if (y1 > y2) return distance(x1 + w1, y1, x2, y2 + h2);
    return distance(x1 + w1, y1 + h1, x2, y2);
}

double ZOD::distanceRectPoint(double px, double py, double rx, double ry, double rw, double rh) {
    // Edges count as inside here, unlike distanceRects.
    if (px >= rx && px <= rx + rw) {
        if (py >= ry && py <= ry + rh) return 0;
        if (py > ry) return py - (ry + rh);
        return ry - py;
    }
    if (py >= ry && py <= ry + rh) {
        if (px > rx) return px - (rx + rw);
        return rx - px;
    }
    if (px > rx) {
        if (py > ry) return distance(px, py, rx + rw, ry + rh);
        return distance(px, py, rx + rw, ry);
    }
    if (py > ry) return distance(px, py, rx, ry + rh);
    return distance(px, py, rx, ry);
}

std::int32_t ZOD::getColorRGB(std::int32_t r, std::int32_t g, std::int32_t b) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
                                     static_cast<std::uint32_t>(b));
}

std::int32_t ZOD::getColorHSV(double h, double s, double v) {
    // h, s and v are fractions from 0 to 1, and the hue goes through toInt32 as whole degrees
    // before the sixth is found; h of 1 lands in sector 0 like h of 0. Example: (0.5, 1, 1) gives
    // sector 3 with f 0, which is 0x00FFFF.
    const double h6 = toInt32(h * 360) / 60.0;
    const std::int32_t i = floorInt32(h6);
    const double f = h6 - i;
    const double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    double r = 0, g = 0, b = 0;
    switch (i % 6) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        case 5: r = v; g = p; b = q; break;
        default: return 0;  // a negative hue
    }
    return getColorRGB(toInt32(r * 255), toInt32(g * 255), toInt32(b * 255));
}

double ZOD::getColorHue(std::int32_t color) {
    const std::int32_t r = getRed(color), g = getGreen(color), b = getBlue(color);
    const std::int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
    const double d = max - min;
    if (d == 0) return 0;
    // Results are fractions of a turn; the fmod keeps the red sector out of negatives, and pure
    // green 0x00FF00 gives 1/3.
    if (max == r) return std::fmod((g - b) * 60 / d + 360, 360.0) / 360;
    if (max == g) return ((b - r) * 60 / d + 120) / 360;
    return ((r - g) * 60 / d + 240) / 360;
}

double ZOD::getColorSaturation(std::int32_t color) {
    const std::int32_t r = getRed(color), g = getGreen(color), b = getBlue(color);
    const std::int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
    // Black has no saturation; the check also avoids dividing by zero.
    return max == 0 ? 0 : static_cast<double>(max - min) / max;
}

double ZOD::getColorValue(std::int32_t color) {
    return std::max({getRed(color), getGreen(color), getBlue(color)}) / 255.0;
}

std::vector<std::int32_t> ZOD::frames(std::int32_t from, std::int32_t to, std::int32_t skip) {
    // A negative skip would never reach the end: step by one instead.
    const std::int64_t step = static_cast<std::int64_t>(std::max<std::int32_t>(skip, 0)) + 1;
    std::vector<std::int32_t> out;
    // Both ends are included and the step is skip + 1: frames(0, 6, 1) is 0, 2, 4, 6, frames(5, 2)
    // counts down 5, 4, 3, 2, and equal ends give one frame.
    if (from < to) {
        // The 64-bit counter cannot overflow past the int32 maximum before the loop test stops it.
        for (std::int64_t v = from; v <= to; v += step) out.push_back(static_cast<std::int32_t>(v));
    } else {
        for (std::int64_t v = from; v >= to; v -= step) out.push_back(static_cast<std::int32_t>(v));
    }
    return out;
}

std::int32_t ZOD::set_randomSeed(double value) {
    // Held in [1, INT_MAX_VALUE - 1]; a seed of 0 would stay 0 under advanceSeed's multiplication.
    _seed = toInt32(clamp(value, 1, INT_MAX_VALUE - 1));
    // _randomSeed keeps the starting value while _seed moves on.
    _randomSeed = _seed;
    return _seed;
}

void ZOD::randomizeSeed() {
    // Made once and reused across calls.
    static std::random_device device;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    set_randomSeed(toInt32(INT_MAX_VALUE * unit(device)));
}

// Multiplies and keeps the remainder modulo INT_MAX_VALUE, going through double.
void ZOD::advanceSeed() { _seed = toInt32(std::fmod(static_cast<double>(_seed) * 16807, INT_MAX_VALUE)); }

double ZOD::get_random() {
    advanceSeed();
    // Below 1, since _seed is a remainder of INT_MAX_VALUE.
    return _seed / static_cast<double>(INT_MAX_VALUE);
}

std::int32_t ZOD::rand(double amount) {
    advanceSeed();
    // The same fraction as get_random, scaled by amount, from the same step of the sequence.
    return toInt32(_seed / static_cast<double>(INT_MAX_VALUE) * amount);
}

double ZOD::timeFlag() {
    // Both the base and the reading are in seconds of the high-resolution clock.
    const double t = platform::Lib::stamp();
    // Seconds since the last call or since set_time; the reading becomes the next base.
    const double e = t - _time;
    _time = t;
    return e;
}

}  // namespace vantrel
