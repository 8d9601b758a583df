#pragma once
// The shapes' collision tests as plain geometry over small values (points, discs, boxes,
// slope lines) and bitmaps: no entity, mask or scene in sight. The masks work out world
// positions and call these.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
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

/// A point or an offset. Plain numbers: math::Vector is an object with a class table.
struct Vec2 {
    double x = 0, y = 0;
};

/// A circle: centre, radius and squared radius. The square is carried, not worked out,
/// because the edge and corner tests compare squared distances and a circle mask keeps
/// its own (whole) square.
struct Disc {
    Vec2 centre;
    double radius = 0, radius2 = 0;
};

/// A box given by its centre and half sizes, the form the circle's corner test uses.
/// Boxes given by their top-left corner and size are platform::Rectangle.
struct CentredBox {
    Vec2 centre;
    double halfWidth = 0, halfHeight = 0;
};

/// A slope tile's line and the side of it that is solid: `slope` is the drop in y per
/// unit of x, `yOffset` the line's height at the cell's left edge below its top.
struct Slope {
    TileType type = TileType::Empty;
    double slope = 0, yOffset = 0;
};

/// Where a set of points falls on an axis.
struct Interval {
    double min = 0, max = 0;
};

/// Strict overlap: boxes that share an edge or a corner do not collide. Unlike
/// Rectangle::intersects, a box of no width still counts when it lies inside the other.
constexpr bool boxesOverlap(const platform::Rectangle& a, const platform::Rectangle& b) {
    return b.x < a.x + a.width && b.y < a.y + a.height && a.x < b.x + b.width && a.y < b.y + b.height;
}

/// A circle against a box given by its centre and half sizes. Touching counts.
inline bool circleMeetsBox(const Disc& disc, const CentredBox& box) {
    const double dx = std::abs(disc.centre.x - box.centre.x), dy = std::abs(disc.centre.y - box.centre.y);
    const double hw = box.halfWidth, hh = box.halfHeight;
    if (dx > hw + disc.radius || dy > hh + disc.radius) return false;
    if (dx <= hw || dy <= hh) return true;
    const double ex = dx - hw, ey = dy - hh;
    return ex * ex + ey * ey <= disc.radius2;
}

/// The same test for a box given by its top-left corner and size.
inline bool circleMeetsRect(const Disc& disc, const platform::Rectangle& box) {
    const double hw = box.width * 0.5, hh = box.height * 0.5;
    return circleMeetsBox(disc, CentredBox{{box.x + hw, box.y + hh}, hw, hh});
}

/// Strict: circles that only touch do not collide. Reads the radii, not their squares.
inline bool circlesOverlap(const Disc& a, const Disc& b) {
    const double dx = b.centre.x - a.centre.x, dy = b.centre.y - a.centre.y, reach = a.radius + b.radius;
    return reach * reach > dx * dx + dy * dy;
}

/// Whether the point lies in the solid part of a slope tile in its cell; the line depends
/// on the cell's corner and width only. The line itself belongs to the part above it.
inline bool pointInSlope(const Slope& tile, const platform::Rectangle& cell, Vec2 point) {
    const double dy = tile.slope * cell.width;
    const bool below = cell.width * (point.y - (cell.y + tile.yOffset)) > dy * (point.x - cell.x);
    if (tile.type == TileType::AboveSlope) return !below;
    if (tile.type == TileType::BelowSlope) return below;
    return false;
}

/// The solid part of a slope tile in its cell: the cell cut by the tile's line, a convex
/// polygon of at most five corners, none when nothing of the cell is solid. It is the
/// part's closure: the line counts for both kinds of tile. A line that is no number keeps
/// the corners that the point rule calls solid.
struct SlopePart {
    std::array<math::Vector, 5> corners;
    std::size_t count = 0;
    std::span<const math::Vector> points() const { return {corners.data(), count}; }
};
SlopePart slopePart(const Slope& tile, const platform::Rectangle& cell);

/// A circle against a slope tile in its cell: a centre inside the cell answers by the point
/// rule when it lies in the solid part; otherwise the disk must reach the cell's solid part
/// (touching counts). Reads the centre and the squared radius. The line beyond the cell
/// counts for nothing.
bool circleMeetsSlopeTile(const Slope& tile, const platform::Rectangle& cell, const Disc& disc);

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
inline Interval projectPoints(std::span<const math::Vector> points, Vec2 axis) {
    if (points.empty()) return {};
    // Two running pairs halve the chain of dependent comparisons.
    double lo = points[0].x * axis.x + points[0].y * axis.y, hi = lo, lo2 = lo, hi2 = lo;
    std::size_t i = 1;
    for (; i + 1 < points.size(); i += 2) {
        const double v = points[i].x * axis.x + points[i].y * axis.y;
        const double w = points[i + 1].x * axis.x + points[i + 1].y * axis.y;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
        lo2 = w < lo2 ? w : lo2;
        hi2 = w > hi2 ? w : hi2;
    }
    if (i < points.size()) {
        const double v = points[i].x * axis.x + points[i].y * axis.y;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    return {lo2 < lo ? lo2 : lo, hi2 > hi ? hi2 : hi};
}

/// Whether the projections of two point sets onto the axis overlap, the first moved by
/// `shift` along it; touching counts.
inline bool overlapOnAxis(std::span<const math::Vector> a, std::span<const math::Vector> b, Vec2 axis,
                          double shift) {
    const Interval pa = projectPoints(a, axis), pb = projectPoints(b, axis);
    return !(pb.max < pa.min + shift || pb.min > pa.max + shift);
}

/// The separating-axis test of two point sets over the axes of both (axesA, then axesB):
/// true when no axis separates them. The first set sits at `offset` from the second.
bool pointSetsOverlap(std::span<const math::Vector> a, std::span<const math::Vector> b, Vec2 offset,
                      std::span<const math::Vector> axesA, std::span<const math::Vector> axesB);

/// Crossing-number test of a point against the polygon whose vertices are the points
/// moved by `offset`.
bool pointInPolygon(std::span<const math::Vector> points, Vec2 offset, Vec2 point);

/// Whether some edge of the moved polygon comes within the disc's radius of its centre
/// (touching counts); reads the squared radius. A repeated vertex is a point, not an edge
/// of no direction.
bool polygonEdgeNear(std::span<const math::Vector> points, Vec2 offset, const Disc& disc);

/// Pixel against pixel: b's top-left sits at `offset` in a's pixels. Scans a's pixels from
/// floor of the overlap's start to floor of its end, both inclusive, against b's pixel at
/// floor(x - offset.x), floor(y - offset.y); true at the first pair whose alphas are both
/// above 0. Reads outside either bitmap are transparent.
bool alphaOverlap(const platform::BitmapData& a, const platform::BitmapData& b, Vec2 offset);

}  // namespace vantrel::masks::geometry
