#include "platform/internal/render_context.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>

#include <pixman.h>

#include "core/int_conv.hpp"
#include "platform/display/display_object_container.hpp"
#include "platform/display/tilesheet.hpp"
#include "platform/internal/pixel_rows.hpp"
#include "platform/internal/shape_cache.hpp"

namespace platform {

using vantrel::floorInt32;
using vantrel::toInt32;

std::uint32_t transformPixel(std::uint32_t premul, const ColorTransform& ct) {
    return premultiply(transformStraight(unpremultiply(premul), ct));
}

std::uint32_t transformStraight(std::uint32_t s, const ColorTransform& ct) {
    auto ch = [](std::uint32_t c, double mul, double off) {
        double v = std::clamp(c * mul + off, 0.0, 255.0);
        return static_cast<std::uint32_t>(toInt32(v));
    };
    std::uint32_t a = ch(s >> 24, ct.alphaMultiplier, ct.alphaOffset);
    std::uint32_t r = ch((s >> 16) & 0xFF, ct.redMultiplier, ct.redOffset);
    std::uint32_t g = ch((s >> 8) & 0xFF, ct.greenMultiplier, ct.greenOffset);
    std::uint32_t b = ch(s & 0xFF, ct.blueMultiplier, ct.blueOffset);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

bool alphaOnly(const ColorTransform& ct) {
    return ct.redMultiplier == 1 && ct.greenMultiplier == 1 && ct.blueMultiplier == 1 && !ct.hasOffsets() &&
           ct.alphaMultiplier >= 0 && ct.alphaMultiplier <= 1;
}

cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
        case BlendMode::ADD: return CAIRO_OPERATOR_ADD;
        case BlendMode::MULTIPLY: return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::SCREEN: return CAIRO_OPERATOR_SCREEN;
        case BlendMode::LIGHTEN: return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::DARKEN: return CAIRO_OPERATOR_DARKEN;
        case BlendMode::DIFFERENCE: return CAIRO_OPERATOR_DIFFERENCE;
        case BlendMode::OVERLAY: return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::HARDLIGHT: return CAIRO_OPERATOR_HARD_LIGHT;
        case BlendMode::ERASE: return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::ALPHA: return CAIRO_OPERATOR_DEST_IN;
        default: return CAIRO_OPERATOR_OVER;
    }
}

bool transformedBox(const Matrix& m, const Rectangle& rect, double& left, double& top, double& right,
                    double& bottom) {
    const Point corners[4] = {m.transformPoint(Point(rect.x, rect.y)), m.transformPoint(Point(rect.right(), rect.y)),
                              m.transformPoint(Point(rect.x, rect.bottom())),
                              m.transformPoint(Point(rect.right(), rect.bottom()))};
    double l = corners[0].x, t = corners[0].y, r = l, b = t;
    for (const Point& c : corners) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
        l = std::min(l, c.x);
        t = std::min(t, c.y);
        r = std::max(r, c.x);
        b = std::max(b, c.y);
    }
    left = l, top = t, right = r, bottom = b;
    return true;
}

bool usableMatrix(const Matrix& m) {
    if (!std::isfinite(m.a) || !std::isfinite(m.b) || !std::isfinite(m.c) || !std::isfinite(m.d) ||
        !std::isfinite(m.tx) || !std::isfinite(m.ty))
        return false;
    // cairo refuses singular matrices (and the error would stick to the context).
    double det = m.a * m.d - m.b * m.c;
    return std::isfinite(det) && std::fabs(det) >= 1e-14;
}

