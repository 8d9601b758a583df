#include "engine/masks/circle.hpp"

#include "core/reflect.hpp"
#include "engine/masks/geometry.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/mask_cast.hpp"
#include "engine/masks/masklist.hpp"
#include "engine/masks/sloped_grid.hpp"
#include "engine/zod.hpp"
#include "platform/graphics.hpp"

namespace vantrel::masks {

namespace {
const Member kCircleMembers[] = {
    reflect::prop<&Circle::get_radius, &Circle::set_radius>("radius"),
};

/// a + b without overflowing: offsets and radii are whole pixels but may be anything.
std::int32_t sum(std::int32_t a, std::int32_t b) { return toInt32(static_cast<double>(a) + b); }
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Circle, Hitbox, kCircleMembers)

Circle::Circle(std::int32_t radius, std::int32_t x, std::int32_t y) {
    set_radius(radius);
    _x = sum(x, radius);
    _y = sum(y, radius);
    addCheck(Circle::kClassName,
             [](Mask& self, Mask& other) { return static_cast<Circle&>(self).collideCircle(maskCast<Circle>(other)); });
    addCheck(Grid::kClassName,
             [](Mask& self, Mask& other) { return static_cast<Circle&>(self).collideGrid(maskCast<Grid>(other)); });
    addCheck(SlopedGrid::kClassName, [](Mask& self, Mask& other) {
        return static_cast<Circle&>(self).collideSlopedGrid(maskCast<SlopedGrid>(other));
    });
}

std::int32_t Circle::set_radius(std::int32_t value) {
    if (value == _radius) return _radius;
    _radius = value;
    _squaredRadius = toInt32(static_cast<double>(value) * value);
    set_width(sum(value, value));
    set_height(sum(value, value));
    changed();
    return _radius;
}

std::int32_t Circle::set_x(std::int32_t value) {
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
    parent->originX = sum(_radius, toInt32(-static_cast<double>(_x)));
    parent->originY = sum(_radius, toInt32(-static_cast<double>(_y)));
    parent->width = parent->height = sum(_radius, _radius);
    if (list) list->update();
}

void Circle::project(double, double, double& min, double& max) const {
    min = -_radius;
    max = _radius;
}

void Circle::debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) {
    if (!parent) return;
    graphics.drawCircle((centreX() - ZOD::camera->x) * scaleX, (centreY() - ZOD::camera->y) * scaleY,
                        _radius * scaleX);
}

bool Circle::collideMask(Mask& other) {
    if (!other.parent) return false;
    const platform::Rectangle b = entityBox(*other.parent);
    return geometry::circleMeetsRect(centreX(), centreY(), _radius, _squaredRadius, b.x, b.y, b.width, b.height);
}

bool Circle::collideHitbox(Hitbox& other) {
    const platform::Rectangle b = other.worldBox();
    return geometry::circleMeetsRect(centreX(), centreY(), _radius, _squaredRadius, b.x, b.y, b.width, b.height);
}

bool Circle::collideCircle(Circle& other) {
    if (!parent || !other.parent) return false;
    return geometry::circlesOverlap(centreX(), centreY(), _radius, other.centreX(), other.centreY(), other._radius);
}

bool Circle::collideGridTile(double tileCentreX, double tileCentreY, double halfWidth, double halfHeight,
                             double centreX, double centreY) {
    return geometry::circleMeetsBox(centreX, centreY, _radius, _squaredRadius, tileCentreX, tileCentreY, halfWidth,
                                    halfHeight);
}

namespace {
/// The cells under a circle's extent; `visit(column, row, left, top)` answers whether
/// the cell collides, rows top to bottom and columns left to right.
template <class G, class Visit>
bool visitWindow(const Circle& c, const G& grid, Visit visit) {
    const double gx = grid.get_x() + grid.parentX(), gy = grid.get_y() + grid.parentY();
    const double mx = c.centreX() - gx, my = c.centreY() - gy, r = c._radius;
    const std::int32_t tw = grid.get_tileWidth(), th = grid.get_tileHeight();
    const geometry::CellSpan cols = geometry::windowSpan(mx - r, mx + r, tw, grid.columns);
    const geometry::CellSpan rows = geometry::windowSpan(my - r, my + r, th, grid.rows);
    for (std::int32_t i = rows.first; i <= rows.last; ++i)
        for (std::int32_t j = cols.first; j <= cols.last; ++j)
            if (visit(j, i, gx + static_cast<double>(j) * tw, gy + static_cast<double>(i) * th)) return true;
    return false;
}
}  // namespace

bool Circle::collideGrid(Grid& grid) {
    const double mx = centreX(), my = centreY(), tw = grid.get_tileWidth(), th = grid.get_tileHeight();
    return visitWindow(*this, grid, [&](std::int32_t j, std::int32_t i, double left, double top) {
        return grid.getTileXY(j, i) && geometry::circleMeetsRect(mx, my, _radius, _squaredRadius, left, top, tw, th);
    });
}

bool Circle::collideSlopedGrid(SlopedGrid& grid) {
    const double mx = centreX(), my = centreY(), tw = grid.get_tileWidth(), th = grid.get_tileHeight();
    return visitWindow(*this, grid, [&](std::int32_t j, std::int32_t i, double left, double top) {
        const SlopeTile& tile = grid.tileAt(j, i);
        switch (tile.type) {
            case TileType::Solid:
                return geometry::circleMeetsRect(mx, my, _radius, _squaredRadius, left, top, tw, th);
            case TileType::AboveSlope:
            case TileType::BelowSlope:
                return geometry::circleMeetsSlopeTile(tile.type, tile.slope, tile.yOffset, left, top, tw, th, mx, my,
                                                      _squaredRadius);
            default:
                return false;
        }
    });
}

}  // namespace vantrel::masks
