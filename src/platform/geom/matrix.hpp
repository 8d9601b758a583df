#pragma once
#include <cmath>

#include "platform/geom/point.hpp"

namespace platform {

/// Affine map (x, y) -> (a·x + c·y + tx, b·x + d·y + ty).
class Matrix {
public:
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    constexpr Matrix() = default;
    constexpr Matrix(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    void identity() { *this = Matrix(); }
    void setTo(double a_, double b_, double c_, double d_, double tx_, double ty_) {
        a = a_; b = b_; c = c_; d = d_; tx = tx_; ty = ty_;
    }
    /// Post-multiplies a rotation by theta radians (clockwise on a y-down screen).
    void rotate(double theta) {
        double cs = std::cos(theta), sn = std::sin(theta);
        double a1 = a * cs - b * sn, b1 = a * sn + b * cs;
        double c1 = c * cs - d * sn, d1 = c * sn + d * cs;
        double tx1 = tx * cs - ty * sn, ty1 = tx * sn + ty * cs;
        a = a1; b = b1; c = c1; d = d1; tx = tx1; ty = ty1;
    }
    /// Post-multiplies a scale.
    void scale(double sx, double sy) {
        a *= sx; c *= sx; tx *= sx;
        b *= sy; d *= sy; ty *= sy;
    }
    void translate(double dx, double dy) { tx += dx; ty += dy; }
    /// This followed by m.
    void concat(const Matrix& m) {
        Matrix r(a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d,
                 tx * m.a + ty * m.c + m.tx, tx * m.b + ty * m.d + m.ty);
        *this = r;
    }
    /// Inverts in place; a singular matrix becomes a matrix that maps everything to NaN-free zero.
    void invert() {
        double det = a * d - b * c;
        if (det == 0 || !std::isfinite(det)) {
            *this = Matrix(0, 0, 0, 0, -tx, -ty);
            return;
        }
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        double itx = -(ia * tx + ic * ty), ity = -(ib * tx + id * ty);
        *this = Matrix(ia, ib, ic, id, itx, ity);
    }
    Point transformPoint(const Point& p) const { return Point(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty); }
    Matrix clone() const { return *this; }
    bool operator==(const Matrix&) const = default;
};

}  // namespace platform