namespace {

bool isPlain(BlendMode m) { return m == BlendMode::NORMAL || m == BlendMode::LAYER; }
bool isByHand(BlendMode m) { return m == BlendMode::INVERT || m == BlendMode::SUBTRACT; }
/// Operators that reach outside the drawn shape, so they are only used through a layer
/// clipped to the object's box.
bool isUnbounded(BlendMode m) { return m == BlendMode::ALPHA; }
bool lowersAlpha(cairo_operator_t op) { return op == CAIRO_OPERATOR_DEST_OUT || op == CAIRO_OPERATOR_DEST_IN; }

/// Mask lists outlive their contexts, so a frame's render allocates none; a context drawn
/// inside another takes a list of its own. Main thread only, like all drawing.
std::vector<std::vector<const DisplayObject*>>& spareMaskLists() {
    static std::vector<std::vector<const DisplayObject*>> spares;
    return spares;
}

std::vector<const DisplayObject*> takeMaskList() {
    auto& spares = spareMaskLists();
    if (spares.empty()) return {};
    std::vector<const DisplayObject*> list = std::move(spares.back());
    spares.pop_back();
    return list;
}

void giveBackMaskList(std::vector<const DisplayObject*>&& list) {
    list.clear();
    spareMaskLists().push_back(std::move(list));
}

std::uint32_t* surfaceRow(cairo_surface_t* s, int y) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

/// The pixman operator doing what the cairo operator does.
pixman_op_t pixmanOp(cairo_operator_t op) {
    switch (op) {
        case CAIRO_OPERATOR_ADD: return PIXMAN_OP_ADD;
        case CAIRO_OPERATOR_MULTIPLY: return PIXMAN_OP_MULTIPLY;
        case CAIRO_OPERATOR_SCREEN: return PIXMAN_OP_SCREEN;
        case CAIRO_OPERATOR_LIGHTEN: return PIXMAN_OP_LIGHTEN;
        case CAIRO_OPERATOR_DARKEN: return PIXMAN_OP_DARKEN;
        case CAIRO_OPERATOR_DIFFERENCE: return PIXMAN_OP_DIFFERENCE;
        case CAIRO_OPERATOR_OVERLAY: return PIXMAN_OP_OVERLAY;
        case CAIRO_OPERATOR_HARD_LIGHT: return PIXMAN_OP_HARD_LIGHT;
        case CAIRO_OPERATOR_DEST_OUT: return PIXMAN_OP_OUT_REVERSE;
        case CAIRO_OPERATOR_DEST_IN: return PIXMAN_OP_IN_REVERSE;
        default: return PIXMAN_OP_OVER;
    }
}

/// An 8-bit factor for a fraction, clamped to 0 .. 1.
std::uint16_t unitByte(double v) { return static_cast<std::uint16_t>(toInt32(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); }

bool referenceTilesByDefault = false;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

/// Whether a 16.16 sample position (or step) is one pixman's 32-bit stepping keeps exact.
constexpr std::int64_t kSampleRange = std::int64_t{1} << 30;

/// pixman's transform of a pixel centre, rounded to 16.16 as it rounds.
std::pair<std::int64_t, std::int64_t> sampleAt(const pixman_transform_t& t, std::int64_t x, std::int64_t y) {
    const auto& m = t.matrix;
    const std::int64_t X = x * pixman_fixed_1 + pixman_fixed_1 / 2, Y = y * pixman_fixed_1 + pixman_fixed_1 / 2;
    return {(m[0][0] * X + m[0][1] * Y + std::int64_t{m[0][2]} * pixman_fixed_1 + 0x8000) >> 16,
            (m[1][0] * X + m[1][1] * Y + std::int64_t{m[1][2]} * pixman_fixed_1 + 0x8000) >> 16};
}

/// Tells one draw from the next, for caches that keep what a draw used.
std::uint64_t draws = 0;

/// cairo's 24.8 and pixman's 16.16 fixed point: the nearest, halves to even.
std::int64_t toFixed8(double v) { return static_cast<std::int64_t>(std::nearbyint(v * 256)); }
pixman_fixed_t toFixed16(double v) { return static_cast<pixman_fixed_t>(std::nearbyint(v * pixman_fixed_1)); }

/// A bitmap painted through a turned matrix with smoothing off, as cairo paints it when
/// clipped to the bitmap's rectangle with antialiasing off: the rectangle's corners in
/// 24.8 fixed point, each row covered between its two edges as they cross the row's
/// centre, the pattern sampled through the 16.16 transform that cairo hands pixman.
struct TurnedBitmap {
    std::int64_t px[4], py[4];  // the corners, 24.8
    int x0, y0, x1, y1;         // the pixels that may be written: empty when none
    bool box;                   // upright: every pixel of [x0, x1) × [y0, y1)
    pixman_transform_t inverse; // (device pixel + offset) → bitmap
    int ox, oy;
};

/// A point in cairo's 24.8 fixed point.
struct FixedPoint {
    std::int64_t x, y;
};

/// x on the line p1 p2 at y, and y at x, as cairo computes them (the product divided,
/// truncated toward zero).
std::int64_t xForY(const FixedPoint& p1, const FixedPoint& p2, std::int64_t y) {
    if (y == p1.y) return p1.x;
    if (y == p2.y) return p2.x;
    return p1.y == p2.y ? p1.x : p1.x + (y - p1.y) * (p2.x - p1.x) / (p2.y - p1.y);
}
std::int64_t yForX(const FixedPoint& p1, const FixedPoint& p2, std::int64_t x) {
    if (x == p1.x) return p1.y;
    if (x == p2.x) return p2.y;
    return p1.x == p2.x ? p1.y : p1.y + (x - p1.x) * (p2.y - p1.y) / (p2.x - p1.x);
}

/// The extents of the rectangle's outline once cairo has cut it to a box: cairo takes
/// the centre of its samples from them, so a bitmap crossing an edge of the target or
/// of the clip is sampled about the middle of what is left, measured as cairo measures
/// it (edge by edge, each part's x at its own top and bottom, rounded as cairo rounds).
class ClippedExtents {
public:
    ClippedExtents(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) : _lim{{l, t}, {r, b}} {}

    void addEdge(FixedPoint p1, FixedPoint p2) {
        if (p1.y == p2.y) return;
        if (p1.y > p2.y) std::swap(p1, p2);
        if (p2.y <= _lim[0].y || p1.y >= _lim[1].y) return;
        const FixedPoint& tl = _lim[0];
        const FixedPoint& br = _lim[1];
        const FixedPoint bl{tl.x, br.y}, tr{br.x, tl.y};
        std::int64_t top = std::max(p1.y, tl.y), bot = std::min(p2.y, br.y);
        const std::int64_t left = std::min(p1.x, p2.x), right = std::max(p1.x, p2.x);
        if (tl.x <= left && right <= br.x) return add(p1, p2, top, bot);
        if (right <= tl.x) return add(tl, bl, top, bot);
        if (br.x <= left) return add(tr, br, top, bot);
        // The part beyond each side becomes that side; the rest keeps the line.
        if ((p1.x <= p2.x) == (p1.y <= p2.y)) {
            std::int64_t ly = top, ry = bot;
            if (left < tl.x) {
                ly = yForX(p1, p2, tl.x);
                if (xForY(p1, p2, ly) < tl.x) ++ly;
            }
            ly = std::min(ly, bot);
            if (top < ly) add(tl, bl, top, ly), top = ly;
            if (right > br.x) {
                ry = yForX(p1, p2, br.x);
                if (xForY(p1, p2, ry) > br.x) --ry;
            }
            ry = std::max(ry, top);
            if (bot > ry) add(tr, br, ry, bot), bot = ry;
        } else {
            std::int64_t ry = top, ly = bot;
            if (right > br.x) {
                ry = yForX(p1, p2, br.x);
                if (xForY(p1, p2, ry) > br.x) ++ry;
            }
            ry = std::min(ry, bot);
            if (top < ry) add(tr, br, top, ry), top = ry;
            if (left < tl.x) {
                ly = yForX(p1, p2, tl.x);
                if (xForY(p1, p2, ly) < tl.x) --ly;
            }
            ly = std::max(ly, top);
            if (bot > ly) add(tl, bl, ly, bot), bot = ly;
        }
        if (top != bot) add(p1, p2, top, bot);
    }

    /// The pixels the extents touch; left as they are when nothing is left.
    void pixels(int& x0, int& y0, int& x1, int& y1) const {
        if (_ext[0].x > _ext[1].x || _ext[0].y >= _ext[1].y) return;
        x0 = static_cast<int>(floorDiv(_ext[0].x, 256)), y0 = static_cast<int>(floorDiv(_ext[0].y, 256));
        x1 = static_cast<int>(-floorDiv(-_ext[1].x, 256)), y1 = static_cast<int>(-floorDiv(-_ext[1].y, 256));
    }

private:
    void add(const FixedPoint& p1, const FixedPoint& p2, std::int64_t top, std::int64_t bot) {
        _ext[0].y = std::min(_ext[0].y, top), _ext[1].y = std::max(_ext[1].y, bot);
        // Each end widens the extents only when it lies outside them (as cairo checks).
        if (p1.x < _ext[0].x || p1.x > _ext[1].x) widen(top == p1.y ? p1.x : xForY(p1, p2, top));
        if (p2.x < _ext[0].x || p2.x > _ext[1].x) widen(bot == p2.y ? p2.x : xForY(p1, p2, bot));
    }
    void widen(std::int64_t x) { _ext[0].x = std::min(_ext[0].x, x), _ext[1].x = std::max(_ext[1].x, x); }

    FixedPoint _lim[2];
    FixedPoint _ext[2] = {{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
                          {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()}};
};

/// False where cairo's result is not known to be reproduced: a corner out of range, an
/// edge nearly upright but not quite (cairo rounds those on other paths), or samples
/// beyond pixman's 32-bit stepping. Only [cx0, cx1) × [cy0, cy1) is written.
bool planTurnedBitmap(const cairo_matrix_t& m, int w, int h, int cx0, int cy0, int cx1, int cy1, TurnedBitmap& out) {
    constexpr double kReach = 1 << 20;
    // cairo_rectangle: the first corner placed, the others reached by rounded steps.
    double x = 0, y = 0;
    cairo_matrix_transform_point(&m, &x, &y);
    if (!(std::fabs(x) < kReach && std::fabs(y) < kReach)) return false;
    out.px[0] = toFixed8(x), out.py[0] = toFixed8(y);
    const double steps[3][2] = {{double(w), 0}, {0, double(h)}, {-double(w), 0}};
    for (int i = 0; i < 3; ++i) {
        double dx = steps[i][0], dy = steps[i][1];
        cairo_matrix_transform_distance(&m, &dx, &dy);
        if (!(std::fabs(dx) < kReach && std::fabs(dy) < kReach)) return false;
        out.px[i + 1] = out.px[i] + toFixed8(dx), out.py[i + 1] = out.py[i] + toFixed8(dy);
    }
    std::int64_t l = out.px[0], t = out.py[0], r = l, b = t;
    for (int i = 0; i < 4; ++i)
        l = std::min(l, out.px[i]), t = std::min(t, out.py[i]), r = std::max(r, out.px[i]), b = std::max(b, out.py[i]);
    // An upright outline is a box to cairo: its sides rounded to whole pixels (halves
    // down), every pixel inside covered.
    const bool across = out.py[0] == out.py[1] && out.px[1] == out.px[2] && out.py[2] == out.py[3] && out.px[3] == out.px[0];
    const bool down = out.px[0] == out.px[1] && out.py[1] == out.py[2] && out.px[2] == out.px[3] && out.py[3] == out.py[0];
    out.box = across || down;
    if (out.box) {
        out.x0 = std::max(cx0, static_cast<int>(floorDiv(l + 127, 256)));
        out.y0 = std::max(cy0, static_cast<int>(floorDiv(t + 127, 256)));
        out.x1 = std::min(cx1, static_cast<int>(floorDiv(r + 127, 256)));
        out.y1 = std::min(cy1, static_cast<int>(floorDiv(b + 127, 256)));
    } else {
        for (int i = 0; i < 4; ++i) {
            const std::int64_t dx = std::llabs(out.px[(i + 1) % 4] - out.px[i]);
            const std::int64_t dy = std::llabs(out.py[(i + 1) % 4] - out.py[i]);
            if (dx == 0 || dy == 0 || dx > 64 * dy || dy > 64 * dx) return false;
        }
        out.x0 = static_cast<int>(floorDiv(l, 256)), out.y0 = static_cast<int>(floorDiv(t, 256));
        out.x1 = static_cast<int>(-floorDiv(-r, 256)), out.y1 = static_cast<int>(-floorDiv(-b, 256));
        if (out.x0 < cx0 || out.y0 < cy0 || out.x1 > cx1 || out.y1 > cy1) {
            // cairo cuts the outline to the box it may write and works from what is left.
            const int lx0 = std::max(out.x0, cx0), ly0 = std::max(out.y0, cy0);
            const int lx1 = std::min(out.x1, cx1), ly1 = std::min(out.y1, cy1);
            int ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
            if (lx1 > lx0 && ly1 > ly0) {
                ClippedExtents cut(std::int64_t{lx0} * 256, std::int64_t{ly0} * 256, std::int64_t{lx1} * 256,
                                   std::int64_t{ly1} * 256);
                for (int i = 0; i < 4; ++i)
                    cut.addEdge({out.px[i], out.py[i]}, {out.px[(i + 1) % 4], out.py[(i + 1) % 4]});
                cut.pixels(ex0, ey0, ex1, ey1);
            }
            out.x0 = std::max(ex0, lx0), out.y0 = std::max(ey0, ly0);
            out.x1 = std::min(ex1, lx1), out.y1 = std::min(ey1, ly1);
        }
    }
    if (out.x1 <= out.x0 || out.y1 <= out.y0) {
        out.x1 = out.x0;  // nothing to draw
        return true;
    }

    // The pattern's matrix with a whole-pixel offset taken out to spare pixman's range,
    // chosen as cairo chooses it.
    cairo_matrix_t p = m;
    if (cairo_matrix_invert(&p) != CAIRO_STATUS_SUCCESS) return false;
    double tx = p.x0, ty = p.y0, norm = std::max(std::fabs(tx), std::fabs(ty));
    for (int i = -1; i < 2; i += 2)
        for (int j = -1; j < 2; j += 2) {
            double den = (p.xx + i) * (p.yy + j) - p.xy * p.yx;
            if (std::fabs(den) < std::numeric_limits<double>::epsilon()) continue;
            den = 1 / den;
            const double sx = (p.y0 * p.xy - p.x0 * (p.yy + j)) * den, sy = (p.x0 * p.yx - p.y0 * (p.xx + i)) * den;
            if (norm > std::max(std::fabs(sx), std::fabs(sy))) norm = std::max(std::fabs(sx), std::fabs(sy)), tx = sx, ty = sy;
        }
    tx = std::floor(tx), ty = std::floor(ty);
    if (!(std::fabs(tx) < kReach && std::fabs(ty) < kReach)) return false;
    out.ox = static_cast<int>(-tx), out.oy = static_cast<int>(-ty);
    cairo_matrix_translate(&p, tx, ty);
    for (double v : {p.xx, p.xy, p.x0, p.yx, p.yy, p.y0})
        if (!(std::fabs(v) < 32767)) return false;
    auto& f = out.inverse.matrix;
    f[0][0] = toFixed16(p.xx), f[0][1] = toFixed16(p.xy), f[0][2] = toFixed16(p.x0);
    f[1][0] = toFixed16(p.yx), f[1][1] = toFixed16(p.yy), f[1][2] = toFixed16(p.y0);
    f[2][0] = f[2][1] = 0, f[2][2] = pixman_fixed_1;
    // Rounding the matrix moves samples far from the origin: the translation is nudged
    // until the centre of the box maps where the exact matrix maps it, unless (as cairo
    // judges) the determinant is ±1 and the axes square to within one 24.8 step.
    constexpr double kStep = 1.0 / 256;
    const double det = p.xx * p.yy - p.yx * p.xy;
    const bool unitScale = std::fabs(det * det - 1.0) < kStep && ((std::fabs(p.xy) < kStep && std::fabs(p.yx) < kStep) ||
                                                                 (std::fabs(p.xx) < kStep && std::fabs(p.yy) < kStep));
    cairo_matrix_t back = p;
    if (!unitScale && cairo_matrix_invert(&back) == CAIRO_STATUS_SUCCESS) {
        const double xc = out.x0 + (out.x1 - out.x0) / 2., yc = out.y0 + (out.y1 - out.y0) / 2.;
        for (int k = 0; k < 5; ++k) {
            pixman_vector_t v{{toFixed16(xc), toFixed16(yc), pixman_fixed_1}};
            if (!pixman_transform_point_3d(&out.inverse, &v)) break;
            double ex = pixman_fixed_to_double(v.vector[0]), ey = pixman_fixed_to_double(v.vector[1]);
            cairo_matrix_transform_point(&back, &ex, &ey);
            ex -= xc, ey -= yc;
            cairo_matrix_transform_distance(&p, &ex, &ey);
            const pixman_fixed_t dx = toFixed16(ex), dy = toFixed16(ey);
            f[0][2] -= dx, f[1][2] -= dy;
            if (dx == 0 && dy == 0) break;
        }
    }
    for (int row : {out.y0, out.y1})
        for (int col : {out.x0, out.x1}) {
            const auto [sx, sy] = sampleAt(out.inverse, col + out.ox, row + out.oy);
            if (std::max(std::llabs(sx), std::llabs(sy)) > kSampleRange) return false;
        }
    return true;
}

/// floor((a + k·c) / d) for k = 0, 1, 2, … (d > 0), stepped by quotient and remainder.
struct FloorWalk {
    std::int64_t q = 0, r = 0, dq = 0, dr = 0, d = 1;
    FloorWalk() = default;
    FloorWalk(std::int64_t a, std::int64_t c, std::int64_t div) : d(div) {
        q = floorDiv(a, d), r = a - q * d;
        dq = floorDiv(c, d), dr = c - dq * d;
    }
    void next() {
        // Without a branch: the carry is as likely as not.
        r += dr;
        const std::int64_t carry = r >= d;
        q += dq + carry, r -= carry * d;
    }
};

/// One coordinate of pixman's samples walked down the rows of a box: at each row's first
/// pixel v, stepping u along the row and c down a column; the pixels [first, last] along
/// the row whose samples lie in [lo0, hi0], found without dividing per row.
class SampleRange {
public:
    SampleRange(std::int64_t v, std::int64_t u, std::int64_t c, std::int64_t lo0, std::int64_t hi0)
        : _v(v), _u(u), _c(c), _lo0(lo0), _hi0(hi0) {
        // first = ⌈(lo0 − v) / u⌉ and last = ⌊(hi0 − v) / u⌋, or mirrored for u < 0.
        if (u > 0) _first = FloorWalk(v - lo0, c, u), _last = FloorWalk(hi0 - v, -c, u);
        if (u < 0) _first = FloorWalk(hi0 - v, -c, -u), _last = FloorWalk(v - lo0, c, -u);
    }
    std::int64_t value() const { return _v; }
    /// Narrows [lo, hi) to the pixels of this row inside.
    void narrow(std::int64_t& lo, std::int64_t& hi) const {
        if (_u == 0) {
            if (_v < _lo0 || _v > _hi0) hi = lo;
            return;
        }
        lo = std::max(lo, -_first.q), hi = std::min(hi, _last.q + 1);
    }
    void next() {
        _v += _c;
        _first.next(), _last.next();
    }

private:
    std::int64_t _v, _u, _c, _lo0, _hi0;
    FloorWalk _first, _last;
};

/// pixman's samples at the first pixel (x0) of each row from y0 down, through `inverse`
/// offset by (ox, oy), and the run of each row whose samples lie inside a w × h image.
class SampleRows {
public:
    SampleRows(const pixman_transform_t& inverse, int x0, int y0, int ox, int oy, int w, int h)
        : _x(start(inverse, x0 + ox, y0 + oy, 0), inverse.matrix[0][0], inverse.matrix[0][1], 1,
             std::int64_t{w} * pixman_fixed_1),
          _y(start(inverse, x0 + ox, y0 + oy, 1), inverse.matrix[1][0], inverse.matrix[1][1], 1,
             std::int64_t{h} * pixman_fixed_1) {}
    std::int64_t x() const { return _x.value(); }
    std::int64_t y() const { return _y.value(); }
    /// The pixels from x0 whose samples lie inside, within [lo, hi).
    void inside(std::int64_t& lo, std::int64_t& hi) const {
        _x.narrow(lo, hi);
        _y.narrow(lo, hi);
    }
    void next() { _x.next(), _y.next(); }

private:
    static std::int64_t start(const pixman_transform_t& t, int x, int y, int axis) {
        const auto [sx, sy] = sampleAt(t, x, y);
        return axis == 0 ? sx : sy;
    }
    SampleRange _x, _y;
};

/// An edge of the planned rectangle walked down its rows: x where it crosses each row's
/// centre, stepped exactly (quotient and remainder) rather than divided per row.
struct EdgeWalk {
    std::int64_t x = 0, rem = 0, step = 0, stepRem = 0, dy = 1;
    int r0 = 0, r1 = 0;  // the rows it crosses, [r0, r1)

    /// Starting at row `first` at the earliest.
    EdgeWalk(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, std::int64_t half, int first) {
        if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
        const std::int64_t dx = xb - xa;
        if (yb == ya) return;  // level: crosses no row
        dy = yb - ya;
        r0 = std::max(first, static_cast<int>((ya + half) >> 8)), r1 = static_cast<int>((yb + half) >> 8);
        const std::int64_t num = (std::int64_t{r0} * 256 + half - ya) * dx;
        const std::int64_t q = floorDiv(num, dy);
        x = xa + q, rem = num - q * dy;
        step = floorDiv(256 * dx, dy), stepRem = 256 * dx - step * dy;
    }
    void next() {
        rem += stepRem;
        const std::int64_t carry = rem >= dy;
        x += step + carry, rem -= carry * dy;
    }
};

/// Bitmaps up to this size are fetched into the cache whole before they are drawn turned.
constexpr std::int64_t kPrefetchPixels = 64 * 64;

/// Composites the planned bitmap OVER the pixels, each texel multiplied by `factors`.
void drawTurnedBitmap(const TurnedBitmap& t, const std::uint32_t* pixels, int w, int h, std::uint32_t* bits,
                      int rowPixels, std::uint32_t factors) {
    if (t.x1 <= t.x0 || t.y1 <= t.y0) return;
    constexpr std::int64_t kHalf = 127;  // cairo's row centre and pixel rounding, in 1/256
    EdgeWalk edges[4] = {{t.px[0], t.py[0], t.px[1], t.py[1], kHalf, t.y0},
                         {t.px[1], t.py[1], t.px[2], t.py[2], kHalf, t.y0},
                         {t.px[2], t.py[2], t.px[3], t.py[3], kHalf, t.y0},
                         {t.px[3], t.py[3], t.px[0], t.py[0], kHalf, t.y0}};
    // The samples stay inside pixman's 32-bit range (checked at the box's corners).
    const std::int64_t ux64 = t.inverse.matrix[0][0], uy64 = t.inverse.matrix[1][0];
    const auto ux = static_cast<std::uint32_t>(ux64), uy = static_cast<std::uint32_t>(uy64);
    std::uint32_t samples[256];
    // A small bitmap is read all over in a turned order no prefetcher follows: its lines
    // are asked for up front, all at once, rather than one gather at a time.
    if (static_cast<std::int64_t>(w) * h <= kPrefetchPixels)
        for (std::int64_t i = 0, n = static_cast<std::int64_t>(w) * h; i < n; i += 16) __builtin_prefetch(pixels + i);
    SampleRows walk(t.inverse, t.x0, t.y0, t.ox, t.oy, w, h);
    for (int row = t.y0; row < t.y1; ++row, walk.next()) {
        int from = t.x0, to = t.x1;
        if (!t.box) {
            std::int64_t left = std::numeric_limits<std::int64_t>::max(), right = std::numeric_limits<std::int64_t>::min();
            for (EdgeWalk& e : edges)
                if (row >= e.r0 && row < e.r1) {
                    left = std::min(left, e.x), right = std::max(right, e.x);
                    e.next();
                }
            if (right <= left) continue;
            from = std::max(t.x0, static_cast<int>((left + kHalf) >> 8));
            to = std::min(t.x1, static_cast<int>((right + kHalf) >> 8));
        }
        if (to <= from) continue;
        // The run whose samples all fall inside needs no padding.
        std::int64_t lo = from - t.x0, hi = to - t.x0;
        walk.inside(lo, hi);
        if (hi < lo) hi = lo;
        const int inFrom = t.x0 + static_cast<int>(lo), inTo = t.x0 + static_cast<int>(hi);
        auto x = static_cast<std::uint32_t>(walk.x() + (from - t.x0) * ux64);
        auto y = static_cast<std::uint32_t>(walk.y() + (from - t.x0) * uy64);
        std::uint32_t* out = bits + static_cast<std::ptrdiff_t>(row) * rowPixels;
        for (int i = from; i < to;) {
            const int n = std::min({to - i, 256, i < inFrom ? inFrom - i : i < inTo ? inTo - i : to - i});
            if (i >= inFrom && i < inTo) {
                compositeNearest(pixels, w, x, y, ux, uy, out + i, n, factors, false, samples);
            } else {
                // Padded: the nearest texel of the edge.
                for (int k = 0; k < n; ++k)
                    samples[k] = pixels[std::clamp(nearestTexel(y + k * uy), 0, h - 1) * w +
                                        std::clamp(nearestTexel(x + k * ux), 0, w - 1)];
                overTintedRow(samples, out + i, n, factors);
            }
            x += static_cast<std::uint32_t>(n) * ux, y += static_cast<std::uint32_t>(n) * uy;
            i += n;
        }
    }
}

}  // namespace

void setReferenceTilePath(bool on) { referenceTilesByDefault = on; }

bool readTileRecord(const double* r, int flags, TileRecord& out) {
    std::size_t i = 0;
    out.x = r[i++];
    out.y = r[i++];
    const double index = r[i++];
    if (flags & Tilesheet::TRANS_2x2) {
        out.a = r[i++];
        out.b = r[i++];
        out.c = r[i++];
        out.d = r[i++];
    } else {
        out.a = out.d = 1;
        out.b = out.c = 0;
    }
    if (flags & Tilesheet::RGB) {
        out.red = r[i++];
        out.green = r[i++];
        out.blue = r[i++];
    } else {
        out.red = out.green = out.blue = 1;
    }
    out.alpha = flags & Tilesheet::ALPHA ? r[i++] : 1;
    for (std::size_t k = 0; k < i; ++k)
        if (!std::isfinite(r[k])) return false;
    if (!(index >= 0 && index <= 2147483647.0) || index != std::floor(index)) return false;
    out.index = toInt32(index);
    return true;
}

bool tileSource(const TileSheetData& sheet, int index, TileSource& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= sheet.tiles.size()) return false;
    const BitmapData* bmp = sheet.bitmap.get();
    if (!bmp || bmp->disposed()) return false;
    const TileSheetData::Tile& t = sheet.tiles[static_cast<std::size_t>(index)];
    const Rectangle& r = t.rect;
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
        !std::isfinite(t.centre.x) || !std::isfinite(t.centre.y))
        return false;
    // Only the pixels inside the bitmap: a rectangle registered past its edge never reads outside.
    out.x0 = std::clamp(floorInt32(r.x), 0, bmp->width());
    out.y0 = std::clamp(floorInt32(r.y), 0, bmp->height());
    out.x1 = std::clamp(floorInt32(r.x + r.width), 0, bmp->width());
    out.y1 = std::clamp(floorInt32(r.y + r.height), 0, bmp->height());
    if (out.x1 <= out.x0 || out.y1 <= out.y0) return false;
    out.u = out.x0 - r.x - t.centre.x;
    out.v = out.y0 - r.y - t.centre.y;
    return true;
}

