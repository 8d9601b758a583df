#pragma once
#include "core/object.hpp"
#include "platform/geom/point.hpp"

namespace vantrel::math {

/// A 2-D vector: the platform point with the two products the separating-axis tests need.
class Vector : public platform::Point {
    VANTREL_OBJECT("com.vantrel.math.Vector")
public:
    constexpr Vector(double x_ = 0, double y_ = 0) : platform::Point(x_, y_) {}

    /// The vector turned by a right angle: (y, -x).
    Vector cross() const { return Vector(y, -x); }
    double dot(const platform::Point& v) const { return x * v.x + y * v.y; }
};

}  // namespace vantrel::math
