/*
 * Holds the out-of-line collision tests: cutting a slope tile into its solid polygon, circle
 * against slope tile, the separating-axis test over point sets, crossing-number point-in-polygon,
 * edge-to-disc distance and pixel alpha overlap. `circleMeetsSlopeTile` chains three of them.
 * First it tries the point rule, then it cuts the cell with `slopePart`, and last it checks the
 * centre inside that polygon or an edge within reach. `pointSetsOverlap` copies points into
 * `PackedPoints`, which projects two at a time with SSE2 when that is available. If the points do
 * not fit, it falls back to `overlapOnAxis`.
 */
#include "engine/masks/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/display/bitmap_data.hpp"

namespace vantrel::masks::geometry {

SlopePart slopePart(const Slope& tile, const platform::Rectangle& cell) {
    SlopePart part;
    // Any type other than the two slope kinds returns a part with no corners.
    const bool above = tile.type == TileType::AboveSlope;
    if (!above && tile.type != TileType::BelowSlope) return part;
    const double left = cell.x, top = cell.y, width = cell.width, height = cell.height;
    const double xs[4] = {left, left + width, left + width, left};
    const double ys[4] = {top, top, top + height, top + height};
    // g > 0 is "below the line", as in pointInSlope.
    double g[4];
    bool finite = true, anyBelow = false;
    for (int i = 0; i < 4; ++i) {
        // Width times the corner's signed drop below the line. Example: 16×16 cell at the origin,
        // slope 0, yOffset 8: the top corners give 16·(0−8) = −128 and the bottom corners +128.
        g[i] = width * (ys[i] - (top + tile.yOffset)) - tile.slope * width * (xs[i] - left);
        finite = finite && std::isfinite(g[i]);
        anyBelow = anyBelow || g[i] > 0;
    }
    // Strictly below: nothing is solid when no corner lies below the line.
    if (!above && !anyBelow) return part;
    // Above keeps g ≤ 0, and a NaN counts as solid because `!(NaN > 0)`. Below keeps g ≥ 0 so that
    // the line belongs to the part, but falls back to g > 0 once any g is not finite, matching
    // `pointInSlope`.
    const auto solid = [&](int i) { return above ? !(g[i] > 0) : (finite ? g[i] >= 0 : g[i] > 0); };
    for (int i = 0; i < 4; ++i) {
        // Corners run top-left, top-right, bottom-right, bottom-left; edge i goes to the next
        // corner, wrapping from the last to the first.
        const int j = (i + 1) % 4;
        if (solid(i)) part.corners[part.count++] = math::Vector(xs[i], ys[i]);
        // Where the line crosses the cell's side (a crossing at a corner is that corner).
        if (finite && solid(i) != solid(j) && g[i] != 0 && g[j] != 0) {
            // The fraction along the edge where g reaches 0: g from −128 to +128 gives t = 0.5,
            // the edge's midpoint. A straight cut of a rectangle keeps at most five corners.
            const double t = g[i] / (g[i] - g[j]);
            part.corners[part.count++] = math::Vector(xs[i] + t * (xs[j] - xs[i]), ys[i] + t * (ys[j] - ys[i]));
        }
    }
    return part;
}

bool circleMeetsSlopeTile(const Slope& tile, const platform::Rectangle& cell, const Disc& disc) {
    const Vec2 c = disc.centre;
    // The cell's edges count as inside.
    const bool centreInCell =
        c.x >= cell.x && c.x <= cell.x + cell.width && c.y >= cell.y && c.y <= cell.y + cell.height;
    // Quick accept: a centre in the solid part collides whatever the radius.
    if (centreInCell && pointInSlope(tile, cell, c)) return true;
    const SlopePart part = slopePart(tile, cell);
    if (part.count == 0) return false;
    // Otherwise the disc must hold a polygon edge point, or its centre must lie inside the
    // polygon, which covers a disc smaller than the part.
    return pointInPolygon(part.points(), {}, c) || polygonEdgeNear(part.points(), {}, disc);
}

namespace {
/// Points copied into separate x and y rows, padded to an even count with the last point,
/// so that two of them are projected at a time.
struct PackedPoints {
    // One slot is kept for padding, so at most 63 points are packed.
    static constexpr std::size_t kCapacity = 64;
    // The 16-byte alignment is what `_mm_load_pd`'s aligned loads require.
    alignas(16) double x[kCapacity];
    alignas(16) double y[kCapacity];
    std::size_t count = 0;