RenderContext::RenderContext(BitmapData& target, const Rectangle* clip, bool smoothing)
    : _target(target), _smoothing(smoothing), _referenceTiles(referenceTilesByDefault), _drawId(++draws),
      _masks(takeMaskList()) {
    _base.w = target.width();
    _base.h = target.height();
    _clipBox = Box{0, 0, _base.w, _base.h};
    if (clip) {
        // Clips are whole pixels: the rectangle rounded outward.
        _hasClip = true;
        _clipBox.x0 = std::max(_clipBox.x0, floorInt32(clip->x));
        _clipBox.y0 = std::max(_clipBox.y0, floorInt32(clip->y));
        _clipBox.x1 = std::min(_clipBox.x1, -floorInt32(-(clip->x + clip->width)));
        _clipBox.y1 = std::min(_clipBox.y1, -floorInt32(-(clip->y + clip->height)));
    }
    if (target.disposed()) {
        _clipBox = Box{0, 0, 0, 0};
        return;
    }
    // The target's kept surface and context: its state is saved here and restored at the end.
    BitmapData::Raster& raster = target.raster();
    _base.surface = raster.surface.get();
    _base.cr = raster.cr.get();
    cairo_surface_mark_dirty(_base.surface);  // the pixels may have changed outside cairo
    cairo_save(_base.cr);
    cairo_new_path(_base.cr);
    clipTo(_base);
}

