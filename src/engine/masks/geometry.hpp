#pragma once
// The shapes' collision tests as plain geometry over numbers, points and bitmaps: no
// entity, mask or scene in sight. The masks work out world positions and call these.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "core/int_conv.hpp"
#include "engine/masks/tile_type.hpp"
#include "engine/math/vector.hpp"
#include "platform/geom/rectangle.hpp"

namespace platform {
class BitmapData;
}

namespace vantrel::masks::geometry {

/// Strict overlap: boxes that share an edge or a corner do not collide. Unlike
/// Rectangle::intersects, a box of no width still counts when it lies inside the other.
constexpr bool boxesOverlap(const platform::Rectangle& a, const platform::Rectangle& b) {
    return b.x < a.x + a.width && b.y < a.y + a.height && a.x < b.x + b.width && a.y < b.y + b.height;
}

/// A circle (centre, radius and squared radius) against a box given by its centre and half
/// sizes. Touching counts.
inline bool circleMeetsBox(double cx, double cy, double r, double r2, double bx, double by, double hw, double hh) {
    const double dx = std::abs(cx - bx), dy = std::abs(cy - by);
    if (dx > hw + r || dy > hh + r) return false;
    if (dx <= hw || dy <= hh) return true;
    const double ex = dx - hw, ey = dy - hh;
    return ex * ex + ey * ey <= r2;
}

/// The same test for a box given by its top-left corner and size.
inline bool circleMeetsRect(double cx, double cy, double r, double r2, double left, double top, double width,
                            double height) {
    const double hw = width * 0.5, hh = height * 0.5;
    return circleMeetsBox(cx, cy, r, r2, left + hw, top + hh, hw, hh);
}

/// Strict: circles that only touch do not collide.
inline bool circlesOverlap(double x1, double y1, double r1, double x2, double y2, double r2) {
    const double dx = x2 - x1, dy = y2 - y1, reach = r1 + r2;
    return reach * reach > dx * dx + dy * dy;
}

/// Whether (px, py) lies in the solid part of a slope tile of width tileWidth whose
/// top-left corner is (x1, y1). The line itself belongs to the part above it.
inline bool pointInSlope(TileType type, double slope, double yOffset, double tileWidth, double x1, double y1,
                         double px, double py) {
    const double dy = slope * tileWidth;
    const bool below = tileWidth * (py - (y1 + yOffset)) > dy * (px - x1);
    if (type == TileType::AboveSlope) return !below;
    if (type == TileType::BelowSlope) return below;
    return false;
}

/// The solid part of a slope tile in its cell (left, top, width, height): the cell cut by
/// the tile's line, a convex polygon of at most five corners, none when nothing of the cell
/// is solid. It is the part's closure: the line counts for both kinds of tile. A line that
/// is no number keeps the corners that the point rule calls solid.
struct SlopePart {
    std::array<math::Vector, 5> corners;
    std::size_t count = 0;
    std::span<const math::Vector> points() const { return {corners.data(), count}; }
};
SlopePart slopePart(TileType type, double slope, double yOffset, double left, double top, double width,
                    double height);

/// A circle (centre, squared radius) against a slope tile in its cell: a centre inside the
/// cell answers by the point rule when it lies in the solid part; otherwise the disk must
/// reach the cell's solid part (touching counts). The line beyond the cell counts for
/// nothing.
bool circleMeetsSlopeTile(TileType type, double slope, double yOffset, double left, double top, double width,
                          double height, double cx, double cy, double r2);

/// A run of cell indices on one axis, `first` to `last` inclusive; empty when last < first.
struct CellSpan {
    std::int32_t first = 0, last = -1;
    bool empty() const { return last < first; }
};

/// The cells under [from, from + size - 1] on tiles of `tile`, both ends rounded down (a
/// box before the grid reaches no cell), then limited to the `count` cells that exist:
/// cells outside read empty, so the answer is the same.
inline CellSpan boxSpan(double from, double size, std::int32_t tile, std::int32_t count) {
    if (tile <= 0 || count <= 0) return {};
    CellSpan s{floorInt32(from / tile), floorInt32((from + size - 1) / tile)};
    if (s.first < 0) s.first = 0;
    if (s.last > count - 1) s.last = count - 1;
    return s;
}

/// The cells a circle's extent [low, high] reaches: floor of the low end to the ceiling of
/// the high end (exclusive), limited to the grid.
inline CellSpan windowSpan(double low, double high, std::int32_t tile, std::int32_t count) {
    if (tile <= 0 || count <= 0) return {};
    const std::int32_t end = std::min(toInt32(std::ceil(high / tile)), count);
    if (end <= 0) return {};
    return CellSpan{std::max(floorInt32(low / tile), 0), end - 1};
}

/// Smallest and largest dot product of the points with the axis; 0 and 0 for no points.
inline void projectPoints(std::span<const math::Vector> points, double axisX, double axisY, double& min,
                          double& max) {
    if (points.empty()) {
        min = max = 0;
        return;
    }
    // Two running pairs halve the chain of dependent comparisons.
    double lo = points[0].x * axisX + points[0].y * axisY, hi = lo, lo2 = lo, hi2 = lo;
    std::size_t i = 1;
    for (; i + 1 < points.size(); i += 2) {
        const double v = points[i].x * axisX + points[i].y * axisY;
        const double w = points[i + 1].x * axisX + points[i + 1].y * axisY;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
        lo2 = w < lo2 ? w : lo2;
        hi2 = w > hi2 ? w : hi2;
    }
    if (i < points.size()) {
        const double v = points[i].x * axisX + points[i].y * axisY;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    min = lo2 < lo ? lo2 : lo;
    max = hi2 > hi ? hi2 : hi;
}

/// Whether the projections of two point sets onto the axis overlap, the first moved by
/// `shift` along it; touching counts.
inline bool overlapOnAxis(std::span<const math::Vector> a, std::span<const math::Vector> b, double axisX,
                          double axisY, double shift) {
    double aMin, aMax, bMin, bMax;
    projectPoints(a, axisX, axisY, aMin, aMax);
    projectPoints(b, axisX, axisY, bMin, bMax);
    return !(bMax < aMin + shift || bMin > aMax + shift);
}

/// The separating-axis test of two point sets over the axes of both (axesA, then axesB):
/// true when no axis separates them. The first set sits at (dx, dy) from the second.
bool pointSetsOverlap(std::span<const math::Vector> a, std::span<const math::Vector> b, double dx, double dy,
                      std::span<const math::Vector> axesA, std::span<const math::Vector> axesB);

/// Crossing-number test of a point against the polygon whose vertices are the points
/// moved by (ox, oy).
bool pointInPolygon(std::span<const math::Vector> points, double ox, double oy, double px, double py);

/// Whether some edge of the moved polygon comes within the squared distance r2 of the
/// point (touching counts). A repeated vertex is a point, not an edge of no direction.
bool polygonEdgeNear(std::span<const math::Vector> points, double ox, double oy, double px, double py, double r2);

/// Pixel against pixel: b's top-left sits at (px, py) in a's pixels. Scans a's pixels from
/// floor of the overlap's start to floor of its end, both inclusive, against b's pixel at
/// floor(x - px), floor(y - py); true at the first pair whose alphas are both above 0.
/// Reads outside either bitmap are transparent.
bool alphaOverlap(const platform::BitmapData& a, const platform::BitmapData& b, double px, double py);

}  // namespace vantrel::masks::geometry
