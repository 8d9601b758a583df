#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel {

/// The integer part of a double as an int32, total: NaN and infinities give 0 and
/// values out of range saturate. Use this for every "integer part"; never cast an
/// unchecked double.
constexpr std::int32_t toInt32(double v) noexcept {
    if (v != v) return 0;  // NaN
    if (v == std::numeric_limits<double>::infinity() || v == -std::numeric_limits<double>::infinity()) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

/// Floor as an int32, with the same totality as toInt32.
inline std::int32_t floorInt32(double v) noexcept { return toInt32(std::floor(v)); }

}  // namespace vantrel
