#pragma once
#include <cmath>

namespace platform {

class Point {
public:
    double x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}
    virtual ~Point() = default;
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