RenderContext::~RenderContext() {
    if (_base.surface && cairo_surface_status(_base.surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(_base.surface);
        if (!_target.transparent() && _alphaLowered) {
            std::uint32_t* p = _target.pixels();
            for (std::size_t i = 0, n = static_cast<std::size_t>(_base.w) * _base.h; i < n; ++i) p[i] = forceOpaque(p[i]);
        }
    }
    if (_base.cr) cairo_restore(_base.cr);
    if (!_target.disposed()) _target.touch();
    giveBackMaskList(std::move(_masks));
}

bool RenderContext::makeSurface(Surface& s, cairo_format_t format, const Box& box) {
    s.x = box.x0;
    s.y = box.y0;
    s.w = box.x1 - box.x0;
    s.h = box.y1 - box.y0;
    s.ownedSurface.reset(cairo_image_surface_create(format, s.w, s.h));
    if (cairo_surface_status(s.ownedSurface.get()) != CAIRO_STATUS_SUCCESS) return false;
    s.ownedCr.reset(cairo_create(s.ownedSurface.get()));
    s.surface = s.ownedSurface.get();
    s.cr = s.ownedCr.get();
    clipTo(s);
    return true;
}

void RenderContext::clipTo(const Surface& s) const {
    if (!_hasClip) return;
    cairo_rectangle(s.cr, _clipBox.x0 - s.x, _clipBox.y0 - s.y, std::max(0, _clipBox.x1 - _clipBox.x0),
                    std::max(0, _clipBox.y1 - _clipBox.y0));
    cairo_clip(s.cr);
}

bool RenderContext::applyMatrix(const Matrix& m) {
    if (!usableMatrix(m)) return false;
    cairo_matrix_t cm;
    toCairo(m, _top->x, _top->y, &cm);
    cairo_set_matrix(_top->cr, &cm);
    return true;
}

RenderContext::Box RenderContext::deviceBox(const Rectangle& local, const Matrix& m) const {
    Box out{std::max(_clipBox.x0, _top->x), std::max(_clipBox.y0, _top->y), std::min(_clipBox.x1, _top->x + _top->w),
            std::min(_clipBox.y1, _top->y + _top->h)};
    // Without bounds (content that does not report any) the layer takes the whole surface.
    double l, t, r, b;
    if (local.isEmpty() || !transformedBox(m, local, l, t, r, b)) return out;
    // One pixel of slack: strokes kept in surface pixels can outgrow their local bounds.
    out.x0 = std::max(out.x0, floorInt32(l) - 1);
    out.y0 = std::max(out.y0, floorInt32(t) - 1);
    out.x1 = std::min(out.x1, -floorInt32(-r) + 1);
    out.y1 = std::min(out.y1, -floorInt32(-b) + 1);
    return out;
}

void RenderContext::setSourceColor(std::uint32_t rgb, double alpha) const {
    double a = std::clamp(alpha, 0.0, 1.0) * _alpha;
    if (!(a >= 0)) a = 0;
    cairo_set_source_rgba(_top->cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a);
}

CairoSurfacePtr RenderContext::sourceSurface(const BitmapData& bmp) const {
    if (bmp.disposed()) return nullptr;
    if (&bmp != &_target) {
        // The bitmap's kept surface, one more reference for the caller.
        cairo_surface_t* kept = bmp.raster().surface.get();
        cairo_surface_mark_dirty(kept);
        return CairoSurfacePtr(cairo_surface_reference(kept));
    }
    // Drawing a bitmap into itself: read from a copy.
    cairo_surface_flush(_base.surface);
    CairoSurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bmp.width(), bmp.height()));
    if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return copy;
    cairo_surface_flush(copy.get());
    for (int y = 0; y < bmp.height(); ++y)
        std::memcpy(surfaceRow(copy.get(), y), bmp.pixels() + static_cast<std::size_t>(y) * bmp.width(),
                    static_cast<std::size_t>(bmp.width()) * 4);
    cairo_surface_mark_dirty(copy.get());
    return copy;
}

