/*
 * Builds a `geometry::Disc` from the circle's world centre and passes it to the shared geometry
 * tests for every kind of mask it meets. `_x` and `_y` hold the centre, while the x and y
 * properties read and write the box corner, which is the centre minus the radius. Each setter
 * compares the new value with the stored one, writes it and calls `changed()` only when something
 * differs. `update` pushes the box's origin and size onto the entity. The grid tests visit only
 * the cells under the circle's extent, through `visitWindow`.
 */
#include "engine/masks/circle.hpp"

#include "core/reflect.hpp"
#include "engine/masks/geometry.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/masklist.hpp"
#include "engine/masks/sloped_grid.hpp"
#include "engine/zod.hpp"
#include "platform/display/graphics.hpp"

namespace vantrel::masks {

namespace {
// Reflection table: "radius" reads and writes through `get_radius` and `set_radius`, so the width,
// height and square stay in step.
const Member kCircleMembers[] = {
    reflect::prop<&Circle::get_radius, &Circle::set_radius>("radius"),
};

/// a + b without overflowing: offsets and radii are whole pixels but may be anything.
std::int32_t sum(std::int32_t a, std::int32_t b) { return toInt32(static_cast<double>(a) + b); }

/// The circle as the geometry sees it, centred at `centre`. The square is taken in double:
/// the stored whole square saturates above a radius of 46 340.
geometry::Disc discAt(const Circle& c, geometry::Vec2 centre) {
    const double r = c._radius;
    return {centre, r, r * r};
}

// The centre in world coordinates, or the offset alone when there is no entity.
geometry::Disc disc(const Circle& c) { return discAt(c, {c.centreX(), c.centreY()}); }
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Circle, Hitbox, kCircleMembers)

Circle::Circle(std::int32_t radius, std::int32_t x, std::int32_t y) {
    // Runs before the centre is placed, so width and height are already the diameter; a radius of
    // 0 equals the initial `_radius` and returns early. Corner to centre: radius 5 at x 10 stores
    // `_x` = 15.
    set_radius(radius);
    _x = sum(x, radius);
    _y = sum(y, radius);
    addPairsOf(kClassName);
}

std::int32_t Circle::set_radius(std::int32_t value) {
    // The same radius returns early, without `changed()`.
    if (value == _radius) return _radius;
    _radius = value;
    // Squared in double and then narrowed, so a large radius saturates instead of overflowing.
    _squaredRadius = toInt32(static_cast<double>(value) * value);
    set_width(sum(value, value));
    set_height(sum(value, value));
    changed();
    return _radius;
}

std::int32_t Circle::set_x(std::int32_t value) {
    // The argument is the corner, so the stored centre is corner plus radius: radius 4,
    // `set_x(10)` stores 14 and `get_x` gives back 10.
    const std::int32_t centre = sum(value, _radius);
    if (centre == _x) return get_x();
    _x = centre;
    changed();
    return get_x();
}

std::int32_t Circle::set_y(std::int32_t value) {
    const std::int32_t centre = sum(value, _radius);
    if (centre == _y) return get_y();
    _y = centre;
    changed();
    return get_y();
}

void Circle::update() {
    if (!parent) return;
    // Origin is radius minus centre: radius 4, `_x` 14 gives originX -10. The centre is negated in
    // double because -INT32_MIN does not fit.
    parent->originX = sum(_radius, toInt32(-static_cast<double>(_x)));
    parent->originY = sum(_radius, toInt32(-static_cast<double>(_y)));
    parent->width = parent->height = sum(_radius, _radius);
    if (list) list->update();
}

void Circle::project(double, double, double& min, double& max) const {
    // The axis is ignored because a disc projects to the same half-width on any axis.
    min = -_radius;
    max = _radius;
}

void Circle::debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) {
    if (!parent) return;
    // Only `scaleX` scales the radius, so a non-uniform scale still draws a round circle.
    graphics.drawCircle((centreX() - ZOD::camera->x) * scaleX, (centreY() - ZOD::camera->y) * scaleY,
                        _radius * scaleX);
}

