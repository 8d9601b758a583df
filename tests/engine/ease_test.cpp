/*
 * Checks the static easing curves of Ease against fixed expectations: both ends of every curve,
 * hand-worked points inside the unit range, NaN from the circ curves for inputs past their ends,
 * and the exact values of the breakpoint and circle constants. Each table row pairs a curve,
 * reached through the CURVE macro as a plain function pointer, with an input and the expected
 * output. One loop per table runs the rows under a trace that names the curve. Ends use a 1e-15
 * tolerance and inner points 1e-12, while the constants are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/utils/ease.hpp"

namespace {

using vantrel::utils::Ease;
using Curve = double (*)(double);

// Pairs a curve's source name, shown in failure traces, with a pointer to it, so different curves
// fit in one table.
struct Named {
    const char* name;
    Curve f;
};

// Stringizes the member name and takes its address; this only compiles while every listed Ease
// member is a static function taking and returning double.
#define CURVE(n) Named{#n, &Ease::n}

// Every curve with its value at 0 and at 1 (only the expo curves miss the ends).
TEST(EaseEnds, EveryCurveAtZeroAndOne) {
    struct Case {
        Named curve;
        double at0, at1;
    };
    // The expo rows pin ends that are not exactly 0 or 1: expoInOut's 0.00048828125 at 0 is half
    // of expoIn's 0.0009765625, and its 0.99951171875 at 1 is 1 minus that half.
    const Case cases[] = {
        {CURVE(quadIn), 0, 1},    {CURVE(quadOut), 0, 1},    {CURVE(quadInOut), 0, 1},
        {CURVE(cubeIn), 0, 1},    {CURVE(cubeOut), 0, 1},    {CURVE(cubeInOut), 0, 1},
        {CURVE(quartIn), 0, 1},   {CURVE(quartOut), 0, 1},   {CURVE(quartInOut), 0, 1},
        {CURVE(quintIn), 0, 1},   {CURVE(quintOut), 0, 1},   {CURVE(quintInOut), 0, 1},
        {CURVE(sineIn), 0, 1},    {CURVE(sineOut), 0, 1},    {CURVE(sineInOut), 0, 1},
        {CURVE(bounceIn), 0, 1},  {CURVE(bounceOut), 0, 1},  {CURVE(bounceInOut), 0, 1},
        {CURVE(circIn), 0, 1},    {CURVE(circOut), 0, 1},    {CURVE(circInOut), 0, 1},
        {CURVE(backIn), 0, 1},    {CURVE(backOut), 0, 1},    {CURVE(backInOut), 0, 1},
        {CURVE(expoIn), 0.0009765625, 1},
        {CURVE(expoOut), 0, 0.9990234375},
        {CURVE(expoInOut), 0.00048828125, 0.99951171875},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve.name);
        EXPECT_NEAR(c.curve.f(0), c.at0, 1e-15);
        EXPECT_NEAR(c.curve.f(1), c.at1, 1e-15);
    }
    // EXPECT_EQ rather than EXPECT_NEAR, so even a one-bit rounding difference at 0 fails.
    EXPECT_EQ(Ease::expoIn(0), 0.0009765625);  // 2^-10 exactly
}

// Values inside the range, worked out by hand, including each in-out curve's pivot and the
// bounce pieces.
TEST(EaseValues, KnownPointsOfEveryCurve) {
    const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0);
    struct Case {
        Named curve;
        double t, expected;
    };
    // Below its pivot each in-out row is half the In curve at twice the input: quadInOut(0.25) =
    // quadIn(0.5) / 2 = 0.125, backInOut(0.1) = backIn(0.2) / 2 = -0.02322528, bounceInOut(0.25) =
    // bounceIn(0.5) / 2 = 0.1171875. Above it they mirror Out: bounceInOut(0.75) = (1 + 0.765625)
    // / 2, and bounceIn(0.5) = 1 - bounceOut(0.5) = 0.234375.
    const Case cases[] = {
        {CURVE(quadIn), 0.5, 0.25},          {CURVE(quadOut), 0.5, 0.75},
        {CURVE(quadInOut), 0.25, 0.125},     {CURVE(quadInOut), 0.5, 0.5},        {CURVE(quadInOut), 0.75, 0.875},
        {CURVE(cubeIn), 0.5, 0.125},         {CURVE(cubeOut), 0.5, 0.875},
        {CURVE(cubeInOut), 0.25, 0.0625},    {CURVE(cubeInOut), 0.5, 0.5},        {CURVE(cubeInOut), 0.75, 0.9375},
        {CURVE(quartIn), 0.5, 0.0625},       {CURVE(quartOut), 0.5, 0.9375},
        {CURVE(quartInOut), 0.25, 0.03125},  {CURVE(quartInOut), 0.5, 0.5},       {CURVE(quartInOut), 0.75, 0.96875},
        {CURVE(quintIn), 0.5, 0.03125},      {CURVE(quintOut), 0.5, 0.96875},
        {CURVE(quintInOut), 0.25, 0.015625}, {CURVE(quintInOut), 0.5, 0.5},       {CURVE(quintInOut), 0.75, 0.984375},
        {CURVE(sineIn), 0.5, 1 - r2 / 2},    {CURVE(sineOut), 0.5, r2 / 2},
        {CURVE(sineInOut), 0.25, 0.5 - r2 / 4}, {CURVE(sineInOut), 0.5, 0.5},
        {CURVE(circIn), 0.5, 1 - r3 / 2},    {CURVE(circOut), 0.5, r3 / 2},
        {CURVE(circInOut), 0.25, (1 - r3 / 2) / 2}, {CURVE(circInOut), 0.5, 0.5}, {CURVE(circInOut), 0.75, (1 + r3 / 2) / 2},
        {CURVE(expoIn), 0.5, 0.03125},       {CURVE(expoOut), 0.5, 0.96875},
        {CURVE(expoInOut), 0.25, 0.015625},  {CURVE(expoInOut), 0.5, 0.5},        {CURVE(expoInOut), 0.75, 0.984375},
        // Back curves leave [0, 1] by their shape.
        {CURVE(backIn), 0.2, -0.04645056},   {CURVE(backOut), 0.8, 1.04645056},
        {CURVE(backInOut), 0.1, -0.02322528}, {CURVE(backInOut), 0.5, 0.5},       {CURVE(backInOut), 0.9, 1.02322528},
        // One point on each bounce piece, and the first breakpoint.
        {CURVE(bounceOut), 0.2, 0.3025},     {CURVE(bounceOut), Ease::B1, 1},     {CURVE(bounceOut), 0.5, 0.765625},
        {CURVE(bounceOut), 0.8, 0.94},       {CURVE(bounceOut), 0.95, 0.98453125},
        {CURVE(bounceIn), 0.5, 0.234375},
        {CURVE(bounceInOut), 0.25, 0.1171875}, {CURVE(bounceInOut), 0.5, 0.5},    {CURVE(bounceInOut), 0.75, 0.8828125},
    };
    for (const Case& c : cases) {
        // std::to_string prints six decimals, so Ease::B1 appears rounded in the trace while the
        // call itself uses the exact double.
        SCOPED_TRACE(std::string(c.curve.name) + "(" + std::to_string(c.t) + ")");
        EXPECT_NEAR(c.curve.f(c.t), c.expected, 1e-12);
    }
    // Just below the first breakpoint the first piece also gives nearly 1.
    EXPECT_NEAR(Ease::bounceOut(std::nextafter(Ease::B1, 0.0)), 1, 1e-12);
}

// Each row expects NaN, not a clamped value, and each circ curve is probed on both sides of the
// unit range.
TEST(EaseValues, SquareRootCurvesGiveNaNOutsideTheirDomain) {
    struct Case {
        Named curve;
        double t;
    };
    const Case cases[] = {{CURVE(circIn), 1.5}, {CURVE(circIn), -1.5}, {CURVE(circOut), -0.5},
                          {CURVE(circOut), 2.5}, {CURVE(circInOut), -0.6}, {CURVE(circInOut), 1.6}};
    // A streamed message takes the place of SCOPED_TRACE, so a failing row names both the curve
    // and its input.
    for (const Case& c : cases) EXPECT_TRUE(std::isnan(c.curve.f(c.t))) << c.curve.name << "(" << c.t << ")";
}

// Every comparison except the EL one is exact, so any change in how a constant is computed fails,
// not only a change in its rough size; PI2 is compared against the product formed here.
TEST(EaseConstants, BreakpointsAndCircleConstants) {
    EXPECT_EQ(Ease::B1, 0.36363636363636365);
    EXPECT_EQ(Ease::B2, 0.7272727272727273);
    EXPECT_EQ(Ease::B3, 0.5454545454545454);
    EXPECT_EQ(Ease::B4, 0.9090909090909091);
    EXPECT_EQ(Ease::B5, 0.8181818181818182);
    EXPECT_EQ(Ease::B6, 0.9545454545454546);
    EXPECT_EQ(Ease::get_PI(), 3.141592653589793);
    EXPECT_EQ(Ease::get_PI2(), 3.141592653589793 * 0.5);
    EXPECT_NEAR(Ease::get_EL(), 13.9626, 1e-4);
    EXPECT_EQ(Ease::kClassName, "com.vantrel.utils.Ease");
}

}  // namespace
