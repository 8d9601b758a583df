#pragma once
#include <string>

#include "core/object.hpp"

namespace vantrel::math {

/// An interval on an axis: where a shape's points fall when projected onto it.
class Projection : public Object {
    VANTREL_OBJECT("com.vantrel.math.Projection")
public:
    double min = 0, max = 0;

    /// Intervals that only touch overlap too.
    bool overlaps(const Projection& other) const { return !(other.max < min || other.min > max); }
    /// How far the intervals reach into each other, measured from the end that sticks out.
    double getOverlap(const Projection& other) const { return max > other.max ? max - other.min : other.max - min; }
    void shift(double by) {
        min += by;
        max += by;
    }
    /// "[ min, max ]".
    std::string toString() const override;
};

}  // namespace vantrel::math