bool Circle::collideMask(Mask& other) {
    // The other mask is tested by its entity's box; this circle without an entity uses its offset
    // as the centre.
    if (!other.parent) return false;
    return geometry::circleMeetsRect(disc(*this), entityBox(*other.parent));
}

bool Circle::collideHitbox(Hitbox& other) {
    return geometry::circleMeetsRect(disc(*this), other.worldBox());
}

bool Circle::collideCircle(Circle& other) {
    if (!parent || !other.parent) return false;
    return geometry::circlesOverlap(disc(*this), disc(other));
}

bool Circle::collideGridTile(double tileCentreX, double tileCentreY, double halfWidth, double halfHeight,
                             double centreX, double centreY) {
    // The centre comes from the caller, not from this circle's own position.
    return geometry::circleMeetsBox(discAt(*this, {centreX, centreY}),
                                    {{tileCentreX, tileCentreY}, halfWidth, halfHeight});
}

namespace {
/// The cells under a circle's extent; `visit(column, row, left, top)` answers whether
/// the cell collides, rows top to bottom and columns left to right.
template <class G, class Visit>
bool visitWindow(const Circle& c, const G& grid, Visit visit) {
    // The grid's world corner; `mx` and `my` are the centre relative to it.
    const double gx = grid.get_x() + grid.parentX(), gy = grid.get_y() + grid.parentY();
    const double mx = c.centreX() - gx, my = c.centreY() - gy, r = c._radius;
    const std::int32_t tw = grid.get_tileWidth(), th = grid.get_tileHeight();
    // Example: mx 10, r 3 and tw 8 give a low end of 7 (floor 0) and a high end of 13 (ceil 2), so
    // columns 0 to 1.
    const geometry::CellSpan cols = geometry::windowSpan(mx - r, mx + r, tw, grid.columns);
    const geometry::CellSpan rows = geometry::windowSpan(my - r, my + r, th, grid.rows);
    // Rows are the outer loop; the first cell that answers true ends the walk.
    for (std::int32_t i = rows.first; i <= rows.last; ++i)
        for (std::int32_t j = cols.first; j <= cols.last; ++j)
            if (visit(j, i, gx + static_cast<double>(j) * tw, gy + static_cast<double>(i) * th)) return true;
    return false;
}
}  // namespace

bool Circle::collideGrid(Grid& grid) {
    // The disc is built once, before the walk, and not once per cell.
    const geometry::Disc d = disc(*this);
    const double tw = grid.get_tileWidth(), th = grid.get_tileHeight();
    return visitWindow(*this, grid, [&](std::int32_t j, std::int32_t i, double left, double top) {
        // The geometry runs only for cells that `getTileXY` reports as set.
        return grid.getTileXY(j, i) && geometry::circleMeetsRect(d, {left, top, tw, th});
    });
}

bool Circle::collideSlopedGrid(SlopedGrid& grid) {
    const geometry::Disc d = disc(*this);
    const double tw = grid.get_tileWidth(), th = grid.get_tileHeight();
    return visitWindow(*this, grid, [&](std::int32_t j, std::int32_t i, double left, double top) {
        const SlopeTile& tile = grid.tileAt(j, i);
        const platform::Rectangle cell(left, top, tw, th);
        // Solid cells collide as whole boxes and slope cells by their line; every other tile type
        // never collides.
        switch (tile.type) {
            case TileType::Solid:
                return geometry::circleMeetsRect(d, cell);
            case TileType::AboveSlope:
            case TileType::BelowSlope:
                return geometry::circleMeetsSlopeTile({tile.type, tile.slope, tile.yOffset}, cell, d);
            default:
                return false;
        }
    });
}

}  // namespace vantrel::masks