    bool pack(std::span<const math::Vector> points) {
        if (points.empty() || points.size() > kCapacity - 1) return false;
        count = points.size();
        for (std::size_t i = 0; i < count; ++i) {
            x[i] = points[i].x;
            y[i] = points[i].y;
        }
        // An odd count repeats its last point; a duplicate cannot change a min or a max.
        if (count % 2) {
            x[count] = x[count - 1];
            y[count] = y[count - 1];
            ++count;
        }
        return true;
    }

    /// The same interval as projectPoints: min and max pick the same values in any order.
    Interval project(Vec2 axis) const {
#if defined(__SSE2__)
        const __m128d ax = _mm_set1_pd(axis.x), ay = _mm_set1_pd(axis.y);
        // The first pair seeds both lanes, so the loop starts at index 2.
        __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_load_pd(x), ax), _mm_mul_pd(_mm_load_pd(y), ay)), hi = lo;
        for (std::size_t i = 2; i < count; i += 2) {
            const __m128d v = _mm_add_pd(_mm_mul_pd(_mm_load_pd(x + i), ax), _mm_mul_pd(_mm_load_pd(y + i), ay));
            lo = _mm_min_pd(v, lo);
            hi = _mm_max_pd(v, hi);
        }
        // Folds the two lanes into one min and one max.
        return {_mm_cvtsd_f64(_mm_min_sd(_mm_unpackhi_pd(lo, lo), lo)),
                _mm_cvtsd_f64(_mm_max_sd(_mm_unpackhi_pd(hi, hi), hi))};
#else
        double lo = x[0] * axis.x + y[0] * axis.y, hi = lo;
        for (std::size_t i = 1; i < count; ++i) {
            const double v = x[i] * axis.x + y[i] * axis.y;
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        return {lo, hi};
#endif
    }
};
}  // namespace

bool pointSetsOverlap(std::span<const math::Vector> a, std::span<const math::Vector> b, Vec2 offset,
                      std::span<const math::Vector> axesA, std::span<const math::Vector> axesB) {
    PackedPoints pa, pb;
    // An empty or oversized set takes the unpacked path, with the same axis order and touching
    // rule.
    if (!pa.pack(a) || !pb.pack(b)) {
        for (std::span<const math::Vector> axes : {axesA, axesB})
            for (const math::Vector& axis : axes)
                if (!overlapOnAxis(a, b, {axis.x, axis.y}, axis.x * offset.x + axis.y * offset.y)) return false;
        return true;
    }
    for (std::span<const math::Vector> axes : {axesA, axesB})
        for (const math::Vector& axis : axes) {
            const Interval ia = pa.project({axis.x, axis.y}), ib = pb.project({axis.x, axis.y});
            // The offset projected onto the axis moves a's interval.
            const double shift = axis.x * offset.x + axis.y * offset.y;
            // Touching intervals count as overlapping; the first separating axis ends the test.
            if (ib.max < ia.min + shift || ib.min > ia.max + shift) return false;
        }
    return true;
}

bool pointInPolygon(std::span<const math::Vector> points, Vec2 offset, Vec2 point) {
    const double ox = offset.x, oy = offset.y, px = point.x, py = point.y;
    const std::size_t n = points.size();
    bool inside = false;
    // `j` trails `i`, so the first edge joins the last vertex to the first. With no points the
    // loop does not run.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = points[i].x + ox, yi = points[i].y + oy;
        const double xj = points[j].x + ox, yj = points[j].y + oy;
        // The half-open test `py < y` counts a vertex on the ray once. The straddle guarantees yi
        // ≠ yj, so the division is defined.
        if ((py < yi) != (py < yj) && px < xi + (py - yi) * (xj - xi) / (yj - yi)) inside = !inside;
    }
    return inside;
}

