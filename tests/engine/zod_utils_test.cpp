/*
 * Table-driven checks of ZOD's pure helpers: scalar math, angles and distances, colour packing and
 * HSV, list stepping, the seeded random generator, and moving points. The random tests share the
 * global _seed, so each one sets a seed first and reads _seed right after the calls it checks.
 * Most cases compare doubles within 1e-12. The exceptions are the huge-value angle cases, which
 * are only checked for their range, and the HSV and Park–Miller checks, which use looser
 * tolerances.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "engine/zod.hpp"
#include "platform/geom/point.hpp"

namespace {

using vantrel::ZOD;

TEST(ZodMath, ScalarCases) {
    // clamp accepts its bounds in either order: clamp(5,3,0) gives 3 and clamp(-1,3,0) gives 0.
    // scale maps 15 from [0,10] onto [100,200] as 100 + 1.5 * 100 = 250 without clamping.
    // scaleClamp limits the result to the output range even when that range is reversed. approach
    // moves at most 3 and never overshoots, so 9 gives 10 and 20 gives 17. round sends halves
    // upward: 1.25 gives 1.3 and -1.25 gives -1.2. Angles grow counter-clockwise with y pointing
    // down, so (0,-10) is at 90.
    struct Case { const char* name; double got, want; } cases[] = {
        {"clamp(5,0,3)", ZOD::clamp(5, 0, 3), 3},
        {"clamp(5,3,0)", ZOD::clamp(5, 3, 0), 3},
        {"clamp(-1,3,0)", ZOD::clamp(-1, 3, 0), 0},
        {"clamp(2,3,0)", ZOD::clamp(2, 3, 0), 2},
        {"scale", ZOD::scale(15, 0, 10, 100, 200), 250},
        {"scaleClamp up", ZOD::scaleClamp(15, 0, 10, 100, 200), 200},
        {"scaleClamp down", ZOD::scaleClamp(15, 0, 10, 200, 100), 100},
        {"sign -", static_cast<double>(ZOD::sign(-3)), -1},
        {"sign 0", static_cast<double>(ZOD::sign(0)), 0},
        {"approach(0,10,3)", ZOD::approach(0, 10, 3), 3},
        {"approach(9,10,3)", ZOD::approach(9, 10, 3), 10},
        {"approach(20,10,3)", ZOD::approach(20, 10, 3), 17},
        {"lerp", ZOD::lerp(2, 4, 0.5), 3},
        {"round(1.25,1)", ZOD::round(1.25, 1), 1.3},
        {"round(-1.25,1)", ZOD::round(-1.25, 1), -1.2},
        {"angle +x", ZOD::angle(0, 0, 10, 0), 0},
        {"angle up", ZOD::angle(0, 0, 0, -10), 90},
        {"angle -x", ZOD::angle(0, 0, -10, 0), 180},
        {"angle down", ZOD::angle(0, 0, 0, 10), 270},
        {"angleDifference(350,10)", ZOD::angleDifference(350, 10), 20},
        {"angleDifference(10,350)", ZOD::angleDifference(10, 350), -20},
        {"distanceRects side", ZOD::distanceRects(0, 0, 10, 10, 20, 0, 10, 10), 10},
        {"distanceRects corner", ZOD::distanceRects(0, 0, 10, 10, 20, 20, 10, 10), std::sqrt(200.0)},
        {"distanceRects overlap", ZOD::distanceRects(0, 0, 10, 10, 5, 5, 10, 10), 0},
        {"distanceRectPoint inside edge", ZOD::distanceRectPoint(10, 10, 0, 0, 10, 10), 0},
        {"distanceRectPoint side", ZOD::distanceRectPoint(15, 5, 0, 0, 10, 10), 5},
        {"distanceRectPoint corner", ZOD::distanceRectPoint(13, 14, 0, 0, 10, 10), 5},
        {"distance", ZOD::distance(0, 0, 3, 4), 5},
        {"distanceSquared", ZOD::distanceSquared(1, 1), 2},
    };
    // The case name is printed with any failure, so a mismatch points at its row.
    for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-12) << c.name;
}

TEST(ZodMath, AngleDifferenceEndsForHugeAndInfiniteValues) {
    // Huge finite angles must still return a difference within [-180, 180]. Infinity gives a
    // non-finite result, and NaN stays NaN.
    for (double huge : {1e300, -1e300, 1e20}) {
        const double d = ZOD::angleDifference(0, huge);
        EXPECT_TRUE(d >= -180 && d <= 180) << huge;
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(std::isfinite(ZOD::angleDifference(0, inf)));
    EXPECT_TRUE(std::isnan(ZOD::angleDifference(0, std::nan(""))));
}

TEST(ZodColors, Cases) {
    // Each channel is interpolated and truncated: 0xFF * 0.5 = 127.5 gives 0x7F. With no t the
    // result is the second colour, and t = -1 clamps to the first. Alpha is interpolated too, and
    // the result is compared as unsigned because 0x7F000000 sits in the high byte.
    EXPECT_EQ(ZOD::colorLerp(0x000000, 0xFF00FF, 0.5), 0x7F007F);
    EXPECT_EQ(ZOD::colorLerp(0x11223344, 0x55667788), 0x55667788);
    EXPECT_EQ(ZOD::colorLerp(0x11223344, 0x55667788, -1), 0x11223344);
    EXPECT_EQ(static_cast<std::uint32_t>(ZOD::colorLerp(0x00000000, 0xFF000000, 0.5)), 0x7F000000u);
    EXPECT_EQ(ZOD::getColorHSV(0, 1, 1), 0xFF0000);
    EXPECT_EQ(ZOD::getColorHSV(1.0 / 3, 1, 1), 0x00FF00);
    // Hue is a fraction of a turn, so 1/3 is green; a negative hue yields 0, and black has
    // saturation 0.
    EXPECT_EQ(ZOD::getColorHSV(-0.5, 1, 1), 0);
    EXPECT_NEAR(ZOD::getColorHue(0x0000FF), 2.0 / 3, 1e-12);
    EXPECT_NEAR(ZOD::getColorHue(0xFF0000), 0, 1e-12);
    EXPECT_NEAR(ZOD::getColorSaturation(0x808000), 1, 1e-12);
    EXPECT_EQ(ZOD::getColorSaturation(0), 0);
    EXPECT_NEAR(ZOD::getColorValue(0x00FF00), 1, 1e-12);
    EXPECT_EQ(ZOD::getColorRGB(0x12, 0x34, 0x56), 0x123456);
    EXPECT_EQ(ZOD::getRed(0x123456), 0x12);
    EXPECT_EQ(ZOD::getGreen(0x123456), 0x34);
    EXPECT_EQ(ZOD::getBlue(0x123456), 0x56);
}

TEST(ZodLists, NextPrevFramesSwap) {
    const std::vector<std::string> abc{"a", "b", "c"};
    // next and prev wrap around by default; with false they stop at the ends. An empty list gives
    // an empty result.
    EXPECT_EQ(ZOD::next(std::string("a"), abc, false), "b");
    EXPECT_EQ(ZOD::next(std::string("c"), abc, false), "c");
    EXPECT_EQ(ZOD::next(std::string("c"), abc), "a");
    EXPECT_EQ(ZOD::prev(std::string("a"), abc, false), "a");
    EXPECT_EQ(ZOD::prev(std::string("a"), abc), "c");
    EXPECT_FALSE(ZOD::next(std::string("a"), std::vector<std::string>{}));
    EXPECT_FALSE(ZOD::prev(std::string("a"), std::vector<std::string>{}, false));
    // The third argument skips frames between steps: frames(1,7,2) steps by 3 and gives 1, 4, 7.
    // With a start above the end it counts down, and a negative skip still steps by one.
    EXPECT_EQ(ZOD::frames(1, 7, 2), (std::vector<std::int32_t>{1, 4, 7}));
    EXPECT_EQ(ZOD::frames(5, 1), (std::vector<std::int32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(ZOD::frames(3, 3), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(ZOD::frames(1, 3, -4), (std::vector<std::int32_t>{1, 2, 3}));  // ends
    // swap returns the second value when the first argument equals it, and the first value
    // otherwise.
    EXPECT_EQ(ZOD::swap(1, 1, 2), 2);
    EXPECT_EQ(ZOD::swap(5, 1, 2), 1);
    EXPECT_EQ(ZOD::indexOf(abc, std::string("z")), -1);
}

TEST(ZodRandom, ParkMillerSequenceAndSeedClamp) {
    // Each step sets seed = seed * 16807 mod 2147483647. Seed 1 becomes 16807, and rand(100) gives
    // floor(16807 / 2147483647 * 100) = 0. The next seed is 282475249, and 282475249 / 2147483647
    // is about 0.1315. Seeds are kept in [1, 2147483646].
    ZOD::set_randomSeed(1);
    EXPECT_EQ(ZOD::rand(100), 0);
    EXPECT_EQ(ZOD::_seed, 16807);
    EXPECT_NEAR(ZOD::get_random(), 0.1315, 1e-4);
    EXPECT_EQ(ZOD::set_randomSeed(0), 1);
    EXPECT_EQ(ZOD::set_randomSeed(2147483647), 2147483646);
    EXPECT_EQ(ZOD::get_randomSeed(), 2147483646);
    ZOD::randomizeSeed();
    EXPECT_GE(ZOD::get_randomSeed(), 1);
}

TEST(ZodRandom, ChooseAndShuffle) {
    ZOD::set_randomSeed(42);
    for (int i = 0; i < 20; ++i) {
        int v = ZOD::choose(1, 2, 3);
        EXPECT_TRUE(v >= 1 && v <= 3);
        int w = ZOD::choose(std::vector<int>{7, 8});
        EXPECT_TRUE(w == 7 || w == 8);
    }
    // Choosing from an empty vector throws a Failure instead of returning a value.
    try {
        ZOD::choose(std::vector<int>{});
        FAIL();
    } catch (const vantrel::Failure& f) {
        EXPECT_STREQ(f.what(), "Can't choose a random element on an empty array");
    }
    std::vector<int> list{1, 2, 3, 4, 5, 6};
    // A shuffle only permutes the list; a one-element list is left as it is and draws no number,
    // so _seed is unchanged.
    ZOD::shuffle(list);
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    const auto seed = ZOD::_seed;
    std::vector<int> one{1};
    ZOD::shuffle(one);
    EXPECT_EQ(ZOD::_seed, seed);  // no random number used
}

TEST(ZodMotion, MovesObjectsWithXAndY) {
    platform::Point p;
    // angleXY places the point at distance 5 along the angle, with y upward negative, so 90
    // degrees gives (0, -5).
    ZOD::angleXY(p, 90, 5);
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, -5, 1e-12);

    platform::Point anchor(0, 0), far(10, 0);
    // anchorTo pulls a point back to within 4 of the anchor and leaves nearer points alone.
    ZOD::anchorTo(far, anchor, 4);
    EXPECT_NEAR(far.x, 4, 1e-12);
    platform::Point near(2, 0);
    ZOD::anchorTo(near, anchor, 4);
    EXPECT_NEAR(near.x, 2, 1e-12);

    platform::Point walker(0, 0);
    ZOD::stepTowards(walker, 10, 0, 3);
    EXPECT_NEAR(walker.x, 3, 1e-12);
    // A step longer than the remaining distance lands exactly on the target.
    ZOD::stepTowards(walker, 4, 0, 3);
    EXPECT_EQ(walker.x, 4);

    platform::Point orbit(10, 0);
    ZOD::rotateAround(orbit, anchor, 90);
    EXPECT_NEAR(orbit.x, 0, 1e-9);
    EXPECT_NEAR(orbit.y, -10, 1e-9);

    platform::Point out(-5, 50);
    // clampInRect keeps the point 2 inside the 20x20 rectangle, so (-5, 50) becomes (2, 18).
    ZOD::clampInRect(out, 0, 0, 20, 20, 2);
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(out.y, 18);
}

}  // namespace
