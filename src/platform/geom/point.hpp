#pragma once
#include <cmath>

#include "core/object.hpp"

namespace platform {

/// A position; its x and y can be read and written by name (a camera pan is a tween).
class Point : public vantrel::Object {
    VANTREL_OBJECT("platform.geom.Point")
public:
    double x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}
    Point(const Point&) = default;
    Point& operator=(const Point&) = default;

    double length() const { return std::sqrt(x * x + y * y); }
    /// Scales to the given length; a zero vector stays zero.
    void normalize(double thickness) {
        double l = length();
        if (l > 0) {
            x = x / l * thickness;
            y = y / l * thickness;
        }
    }
    void setTo(double x_, double y_) { x = x_; y = y_; }
    Point clone() const { return Point(x, y); }
    bool equals(const Point& o) const { return x == o.x && y == o.y; }
};

}  // namespace platform
