/*
 * Builds a convex polygon mask, keeps its edge normals and box up to date, and answers its
 * collision tests by separating axes. Construction or a new point list regenerates the normals and
 * drops parallel ones. A turn rotates points and normals in place about the origin and re-measures
 * the rounded bounding box, which update then pushes into the owning mask list or the entity.
 * Every test works in the polygon's local point coordinates and carries the difference in position
 * as a shift of one projection, so no point is moved into world space. The static firstProj and
 * secondProj are scratch shared by all polygons, so two tests must never interleave.
 */
#include "engine/masks/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/failure.hpp"
#include "core/reflect.hpp"
#include "engine/masks/circle.hpp"
#include "engine/masks/geometry.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/masklist.hpp"
#include "engine/zod.hpp"
#include "platform/display/graphics.hpp"

namespace vantrel::masks {

namespace {
// Exposes angle by name through the getter and setter, so a write by name goes through set_angle
// and turns the points.
const Member kPolygonMembers[] = {
    reflect::prop<&Polygon::get_angle, &Polygon::set_angle>("angle"),
};

const char* const kTooFewSides = "The polygon needs at least 3 sides.";

/// Whether the two projections, the first moved by `shift`, overlap.
bool overlapShifted(math::Projection& first, double shift, const math::Projection& second) {
    // Mutates first in place; each caller projects it again before every use, so one shift never
    // carries over to the next axis.
    first.shift(shift);
    return first.overlaps(second);
}

/// Where a cell index range starts or ends: a whole number when finite, else the fallback.
std::int32_t cellBound(double v, std::int32_t fallback) { return std::isfinite(v) ? floorInt32(v) : fallback; }
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Polygon, Hitbox, kPolygonMembers)

Polygon::Polygon(PointsPtr points, std::optional<platform::Point> origin_) {
    // The null check comes first, so a null pointer fails with the same message instead of being
    // dereferenced.
    if (!points || points->size() < 3) fail(kTooFewSides);
    _points = std::move(points);
    _fakeEntity = std::make_shared<Entity>(0, 0);
    _fakeTileHitbox = std::make_shared<Hitbox>();
    // Adds the shape-pair rows keyed by Polygon's class name, so collide can reach collideGrid,
    // collideCircle and collidePolygon.
    addPairsOf(kClassName);
    if (origin_) origin = *origin_;
    // The given points count as unturned; updateAxes then derives the normals and the box from
    // them.
    _angle = 0;
    updateAxes();
}

Polygon::~Polygon() = default;

std::shared_ptr<Polygon> Polygon::createPolygon(std::int32_t sides, double radius, double angle) {
    if (sides < 3) fail(kTooFewSides);
    auto points = std::make_shared<Points>();
    points->reserve(static_cast<std::size_t>(sides));
    for (std::int32_t i = 0; i < sides; ++i) {
        // Starting at pi puts vertex 0 at the leftmost point; with sides = 4 and radius = 100 the
        // vertices are (0,100), (100,0), (200,100), (100,200).
        const double a = i * 2 * M_PI / sides + M_PI;
        points->emplace_back(radius + std::cos(a) * radius, radius + std::sin(a) * radius);
    }
    auto polygon = std::make_shared<Polygon>(points);
    // The origin is set before set_angle so the turn is about the circle's centre; set_angle
    // returns at once for angle 0.
    polygon->origin.setTo(radius, radius);
    polygon->set_angle(angle);
    return polygon;
}

std::shared_ptr<Polygon> Polygon::createFromArray(const std::vector<double>& numbers) {
    auto points = std::make_shared<Points>();
    // Rounding up counts a trailing odd number as a point: 5 numbers give 3 points, the last being
    // (0, numbers[4]).
    points->reserve((numbers.size() + 1) / 2);
    for (std::size_t k = 0; k < numbers.size(); k += 2)
        points->emplace_back(k + 1 < numbers.size() ? numbers[k + 1] : 0.0, numbers[k]);
    return std::make_shared<Polygon>(points);
}

const Polygon::PointsPtr& Polygon::set_points(const PointsPtr& value) {
    // The same pointer returns early without regenerating axes, so points edited in place through
    // it need updateAxes called directly.
    if (value == _points) return _points;
    // Only a null list fails here; a non-null list's size is not checked.
    if (!value) fail(kTooFewSides);
    _points = value;
    updateAxes();
    return _points;
}

double Polygon::set_angle(double value) {
    if (value == _angle) return _angle;
    // Turns by the difference, so going from 30 to 90 rotates by 60; update runs only when
    // attached, since it writes into a list or an entity.
    rotate(value - _angle);
    if (list || parent) update();
    return _angle;
}

void Polygon::updateAxes() {
    generateAxes();
    removeDuplicateAxes();
    update();
}

void Polygon::generateAxes() {
    _axes.clear();
    _indicesToRemove.clear();
    const Points& p = *_points;
    // j trails i by one and starts at the last vertex, so the first edge closes the loop from the
    // last point to the first.
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const double ex = p[i].x - p[j].x, ey = p[i].y - p[j].y;
        const double length = std::sqrt(ex * ex + ey * ey);
        // A repeated vertex leaves an edge of no direction: its "normal" would be NaN and
        // never separate anything.
        if (!(length > 0) || !std::isfinite(length)) continue;
        // (ey, -ex) over the length is the edge turned a quarter and made unit length; edge (3, 4)
        // gives (0.8, -0.6).
        _axes.emplace_back(ey / length, -ex / length);
    }
}