void RenderContext::paintBitmap(const BitmapData& bmp, bool smoothing) const {
    if (compositeBitmap(bmp) || (!smoothing && _alpha > 0 && paintTurned(bmp))) return;
    const CairoSurfacePtr s = sourceSurface(bmp);
    if (!s) return;
    cairo_t* cr = _top->cr;
    const CairoPatternPtr pattern(cairo_pattern_create_for_surface(s.get()));
    cairo_pattern_t* p = pattern.get();
    cairo_pattern_set_filter(p, smoothing ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // Padding keeps scaled edges solid; the rectangle below bounds the bitmap.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_save(cr);
    cairo_set_source(cr, p);
    if (!smoothing) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // A clip rather than a fill: unbounded operators (DEST_IN) then stay inside it.
    cairo_rectangle(cr, 0, 0, bmp.width(), bmp.height());
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, std::min(1.0, _alpha));
    cairo_restore(cr);
}

bool RenderContext::plainTarget(PixelTarget& out, cairo_matrix_t& m) const {
    if (_top != &_base) return false;
    cairo_t* cr = _base.cr;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    cairo_get_matrix(cr, &m);
    // Only under the context's own clip box: content may have clipped further.
    double cl, ct, cr2, cb;
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &cl, &ct, &cr2, &cb);
    cairo_set_matrix(cr, &m);
    if (cl != _clipBox.x0 || ct != _clipBox.y0 || cr2 != _clipBox.x1 || cb != _clipBox.y1) return false;
    out = PixelTarget{_base.surface, _target.raster().image.get(), 0, 0, _clipBox.x0, _clipBox.y0, _clipBox.x1, _clipBox.y1};
    return true;
}

bool RenderContext::wholePixelTarget(PixelTarget& out) const {
    cairo_matrix_t m;
    if (!plainTarget(out, m)) return false;
    constexpr double kReach = 1 << 24;
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != std::floor(m.x0) || m.y0 != std::floor(m.y0) ||
        std::fabs(m.x0) > kReach || std::fabs(m.y0) > kReach)
        return false;
    out.dx = static_cast<int>(m.x0), out.dy = static_cast<int>(m.y0);
    return true;
}

bool RenderContext::paintTurned(const BitmapData& bmp) const {
    if (_referenceTiles || &bmp == &_target || bmp.disposed()) return false;
    PixelTarget t;
    cairo_matrix_t m;
    TurnedBitmap plan;
    if (!plainTarget(t, m) || !planTurnedBitmap(m, bmp.width(), bmp.height(), t.x0, t.y0, t.x1, t.y1, plan))
        return false;
    // The opacity cairo masks with: its 16-bit colour value, top byte.
    const double alpha = std::min(1.0, _alpha);
    const std::uint32_t a8 = static_cast<std::uint32_t>(alpha * 65535 + 0.5) >> 8;
    cairo_surface_flush(t.surface);
    drawTurnedBitmap(plan, bmp.pixels(), bmp.width(), bmp.height(),
                     reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(t.surface)),
                     cairo_image_surface_get_stride(t.surface) / 4, a8 * 0x01010101u);
    cairo_surface_mark_dirty(t.surface);
    return true;
}

namespace {
/// A repeating 1 × 1 alpha mask, kept and set to `a` for the next composite: pixman reads
/// it as a solid opacity.
pixman_image_t* opacityMask(std::uint32_t a) {
    static std::uint32_t bits = 0;
    static const PixmanImagePtr mask = [] {
        PixmanImagePtr m(pixman_image_create_bits(PIXMAN_a8, 1, 1, &bits, 4));
        if (m) pixman_image_set_repeat(m.get(), PIXMAN_REPEAT_NORMAL);
        return m;
    }();
    bits = a * 0x01010101u;  // the first byte, whatever the byte order
    return mask.get();
}
}  // namespace