bool polygonEdgeNear(std::span<const math::Vector> points, Vec2 offset, const Disc& disc) {
    const double ox = offset.x, oy = offset.y, px = disc.centre.x, py = disc.centre.y, r2 = disc.radius2;
    const std::size_t n = points.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double ax = points[i].x + ox, ay = points[i].y + oy;
        const double ex = points[j].x + ox - ax, ey = points[j].y + oy - ay;
        const double length2 = ex * ex + ey * ey;
        double cx = ax, cy = ay;
        // A zero-length edge keeps its vertex as the closest point.
        if (length2 > 0) {
            // The closest point's parameter along the edge, clamped: t < 0 keeps the start and t >
            // 1 takes the end.
            const double t = ((px - ax) * ex + (py - ay) * ey) / length2;
            if (t > 1) {
                cx += ex;
                cy += ey;
            } else if (t >= 0) {
                cx += t * ex;
                cy += t * ey;
            }
        }
        const double dx = px - cx, dy = py - cy;
        if (dx * dx + dy * dy <= r2) return true;
    }
    return false;
}

namespace {
// Alpha sits in the top byte; any non-zero alpha is opaque.
bool opaque(std::uint32_t pixel) { return (pixel >> 24) != 0; }

/// Whether the whole number v is an int32 with an exact difference to every pixel index.
bool wholeOffset(double v) { return v == std::floor(v) && v > -1e9 && v < 1e9; }
}  // namespace

bool alphaOverlap(const platform::BitmapData& a, const platform::BitmapData& b, Vec2 offset) {
    const double px = offset.x, py = offset.y;
    const platform::Rectangle overlap =
        platform::Rectangle(0, 0, a.width(), a.height()).intersection(platform::Rectangle(px, py, b.width(), b.height()));
    if (overlap.isEmpty()) return false;
    const std::int32_t aw = a.width(), ah = a.height(), bw = b.width(), bh = b.height();
    // The scan reaches one past the overlap; the pixels it reads outside a bitmap are
    // transparent, so it is limited to a's pixels here and to b's below.
    std::int32_t x0 = std::max(floorInt32(overlap.x), 0);
    // Limited to a's last pixel, because the scan's end is inclusive.
    std::int32_t x1 = std::min(floorInt32(overlap.x + overlap.width), aw - 1);
    std::int32_t y0 = std::max(floorInt32(overlap.y), 0);
    std::int32_t y1 = std::min(floorInt32(overlap.y + overlap.height), ah - 1);
    const std::uint32_t* pa = a.pixels();
    const std::uint32_t* pb = b.pixels();
    // Fast path: whole offsets let b's rows be indexed as plain runs.
    if (wholeOffset(px) && wholeOffset(py)) {
        // Whole offsets: b's pixel is simply (x - dx, y - dy), so rows are plain runs.
        const std::int32_t dx = toInt32(px), dy = toInt32(py);
        // Also limited to b's range, so `x - dx` and `y - dy` stay inside b.
        x0 = std::max(x0, dx);
        x1 = std::min(x1, dx + bw - 1);
        y0 = std::max(y0, dy);
        y1 = std::min(y1, dy + bh - 1);
        for (std::int32_t y = y0; y <= y1; ++y) {
            // The row offset is multiplied in `size_t` so that large bitmaps do not overflow int.
            const std::uint32_t* rowA = pa + static_cast<std::size_t>(y) * aw;
            const std::uint32_t* rowB = pb + static_cast<std::size_t>(y - dy) * bw;
            for (std::int32_t x = x0; x <= x1; ++x)
                if (opaque(rowA[x]) && opaque(rowB[x - dx])) return true;
        }
        return false;
    }
    // Fractional offsets: each pixel maps to b by flooring, column by column.
    for (std::int32_t x = x0; x <= x1; ++x) {
        const std::int32_t bx = floorInt32(x - px);
        // Pixels landing outside b are transparent and skipped.
        if (bx < 0 || bx >= bw) continue;
        for (std::int32_t y = y0; y <= y1; ++y) {
            const std::int32_t by = floorInt32(y - py);
            if (by < 0 || by >= bh) continue;
            if (opaque(pa[static_cast<std::size_t>(y) * aw + x]) && opaque(pb[static_cast<std::size_t>(by) * bw + bx]))
                return true;
        }
    }
    return false;
}

}  // namespace vantrel::masks::geometry