void Polygon::removeDuplicateAxes() {
    _indicesToRemove.clear();
    const std::size_t n = _axes.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const math::Vector &a = _axes[i], &b = _axes[j];
            // Equal or opposite normals give the same separation test, so one of them is enough;
            // exact comparison merges only bit-equal pairs.
            if ((a.x == b.x && a.y == b.y) || (a.x == -b.x && a.y == -b.y)) {
                // i is marked at its first later match, so only the last of each group survives;
                // indices go in rising order, which the compaction below relies on.
                _indicesToRemove.push_back(static_cast<std::int32_t>(i));
                break;
            }
        }
    // Compacts in place, walking the sorted removal list with next.
    std::size_t kept = 0, next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (next < _indicesToRemove.size() && static_cast<std::size_t>(_indicesToRemove[next]) == i) {
            ++next;
            continue;
        }
        if (kept != i) _axes[kept] = _axes[i];
        ++kept;
    }
    _axes.resize(kept);
}

void Polygon::rotate(double degrees) {
    _angle += degrees;
    // Negated radians: with y growing downward, positive degrees turn counter-clockwise on screen;
    // 90 gives r = -pi/2, moving a point right of the origin to straight above it.
    const double r = degrees * (M_PI / -180);
    for (math::Vector& p : *_points) {
        const double dx = p.x - origin.x, dy = p.y - origin.y;
        // Polar form keeps each point's distance from the origin while changing only its angle.
        const double length = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx) + r;
        p.x = origin.x + length * std::cos(a);
        p.y = origin.y + length * std::sin(a);
    }
    // Axes are unit directions, so they turn about zero rather than the origin and stay unit
    // length.
    for (math::Vector& axis : _axes) {
        const double a = std::atan2(axis.y, axis.x) + r;
        axis.x = std::cos(a);
        axis.y = std::sin(a);
    }
    // The own box follows the turn at once, attached or not: a list that takes the polygon
    // in later reads it.
    measure();
}

void Polygon::project(double axisX, double axisY, double& min, double& max) const {
    const geometry::Interval i = geometry::projectPoints(*_points, {axisX, axisY});
    min = i.min;
    max = i.max;
}

void Polygon::measure() {
    project(horizontal.x, horizontal.y, firstProj.min, firstProj.max);
    project(vertical.x, vertical.y, secondProj.min, secondProj.max);
    // Each value rounds half up: a minimum x of 2.4 gives 2, and a width of 10.5 gives 11.
    _boundsX = floorInt32(firstProj.min + 0.5);
    _boundsY = floorInt32(secondProj.min + 0.5);
    _width = floorInt32(firstProj.max - firstProj.min + 0.5);
    _height = floorInt32(secondProj.max - secondProj.min + 0.5);
}

void Polygon::update() {
    measure();
    // A list recomputes its union from its members; otherwise the entity takes this box directly,
    // its origin being the negated box corner.
    if (list) {
        list->update();
    } else if (parent) {
        const LocalBox box = localBox();
        parent->originX = toInt32(-static_cast<double>(box.x));
        parent->originY = toInt32(-static_cast<double>(box.y));
        parent->width = box.width;
        parent->height = box.height;
    }
}

LocalBox Polygon::localBox() const {
    // _x and _y are the mask's offset inside its entity.
    return {toInt32(static_cast<double>(_boundsX) + _x), toInt32(static_cast<double>(_boundsY) + _y), _width, _height};
}

void Polygon::debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) {
    if (!parent) return;
    const double sx = worldX() - ZOD::camera->x, sy = worldY() - ZOD::camera->y;
    const Points& p = *_points;
    graphics.beginFill(0x0000FF, 0.3);
    if (!p.empty()) {
        // Starts at the last vertex so that the first lineTo draws the closing edge.
        graphics.moveTo((p.back().x + sx) * scaleX, (p.back().y + sy) * scaleY);
        for (const math::Vector& v : p) graphics.lineTo((v.x + sx) * scaleX, (v.y + sy) * scaleY);
    }
    graphics.endFill();
    graphics.drawCircle((origin.x + sx) * scaleX, (origin.y + sy) * scaleY, 2);
}