bool RenderContext::compositeBitmap(const BitmapData& bmp) const {
    if (_referenceTiles || &bmp == &_target || bmp.disposed() || !(_alpha > 0)) return false;
    PixelTarget t;
    if (!wholePixelTarget(t)) return false;
    // On whole pixels cairo samples neither filtered nor padded: it composites OVER
    // through pixman inside the clip, which this does without building a pattern; below
    // full opacity, through a solid mask of the opacity's byte.
    const std::uint32_t opacity = cairoOpacity(std::min(1.0, _alpha));
    pixman_image_t* mask = nullptr;
    if (opacity < 0xFF && !(mask = opacityMask(opacity))) return false;
    const int x0 = std::max(t.dx, t.x0), y0 = std::max(t.dy, t.y0);
    const int x1 = std::min(t.dx + bmp.width(), t.x1), y1 = std::min(t.dy + bmp.height(), t.y1);
    if (x1 <= x0 || y1 <= y0 || opacity == 0) return true;
    cairo_surface_flush(t.surface);
    pixman_image_composite32(PIXMAN_OP_OVER, bmp.raster().image.get(), mask, t.image, x0 - t.dx, y0 - t.dy, 0, 0, x0,
                             y0, x1 - x0, y1 - y0);
    cairo_surface_mark_dirty(t.surface);
    return true;
}

bool placeTile(const TileRecord& rec, const TileSource& src, const Matrix& toSurface, int cx0, int cy0, int cx1,
               int cy1, bool smooth, TilePlacement& out) {
    // Sub-image pixel → tile-local → sprite-local → surface.
    Matrix full(1, 0, 0, 1, src.u, src.v);
    full.concat(Matrix(rec.a, rec.b, rec.c, rec.d, rec.x, rec.y));
    full.concat(toSurface);
    if (!usableMatrix(full)) return false;
    const int sw = src.x1 - src.x0, sh = src.y1 - src.y0;
    double l, t, r, b;
    if (!transformedBox(full, Rectangle(0, 0, sw, sh), l, t, r, b)) return false;
    // An upright tile covers the pixels whose centres it covers, its edges sampled
    // padded; a turned one its whole box, with transparency outside the tile.
    out.upright = full.b == 0 && full.c == 0;
    if (out.upright) {
        out.x0 = -floorInt32(-(l - 0.5)), out.y0 = -floorInt32(-(t - 0.5));
        out.x1 = -floorInt32(-(r - 0.5)), out.y1 = -floorInt32(-(b - 0.5));
    } else {
        out.x0 = floorInt32(l), out.y0 = floorInt32(t), out.x1 = -floorInt32(-r), out.y1 = -floorInt32(-b);
    }
    out.x0 = std::max(out.x0, cx0), out.y0 = std::max(out.y0, cy0);
    out.x1 = std::min(out.x1, cx1), out.y1 = std::min(out.y1, cy1);
    if (out.x1 <= out.x0 || out.y1 <= out.y0) return false;

    Matrix inv = full;
    inv.invert();
    pixman_f_transform ft;
    const double rows[3][3] = {{inv.a, inv.c, inv.tx}, {inv.b, inv.d, inv.ty}, {0, 0, 1}};
    std::memcpy(ft.m, rows, sizeof rows);
    if (!pixman_transform_from_pixman_f_transform(&out.inverse, &ft)) return false;  // beyond fixed-point range

    // pixman samples a surface pixel at its centre through the fixed-point inverse, an
    // exact half rounding down; with unit scale and no turn that is one whole-pixel shift
    // for every pixel (under bilinear filtering only when the shift has no fraction).
    const auto& m = out.inverse.matrix;
    out.shifted = false;
    if (m[0][0] != pixman_fixed_1 || m[1][1] != pixman_fixed_1 || m[0][1] != 0 || m[1][0] != 0) return true;
    if (smooth && ((m[0][2] & 0xFFFF) != 0 || (m[1][2] & 0xFFFF) != 0)) return true;
    auto shift = [](pixman_fixed_t t) {
        return static_cast<int>((std::int64_t{pixman_fixed_1 / 2} + t - pixman_fixed_e) >> 16);
    };
    const int dx = shift(m[0][2]), dy = shift(m[1][2]);
    out.sx = out.x0 + dx;
    out.sy = out.y0 + dy;
    // Padding and clear edges never come into it when every pixel read is inside the tile.
    out.shifted = out.sx >= 0 && out.sy >= 0 && out.x1 + dx <= sw && out.y1 + dy <= sh;
    return true;
}

/// What every record of a batch shares.
struct RenderContext::TileBatchState {
    pixman_image_t* dst;
    pixman_op_t op;
    pixman_filter_t filter;
    bool smooth;
    double alpha;  // the context's, clamped
    TileSheetCache& cache;
    /// Fast paths allowed: an ARGB surface, OVER or ADD, and not asked for the reference.
    bool fast;
    std::uint32_t* bits;  // the surface's pixels, rows of `rowPixels`
    int rowPixels;
};

void RenderContext::drawTiles(const Graphics::TileBatch& batch) {
    if (!batch.sheet || _clipBox.empty()) return;
    const BitmapData* bmp = batch.sheet->bitmap.get();
    if (!bmp || bmp->disposed()) return;
    Surface& top = *_top;
    cairo_surface_flush(top.surface);
    unsigned char* bits = cairo_image_surface_get_data(top.surface);
    if (!bits) return;
    // The visible part of the surface, in its own pixels.
    const int cx0 = std::max(_clipBox.x0, top.x) - top.x, cy0 = std::max(_clipBox.y0, top.y) - top.y;
    const int cx1 = std::min(_clipBox.x1, top.x + top.w) - top.x, cy1 = std::min(_clipBox.y1, top.y + top.h) - top.y;
    if (cx1 <= cx0 || cy1 <= cy0) return;

    const std::uint32_t* pixels = bmp->pixels();
    const bool ownBitmap = bmp == &_target;
    if (ownBitmap) {
        // A sheet drawing into its own bitmap reads the picture as it was before the batch.
        cairo_surface_flush(_base.surface);
        _tileSnapshot.assign(pixels, pixels + static_cast<std::size_t>(bmp->width()) * bmp->height());
        pixels = _tileSnapshot.data();
    }
    const bool argb = cairo_image_surface_get_format(top.surface) != CAIRO_FORMAT_A8;
    // The base surface's image is kept with the target; a layer's lives for this batch.
    PixmanImagePtr layerImage;
    pixman_image_t* dst = &top == &_base ? _target.raster().image.get() : nullptr;
    if (!dst) {
        layerImage.reset(pixman_image_create_bits(argb ? PIXMAN_a8r8g8b8 : PIXMAN_a8, top.w, top.h,
                                                  reinterpret_cast<std::uint32_t*>(bits),
                                                  cairo_image_surface_get_stride(top.surface)));
        dst = layerImage.get();
    }
    TileSheetCache& cache = batch.sheet->renderCache();
    cache.follow(*bmp, pixels, _drawId);
    const pixman_op_t op = batch.flags & Tilesheet::BLEND_ADD ? PIXMAN_OP_ADD : pixmanOp(_op);
    const TileBatchState state{dst,
                               op,
                               batch.smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST,
                               batch.smooth,
                               std::clamp(_alpha, 0.0, 1.0),
                               cache,
                               argb && !_referenceTiles && (op == PIXMAN_OP_OVER || op == PIXMAN_OP_ADD),
                               reinterpret_cast<std::uint32_t*>(bits),
                               cairo_image_surface_get_stride(top.surface) / 4};
    Matrix toSurface = _matrix;
    toSurface.tx -= top.x;
    toSurface.ty -= top.y;
    TilePlacement place;
    forEachTile(batch, [&](const TileRecord& rec, const TileSource& src) {
        if (placeTile(rec, src, toSurface, cx0, cy0, cx1, cy1, batch.smooth, place))
            compositeTile(state, rec, src, place);
    });
    // Images over a snapshot must not outlive it.
    if (ownBitmap) batch.sheet->dropRenderCache();
    cairo_surface_mark_dirty(top.surface);
}

