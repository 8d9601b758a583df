#pragma once
// Pixel comparisons for the rendering and game tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/display/bitmap_data.hpp"

namespace pixel_probe {

inline std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

/// Every channel of `actual` within `tol` of `expected`.
inline ::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tol) {
    for (int sh = 0; sh < 32; sh += 8) {
        int a = (actual >> sh) & 0xFF, e = (expected >> sh) & 0xFF;
        if (std::abs(a - e) > tol)
            return ::testing::AssertionFailure() << hex(actual) << " is not within " << tol << " of " << hex(expected);
    }
    return ::testing::AssertionSuccess();
}

/// How many pixels are not fully transparent black.
inline int inkedPixels(const platform::BitmapData& b) {
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) n += b.getPixel32(x, y) != 0;
    return n;
}

/// A probe: the straight ARGB expected at (x, y).
struct Probe {
    int x, y;
    std::uint32_t argb;
};

inline void expectProbes(const platform::BitmapData& b, const std::vector<Probe>& probes, int tol = 0) {
    for (const Probe& p : probes)
        EXPECT_TRUE(near(b.getPixel32(p.x, p.y), p.argb, tol)) << "at (" << p.x << ", " << p.y << ")";
}

/// Writes the picture as <name>.png in the temp directory, for a person to look at, and
/// says where: only for a failure, so that a passing run leaves nothing behind.
inline void keep(const platform::BitmapData& b, const std::string& name) {
    const std::string file = (std::filesystem::temp_directory_path() / (name + ".png")).string();
    if (b.savePng(file)) std::cout << "The picture of the failure is kept in " << file << std::endl;
}

/// Keeps the picture when the running test has failed.
inline void keepOnFailure(const platform::BitmapData& b, const std::string& name) {
    if (::testing::Test::HasFailure()) keep(b, name);
}

}  // namespace pixel_probe
