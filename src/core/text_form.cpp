/*
 * Turns doubles into text: appendText names NaN and the infinities, prints whole values under 1e21
 * in magnitude as plain digits, and leaves every other value to std::to_chars's shortest form;
 * toText returns that in a new string, and toTextG10 uses printf's %.10g.
 */
#include "core/text_form.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace vantrel {

void appendText(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
    } else if (std::isinf(v)) {
        out += v > 0 ? "Infinity" : "-Infinity";
    } else if (v == std::trunc(v) && std::fabs(v) < 1e21) {
        char buf[32];
        const int n = std::snprintf(buf, sizeof buf, "%.0f", v);
        out.append(v == 0 ? "0" : buf, v == 0 ? 1 : static_cast<std::size_t>(n));  // never "-0"
    } else {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, res.ptr);
    }
}

std::string toText(double v) {
    std::string out;
    appendText(out, v);
    return out;
}

std::string toTextG10(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

}  // namespace vantrel