bool RenderContext::compositeTurned(const TileBatchState& b, const TileSource& src, const TilePlacement& p,
                                    std::uint32_t factors) {
    // pixman's nearest sampling, step for step: the inverse at each row's first pixel
    // centre, rounded to 16.16, then one matrix column per pixel; the texel at
    // ((x − ε) >> 16, (y − ε) >> 16), nothing outside the tile.
    const auto& m = p.inverse.matrix;
    const int w = p.x1 - p.x0, tw = src.x1 - src.x0, th = src.y1 - src.y0;
    auto at = [&](int row, std::int64_t x) { return sampleAt(p.inverse, x, row); };
    // pixman steps in 32 bits: only where no step leaves them do the two agree (the
    // samples are linear in the pixel, so the box's corners bound them).
    for (int row : {p.y0, p.y1 - 1})
        for (int x : {p.x0, p.x1 - 1}) {
            const auto [sx, sy] = at(row, x);
            if (std::max(std::llabs(sx), std::llabs(sy)) > kSampleRange) return false;
        }
    std::uint32_t* samples = b.cache.row(static_cast<std::size_t>(w));
    const std::uint32_t* pixels = b.cache.pixels() + static_cast<std::ptrdiff_t>(src.y0) * b.cache.rowPixels() + src.x0;
    const std::int64_t ux = m[0][0], uy = m[1][0];
    SampleRows walk(p.inverse, p.x0, p.y0, 0, 0, tw, th);
    for (int row = p.y0; row < p.y1; ++row, walk.next()) {
        // The pixels whose samples fall inside: x in [1, tw·1.0], y in [1, th·1.0].
        std::int64_t lo = 0, hi = w;
        walk.inside(lo, hi);
        if (hi <= lo) continue;
        // Inside the tile every sample fits 32 bits.
        const auto x = static_cast<std::uint32_t>(walk.x() + lo * ux), y = static_cast<std::uint32_t>(walk.y() + lo * uy);
        compositeNearest(pixels, b.cache.rowPixels(), x, y, static_cast<std::uint32_t>(ux), static_cast<std::uint32_t>(uy),
                         b.bits + static_cast<std::ptrdiff_t>(row) * b.rowPixels + p.x0 + lo, static_cast<int>(hi - lo),
                         factors, b.op == PIXMAN_OP_ADD, samples);
    }
    return true;
}

void RenderContext::compositeTile(const TileBatchState& b, const TileRecord& rec, const TileSource& src,
                                  const TilePlacement& p) {
    const std::uint32_t a8 = unitByte(rec.alpha * b.alpha);
    if (a8 == 0) return;
    const std::uint32_t r8 = unitByte(rec.red), g8 = unitByte(rec.green), b8 = unitByte(rec.blue);
    const bool untinted = r8 == 255 && g8 == 255 && b8 == 255;
    // What the tint and alpha multiply each channel by: (α, r·α, g·α, b·α).
    const std::uint32_t factors = a8 << 24 | div255(r8 * a8) << 16 | div255(g8 * a8) << 8 | div255(b8 * a8);
    const TileSheetCache::Part part{src.x0, src.y0, src.x1 - src.x0, src.y1 - src.y0};
    const int x = p.x0, y = p.y0, w = p.x1 - p.x0, h = p.y1 - p.y0;
    TileSheetCache& cache = b.cache;
    auto turned = [&](pixman_image_t* s) {
        pixman_image_set_transform(s, &p.inverse);
        pixman_image_set_filter(s, b.filter, nullptr, 0);
        pixman_image_set_repeat(s, p.upright ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
        return s;
    };

    if (b.fast && !b.smooth && !p.upright && compositeTurned(b, src, p, factors)) return;

    const std::uint32_t alphaMask = a8 * 0x01010101u;
    if (untinted) {
        // One composite, the alpha as a solid mask; a shifted tile reads the sheet without
        // a transform.
        pixman_image_t* mask = a8 == 255 ? nullptr : cache.solid(alphaMask, false);
        if (b.fast && p.shifted)
            pixman_image_composite32(b.op, cache.sheet(), mask, b.dst, src.x0 + p.sx, src.y0 + p.sy, 0, 0, x, y, w, h);
        else
            pixman_image_composite32(b.op, turned(cache.tile(part)), mask, b.dst, x, y, 0, 0, x, y, w, h);
        return;
    }
    if (b.fast && p.shifted) {
        // One pass over the sheet's pixels, the tint applied on the way: the same bytes as
        // the masks below, quicker than compositing a kept tinted copy, and with no copy
        // to find or make, every record costs the same however many tints there are.
        const int stride = cache.rowPixels();
        const TintedBlock block{cache.pixels() + static_cast<std::ptrdiff_t>(src.y0 + p.sy) * stride + src.x0 + p.sx,
                                stride, b.bits + static_cast<std::ptrdiff_t>(y) * b.rowPixels + x, b.rowPixels, w, h};
        (b.op == PIXMAN_OP_OVER ? overTintedRows : addTintedRows)(block, factors);
        return;
    }
    // A tint that changes every frame (a fade) remakes its copy each time: worth it only
    // while the copy is no larger than what is drawn, not for a tile shrunk or cut away.
    const bool copyPays = static_cast<std::int64_t>(part.w) * part.h <= static_cast<std::int64_t>(w) * h;
    if (b.fast && !b.smooth && copyPays && cache.tintable(part)) {
        // One composite of a pre-tinted copy (kept, or made for this record alone when
        // copies would only push each other out): the same bytes as the masks below, as
        // the tinted texel is what they compute per pixel.
        pixman_image_t* copy = cache.tinted(part, factors);
        if (!copy) copy = cache.tintedScratch(part, factors);
        pixman_image_composite32(b.op, turned(copy), nullptr, b.dst, x, y, 0, 0, x, y, w, h);
        return;
    }

    // The general path: the tile through its transform, the tint multiplying each channel
    // as a component-alpha mask.
    pixman_image_t* s = turned(cache.tile(part));
    pixman_image_t* tint = cache.solid(factors, true);
    if (b.op == PIXMAN_OP_OVER) {
        // Over, with the destination kept by 1 − texel alpha × α on every channel.
        pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, s, a8 == 255 ? nullptr : cache.solid(alphaMask, false), b.dst,
                                 x, y, 0, 0, x, y, w, h);
        pixman_image_composite32(PIXMAN_OP_ADD, s, tint, b.dst, x, y, 0, 0, x, y, w, h);
    } else if (b.op == PIXMAN_OP_ADD) {
        pixman_image_composite32(PIXMAN_OP_ADD, s, tint, b.dst, x, y, 0, 0, x, y, w, h);
    } else {
        // Other blend modes take the tinted tile as a whole.
        _tileScratch.assign(static_cast<std::size_t>(w) * h, 0);
        const PixmanImagePtr tmp = wrapPixels(_tileScratch.data(), w, h, w * 4);
        pixman_image_composite32(PIXMAN_OP_SRC, s, tint, tmp.get(), x, y, 0, 0, 0, 0, w, h);
        pixman_image_composite32(b.op, tmp.get(), nullptr, b.dst, 0, 0, 0, 0, x, y, w, h);
    }
}

bool RenderContext::isMask(const DisplayObject* o) const {
    return !_masks.empty() && std::find(_masks.begin(), _masks.end(), o) != _masks.end();
}

void RenderContext::collectMasks(const DisplayObject& o) {
    if (o.mask) _masks.push_back(o.mask.get());
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o))
        for (const auto& child : c->children()) collectMasks(*child);
}

void RenderContext::renderTree(const DisplayObject& root, const Matrix& base, const ColorTransform* ct, BlendMode mode) {
    if (_clipBox.empty()) return;
    collectMasks(root);
    double alpha = 1;
    const ColorTransform* pixelCt = nullptr;
    if (ct && !ct->isIdentity()) {
        if (alphaOnly(*ct))
            alpha = ct->alphaMultiplier;
        else
            pixelCt = ct;
    }
    renderNode(root, base, alpha, mode, nullptr, base, pixelCt, true);
}