bool Polygon::overlapsBoxOf(const Mask& other, double x, double y, double otherX, double otherY) const {
    // Both shifts are this position minus the other's; along an axis a the shift is a's dot
    // product with (dx, dy).
    const double dx = x - otherX, dy = y - otherY;
    // The two fixed axes come first: they are the other box's edge normals and reject most misses
    // before any polygon axis.
    project(vertical.x, vertical.y, firstProj.min, firstProj.max);
    other.project(vertical.x, vertical.y, secondProj.min, secondProj.max);
    if (!overlapShifted(firstProj, dy, secondProj)) return false;
    project(horizontal.x, horizontal.y, firstProj.min, firstProj.max);
    other.project(horizontal.x, horizontal.y, secondProj.min, secondProj.max);
    if (!overlapShifted(firstProj, dx, secondProj)) return false;
    for (const math::Vector& a : _axes) {
        project(a.x, a.y, firstProj.min, firstProj.max);
        other.project(a.x, a.y, secondProj.min, secondProj.max);
        if (!overlapShifted(firstProj, a.x * dx + a.y * dy, secondProj)) return false;
    }
    return true;
}

bool Polygon::collideMask(Mask& other) {
    // Both masks need an entity, because the positions are read from them.
    if (!parent || !other.parent) return false;
    return overlapsBoxOf(other, worldX(), worldY(), other.parent->get_x(), other.parent->get_y());
}

bool Polygon::collidePolygon(Polygon& other) {
    if (!parent) return false;
    // Only this polygon's parent is checked; the other's position comes from worldX and worldY.
    const geometry::Vec2 offset{worldX() - other.worldX(), worldY() - other.worldY()};
    return geometry::pointSetsOverlap(*_points, *other._points, offset, _axes, other._axes);
}

bool Polygon::collideCircle(Circle& circle) {
    if (!parent) return false;
    const double r = circle._radius;
    const geometry::Disc disc{{circle.centreX(), circle.centreY()}, r, r * r};
    const geometry::Vec2 offset{worldX(), worldY()};
    // A centre inside covers a circle lying wholly within the polygon, which the edge test alone
    // would miss.
    if (geometry::pointInPolygon(*_points, offset, disc.centre)) return true;
    return geometry::polygonEdgeNear(*_points, offset, disc);
}

bool Polygon::collideGrid(Grid& grid) {
    if (!parent || !grid.parent) return false;
    const std::int32_t tw = grid.get_tileWidth(), th = grid.get_tileHeight();
    // A grid with no cells or zero-sized tiles cannot be hit, and the checks also keep the
    // divisions below away from zero.
    if (tw <= 0 || th <= 0 || grid.columns <= 0 || grid.rows <= 0) return false;
    // The cells are placed from the grid's own corner: inside a mask list the entity's
    // origin is the list's union, not the grid's.
    Hitbox& tile = *_fakeTileHitbox;
    Entity& cell = *_fakeEntity;
    // The tile box sits at the cell entity's corner and is exactly one tile in size.
    tile._x = tile._y = 0;
    tile._width = tw;
    tile._height = th;
    tile.parent = &cell;
    cell.setHitbox(tw, th);
    const double gx = grid.parentX() + grid._x, gy = grid.parentY() + grid._y;
    // A cell whose box misses the polygon's extent on the x or y axis fails the first two
    // axes of the test, so only the cells across that extent (and one more on each side,
    // for rounding) are tested: the same answer, without walking the whole map.
    double minX, maxX, minY, maxY;
    project(horizontal.x, horizontal.y, minX, maxX);
    project(vertical.x, vertical.y, minY, maxY);
    // Each bound widens by one cell and is clamped to the grid; with tw = 16, the grid at x 0,
    // world x 40 and minX 0, c0 = floor(40/16 - 1) = 1; a non-finite bound falls back to the
    // grid's edge.
    const std::int32_t c0 = std::max(cellBound((worldX() + minX - gx) / tw - 1, 0), 0);
    const std::int32_t c1 = std::min(cellBound((worldX() + maxX - gx) / tw + 1, grid.columns), grid.columns - 1);
    const std::int32_t r0 = std::max(cellBound((worldY() + minY - gy) / th - 1, 0), 0);
    const std::int32_t r1 = std::min(cellBound((worldY() + maxY - gy) / th + 1, grid.rows), grid.rows - 1);
    for (std::int32_t r = r0; r <= r1; ++r)
        for (std::int32_t c = c0; c <= c1; ++c) {
            if (!grid.getTileXY(c, r)) continue;
            cell.x = gx + static_cast<double>(c) * tw;
            cell.y = gy + static_cast<double>(r) * th;
            // collideHitbox goes through collideMask, which reads the cell entity's x and y, so
            // each solid cell is tested at its own corner.
            if (collideHitbox(tile)) return true;
        }
    return false;
}

}  // namespace vantrel::masks
