/*
 * Checks the math vector and projection interval types. For a vector, cross gives the right-angle
 * turn (y, −x), alongside dot, length and the class name. For a projection, overlap includes
 * touching and is symmetric, and the checks cover getOverlap's values and the text form.
 */
#include <gtest/gtest.h>

#include "engine/math/projection.hpp"
#include "engine/math/vector.hpp"

namespace {

using vantrel::math::Projection;
using vantrel::math::Vector;

// Fills min and max on a default projection, since only default construction is used here.
Projection interval(double min, double max) {
    Projection p;
    p.min = min;
    p.max = max;
    return p;
}

TEST(VectorMath, CrossTurnsByARightAngleDotMultiplies) {
    const Vector v(3, 4);
    // Here (3, 4) turns to (4, −3); the dot with (−2, 0.5) is −6 + 2 = −4.
    const Vector c = v.cross();
    EXPECT_EQ(c.x, 4);
    EXPECT_EQ(c.y, -3);
    EXPECT_EQ(v.dot(c), 0);
    EXPECT_EQ(v.dot(Vector(-2, 0.5)), -4);
    EXPECT_EQ(v.length(), 5) << "a platform point underneath";
    EXPECT_EQ(v.className(), "com.vantrel.math.Vector");
}

TEST(ProjectionMath, OverlapCountsTouchingAndReadsAsText) {
    struct Case {
        double aMin, aMax, bMin, bMax;
        bool overlaps;
        double overlap;
    };
    // The expected overlaps fit this rule: max − other.min when max exceeds other.max, else
    // other.max − min. This gives a nonzero value even for apart intervals.
    const Case cases[] = {
        {0, 1, 1, 2, true, 2},        // touching
        {0, 1, 1.1, 2, false, 2},     // apart
        {2, 3, 0, 1.9, false, 3},     // apart on the other side
        {0, 10, 3, 4, true, 7},       // containing: max - other.min
        {3, 4, 0, 10, true, 7},       // contained: other.max - min
        {0, 5, 3, 10, true, 10},      // other.max - min
        {3, 10, 0, 5, true, 10},      // max - other.min
    };
    for (const Case& c : cases) {
        const Projection a = interval(c.aMin, c.aMax), b = interval(c.bMin, c.bMax);
        EXPECT_EQ(a.overlaps(b), c.overlaps) << a.toString() << " " << b.toString();
        EXPECT_EQ(b.overlaps(a), c.overlaps) << a.toString() << " " << b.toString();
        EXPECT_EQ(a.getOverlap(b), c.overlap) << a.toString() << " " << b.toString();
    }
    // The text form is "[ min, max ]", with whole numbers written without decimals.
    EXPECT_EQ(interval(1, 2.5).toString(), "[ 1, 2.5 ]");
    EXPECT_EQ(interval(-3, 0).toString(), "[ -3, 0 ]");
    EXPECT_EQ(Projection().toString(), "[ 0, 0 ]");
}

}  // namespace