void RenderContext::renderBitmapSource(const BitmapData& src, const Matrix& m, double alpha, BlendMode mode) {
    if (_clipBox.empty() || src.disposed() || !(alpha > 0)) return;
    auto draw = [&] {
        if (!applyMatrix(m)) return;
        _alpha = alpha;
        _matrix = m;
        cairo_set_operator(_top->cr, _op);
        paintBitmap(src, _smoothing);
        cairo_set_operator(_top->cr, CAIRO_OPERATOR_OVER);
    };
    if (isByHand(mode)) {
        throughLayer(deviceBox(Rectangle(0, 0, src.width(), src.height()), m), mode, nullptr, m, nullptr, draw);
        return;
    }
    _op = isPlain(mode) ? CAIRO_OPERATOR_OVER : cairoOperator(mode);
    _alphaLowered |= lowersAlpha(_op);
    draw();
    _op = CAIRO_OPERATOR_OVER;
}

void RenderContext::renderNode(const DisplayObject& o, const Matrix& m, double alpha, BlendMode mode,
                               const DisplayObject* mask, const Matrix& maskParent, const ColorTransform* ct,
                               bool root) {
    if (!root && (!o.visible || isMask(&o))) return;
    if (_inMask) {
        // A mask is coverage only: its alpha, blend modes and masks do not count.
        renderInside(o, m, 1);
        return;
    }
    if (!(alpha > 0)) return;
    const auto* container = dynamic_cast<const DisplayObjectContainer*>(&o);
    const bool hasChildren = container && !container->children().empty();
    // A leaf blends straight onto the surface; a subtree, a mask or a colour transform
    // needs the object flattened first.
    if (!mask && !ct && (isPlain(mode) || (!isByHand(mode) && !isUnbounded(mode) && !hasChildren))) {
        _op = isPlain(mode) ? CAIRO_OPERATOR_OVER : cairoOperator(mode);
        _alphaLowered |= lowersAlpha(_op);
        renderInside(o, m, alpha);
        _op = CAIRO_OPERATOR_OVER;
        return;
    }
    throughLayer(deviceBox(o.localBounds(), m), mode, mask, maskParent, ct, [&] { renderInside(o, m, alpha); });
}

void RenderContext::renderInside(const DisplayObject& o, const Matrix& m, double alpha) {
    drawContent(o, m, alpha);
    const auto* container = dynamic_cast<const DisplayObjectContainer*>(&o);
    if (!container) return;
    for (const auto& child : container->children()) {
        Matrix cm = child->get_transformMatrix();
        cm.concat(m);
        // A mask placed inside the object it masks moves with it; any other is placed on
        // the object's parent.
        const DisplayObject* mask = child->mask.get();
        const Matrix& maskParent = mask && mask->parent() == child.get() ? cm : m;
        renderNode(*child, cm, alpha * child->alpha, child->blendMode, mask, maskParent, nullptr, false);
    }
}

void RenderContext::drawContent(const DisplayObject& o, const Matrix& m, double alpha) {
    if (!applyMatrix(m)) return;
    _alpha = alpha;
    _matrix = m;
    cairo_t* cr = _top->cr;
    cairo_save(cr);
    cairo_set_operator(cr, _op);
    o.renderContent(*this);
    cairo_restore(cr);
}

template <class F>
void RenderContext::throughLayer(const Box& box, BlendMode mode, const DisplayObject* mask, const Matrix& maskParent,
                                 const ColorTransform* ct, F&& draw) {
    if (box.empty()) return;
    Surface layer;
    if (!makeSurface(layer, CAIRO_FORMAT_ARGB32, box)) return;
    Surface* parent = _top;
    _top = &layer;
    const cairo_operator_t savedOp = _op;
    _op = CAIRO_OPERATOR_OVER;
    draw();

    Surface maskLayer;
    bool masked = false;
    if (mask && makeSurface(maskLayer, CAIRO_FORMAT_A8, box)) {
        masked = true;
        _top = &maskLayer;
        ++_inMask;
        Matrix mm = mask->get_transformMatrix();
        mm.concat(maskParent);
        renderNode(*mask, mm, 1, BlendMode::NORMAL, nullptr, mm, nullptr, true);
        --_inMask;
        cairo_surface_flush(maskLayer.surface);
    }
    _top = parent;
    _op = savedOp;

    cairo_surface_flush(layer.surface);
    if (ct) {
        for (int y = 0; y < layer.h; ++y) {
            std::uint32_t* row = surfaceRow(layer.surface, y);
            for (int x = 0; x < layer.w; ++x) row[x] = transformPixel(row[x], *ct);
        }
        cairo_surface_mark_dirty(layer.surface);
    }

    if (isByHand(mode)) {
        blendByHand(layer, masked ? &maskLayer : nullptr, mode);
    } else {
        cairo_t* cr = _top->cr;
        const double ox = layer.x - _top->x, oy = layer.y - _top->y;
        const cairo_operator_t op = isPlain(mode) ? CAIRO_OPERATOR_OVER : cairoOperator(mode);
        _alphaLowered |= lowersAlpha(op);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        // Only the layer's extent: operators such as DEST_IN would clear the rest.
        cairo_rectangle(cr, ox, oy, layer.w, layer.h);
        cairo_clip(cr);
        cairo_set_operator(cr, op);
        cairo_set_source_surface(cr, layer.surface, ox, oy);
        if (masked)
            cairo_mask_surface(cr, maskLayer.surface, ox, oy);
        else
            cairo_paint(cr);
        cairo_restore(cr);
    }
}

void RenderContext::blendByHand(const Surface& layer, const Surface* mask, BlendMode mode) {
    cairo_surface_t* dst = _top->surface;
    cairo_surface_flush(dst);
    if (!cairo_image_surface_get_data(dst)) return;
    const int x0 = std::max(layer.x, _top->x), y0 = std::max(layer.y, _top->y);
    const int x1 = std::min(layer.x + layer.w, _top->x + _top->w), y1 = std::min(layer.y + layer.h, _top->y + _top->h);
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* src = surfaceRow(layer.surface, y - layer.y);
        const unsigned char* cover =
            mask ? cairo_image_surface_get_data(mask->surface) +
                       static_cast<std::ptrdiff_t>(y - layer.y) * cairo_image_surface_get_stride(mask->surface)
                 : nullptr;
        std::uint32_t* out = surfaceRow(dst, y - _top->y);
        for (int x = x0; x < x1; ++x) {
            std::uint32_t s = src[x - layer.x];
            if (cover) s = scalePremul(s, cover[x - layer.x]);
            if (!s) continue;
            std::uint32_t& d = out[x - _top->x];
            const std::uint32_t sa = s >> 24, da = d >> 24;
            std::uint32_t res = da << 24;
            for (int sh = 0; sh < 24; sh += 8) {
                std::uint32_t dc = std::min((d >> sh) & 0xFF, da), sc = (s >> sh) & 0xFF, c;
                if (mode == BlendMode::INVERT) {
                    c = div255(sa * (da - dc) + (255 - sa) * dc);
                } else {
                    std::uint32_t take = div255(sc * da);
                    c = dc > take ? dc - take : 0;
                }
                res |= c << sh;
            }
            d = res;
        }
    }
    cairo_surface_mark_dirty(dst);
}

void renderDisplayObject(BitmapData& target, const DisplayObject& root, const Matrix& base,
                         const ColorTransform* ct, BlendMode mode, const Rectangle* clip, bool smoothing) {
    if (target.disposed()) return;
    RenderContext ctx(target, clip, smoothing);
    ctx.renderTree(root, base, ct, mode);
}

void renderBitmap(BitmapData& target, const BitmapData& src, const Matrix& m, const ColorTransform* ct,
                  BlendMode mode, const Rectangle* clip, bool smoothing) {
    if (target.disposed() || src.disposed()) return;
    const BitmapData* source = &src;
    std::unique_ptr<BitmapData> transformed;
    double alpha = 1;
    if (ct && !ct->isIdentity()) {
        if (alphaOnly(*ct)) {
            alpha = ct->alphaMultiplier;
        } else {
            // Offsets and colour multipliers work on straight values: a transformed copy.
            transformed = std::make_unique<BitmapData>(src.width(), src.height(), true, 0);
            transformed->copyPixels(src, src.rect(), Point());
            transformed->colorTransform(transformed->rect(), *ct);
            source = transformed.get();
        }
    }
    RenderContext ctx(target, clip, smoothing);
    ctx.renderBitmapSource(*source, m, alpha, mode);
}

}  // namespace platform
