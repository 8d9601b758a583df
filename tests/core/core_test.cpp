/*
 * Covers the core helpers: total double-to-int32 conversion, number formatting, reflection by name
 * through member tables and class names, thrown failures with a stack, and trace formatting with a
 * replaceable handler.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "core/int_conv.hpp"
#include "core/object.hpp"
#include "core/reflect.hpp"
#include "core/text_form.hpp"
#include "core/trace.hpp"

namespace {

using namespace vantrel;

TEST(CoreToInt32, IsTotal) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and both infinities give 0, values out of range saturate at the int32 limits, and
    // fractions truncate toward zero, so 1.9 gives 1, -1.9 gives -1 and 2147483647.5 gives
    // 2147483647.
    struct Case { double in; std::int32_t out; } cases[] = {
        {0.0, 0}, {1.9, 1}, {-1.9, -1}, {std::nan(""), 0}, {inf, 0}, {-inf, 0},
        {3e9, 2147483647}, {-3e9, -2147483647 - 1}, {2147483647.5, 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(toInt32(c.in), c.out) << c.in;
}

TEST(CoreTextForm, IntegralWithoutDecimalsOthersShortest) {
    EXPECT_EQ(toText(3), "3");
    // Negative zero prints without its sign.
    EXPECT_EQ(toText(-0.0), "0");
    EXPECT_EQ(toText(0.1), "0.1");
    // toText gives the shortest text that round-trips, here 16 digits, while toTextG10 stops at 10
    // significant digits.
    EXPECT_EQ(toText(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(toTextG10(1.0 / 3), "0.3333333333");
}

// Thing has two plain fields and an alpha property whose setter clamps to the range 0 to 1 and
// returns the stored value.
struct Thing : Object {
    VANTREL_OBJECT("com.test.Thing")
    double x = 1;
    int count = 0;
    double _alpha = 1;
    double get_alpha() const { return _alpha; }
    double set_alpha(double v) {
        _alpha = v < 0 ? 0 : (v > 1 ? 1 : v);
        return _alpha;
    }
};
// SubThing registers no members of its own, so reflection on a SubThing finds these through Thing.
constexpr Member thingMembers[] = {
    reflect::field<&Thing::x>("x"),
    reflect::field<&Thing::count>("count"),
    reflect::prop<&Thing::get_alpha, &Thing::set_alpha>("alpha"),
};
VANTREL_DEFINE_CLASS_MEMBERS(Thing, Object, thingMembers)

struct SubThing : Thing {
    VANTREL_OBJECT("com.test.SubThing")
};
VANTREL_DEFINE_CLASS(SubThing, Thing)

TEST(CoreReflect, NamesComeFromTheMostDerivedClass) {
    SubThing s;
    const Thing& asBase = s;
    // The name comes from the dynamic class even through a base reference, and toString gives the
    // same text.
    EXPECT_EQ(asBase.className(), "com.test.SubThing");
    EXPECT_EQ(asBase.toString(), "com.test.SubThing");
    EXPECT_EQ(Thing().className(), "com.test.Thing");
}

TEST(CoreReflect, WritesByNameRunSettersAndReadsFindBaseMembers) {
    SubThing s;
    EXPECT_TRUE(reflect::set(s, "alpha", 3.0));
    // set reports true even though the setter stored 1 instead of 3.
    EXPECT_EQ(s._alpha, 1);  // the setter clamped
    EXPECT_TRUE(reflect::set(s, "count", 4.7));
    // 4.7 written to an int field truncates to 4.
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(reflect::toNumber(reflect::get(s, "x")), 1);
    EXPECT_FALSE(reflect::getStored(s, "alpha"));  // a property, not a field
    EXPECT_FALSE(reflect::set(s, "missing", 1.0));
    // A missing name reads as a value whose number is 0.
    EXPECT_EQ(reflect::toNumber(reflect::get(s, "missing")), 0);
    // A non-numeric string converts to NaN.
    EXPECT_TRUE(std::isnan(reflect::toNumber(Value(std::string("a")))));
}

TEST(CoreReflect, IntegerWritesByNameTakeTheTotalIntegerPart) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { Value in; int out; } cases[] = {
        {3e9, 2147483647}, {-3e9, -2147483647 - 1}, {std::nan(""), 0}, {inf, 0}, {-inf, 0},
        {-2.9, -2}, {2.9, 2}, {std::int32_t{7}, 7}, {true, 1}, {std::string("x"), 0},
    };
    for (const auto& c : cases) {
        // A fresh Thing for each case, so count starts at 0.
        Thing t;
        ASSERT_TRUE(reflect::set(t, "count", c.in));
        EXPECT_EQ(t.count, c.out) << reflect::toNumber(c.in);
    }
}

TEST(CoreFailure, KeepsTheTextAndAStack) {
    try {
        fail("Cannot add a Tween object more than once.");
        // Reached only if fail returned instead of throwing.
        FAIL();
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Cannot add a Tween object more than once.");
        EXPECT_FALSE(f.stack().empty());
    }
}

TEST(CoreTrace, DefaultLineAndReplaceableHandler) {
    PosInfos pos{"Grid", 399, "com.vantrel.masks.Grid", "collide"};
    // The default line is "file:line: message", followed by each argument after a comma.
    EXPECT_EQ(formatTrace("msg", {"a", "2"}, pos), "Grid:399: msg,a,2");
    std::string seen;
    auto old = setTraceHandler([&](const std::string& m, const std::vector<std::string>&, const PosInfos& p) {
        seen = p.className + "(" + std::to_string(p.lineNumber) + "): " + m;
    });
    trace("hello", pos);
    // The previous handler is restored before asserting, so a failed expectation cannot leave this
    // handler installed.
    setTraceHandler(std::move(old));
    EXPECT_EQ(seen, "com.vantrel.masks.Grid(399): hello");
}

}  // namespace
