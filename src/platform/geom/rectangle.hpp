#pragma once
#include <algorithm>

namespace platform {

class Rectangle {
public:
    double x = 0, y = 0, width = 0, height = 0;
    constexpr Rectangle() = default;
    constexpr Rectangle(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    Rectangle clone() const { return *this; }
    void setTo(double x_, double y_, double w, double h) { x = x_; y = y_; width = w; height = h; }
    /// Half-open: the left and top edges are inside, the right and bottom edges outside.
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    /// Strict, non-empty overlap.
    bool intersects(const Rectangle& r) const {
        if (isEmpty() || r.isEmpty()) return false;
        return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
    }
    /// The overlap, or an empty rectangle at (0, 0) when there is none.
    Rectangle intersection(const Rectangle& r) const {
        if (!intersects(r)) return Rectangle();
        double l = std::max(x, r.x), t = std::max(y, r.y);
        double rr = std::min(right(), r.right()), b = std::min(bottom(), r.bottom());
        return Rectangle(l, t, rr - l, b - t);
    }
    bool operator==(const Rectangle&) const = default;
};

}  // namespace platform
