#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/masks/hitbox.hpp"
#include "engine/math/projection.hpp"
#include "engine/math/vector.hpp"
#include "platform/geom/point.hpp"

namespace vantrel::masks {

class Circle;
class Grid;

/// A convex polygon that turns about an origin, tested by separating axes: two convex
/// shapes are apart exactly when their projections onto some axis do not overlap. Its
/// hitbox is the rounded bounding box of its points. The point list is the caller's own:
/// the polygon keeps it, not a copy, and rotating turns its points in place.
class Polygon : public Hitbox {
    VANTREL_OBJECT("com.vantrel.masks.Polygon")
public:
    using Points = std::vector<math::Vector>;
    using PointsPtr = std::shared_ptr<Points>;

    /// Fails with "The polygon needs at least 3 sides." for fewer than 3 points. Runs
    /// updateAxes, and through it generateAxes, removeDuplicateAxes, update and project;
    /// a subclass's overrides of them are not reached here (in C++ only Polygon's own
    /// versions run during its construction).
    explicit Polygon(PointsPtr points, std::optional<platform::Point> origin = std::nullopt);
    ~Polygon() override;

    /// A regular polygon inscribed in the circle of `radius` whose box starts at (0, 0),
    /// its first vertex on the left, turned about its centre by `angle` degrees.
    static std::shared_ptr<Polygon> createPolygon(std::int32_t sides = 3, double radius = 100, double angle = 0);
    /// One point from each pair of numbers, the first of the pair as y and the second as x
    /// (a missing last number reads as 0).
    static std::shared_ptr<Polygon> createFromArray(const std::vector<double>& numbers);

    // Shared scratch of the tests (not reentrant, main thread only) and the fixed axes.
    static inline math::Projection firstProj, secondProj;
    static inline const math::Vector vertical{0, 1}, horizontal{1, 0};

    /// The centre of rotation, in the points' coordinates.
    platform::Point origin;
    /// Degrees; positive turns counter-clockwise on screen.
    double _angle = 0;
    PointsPtr _points;
    /// Unit normals of the edges, one per direction.
    std::vector<math::Vector> _axes;
    /// Stand-ins for one grid cell in collideGrid.
    std::shared_ptr<Entity> _fakeEntity;
    std::shared_ptr<Hitbox> _fakeTileHitbox;
    std::vector<std::int32_t> _indicesToRemove;
    /// Where the rounded bounding box starts, relative to the mask offset (set by update).
    std::int32_t _boundsX = 0, _boundsY = 0;

    const PointsPtr& get_points() const { return _points; }
    /// A new list replaces the points and regenerates the axes.
    const PointsPtr& set_points(const PointsPtr& value);
    double get_angle() const { return _angle; }
    double set_angle(double value);

    /// generateAxes, removeDuplicateAxes, update.
    virtual void updateAxes();
    /// One unit normal per edge (from the previous vertex); an edge of no length (a
    /// repeated vertex) has no direction and gives none.
    virtual void generateAxes();
    /// Keeps one axis of each group that are equal or exactly opposite: the last one.
    virtual void removeDuplicateAxes();
    /// Turns the points about the origin, and the axes with them; the polygon's own box
    /// follows (the entity's waits for update).
    virtual void rotate(double degrees);

    /// The points' dot products with the axis, in local coordinates.
    void project(double axisX, double axisY, double& min, double& max) const override;
    /// The rounded bounding box into the entity (or the owning list's union).
    void update() override;
    /// The rounded bounding box of the points, moved by the mask offset.
    LocalBox localBox() const override;
    void debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) override;

    /// Against the other mask's box as its project() gives it (a hitbox's own box, a plain
    /// mask's entity box): the two fixed axes, then this polygon's own.
    bool collideMask(Mask& other) override;
    bool collideHitbox(Hitbox& other) override { return collideMask(other); }
    /// Both polygons' axes; touching polygons collide.
    virtual bool collidePolygon(Polygon& other);
    /// The circle's centre inside, or an edge within its radius.
    virtual bool collideCircle(Circle& circle);
    /// Every solid cell of the grid as a box.
    virtual bool collideGrid(Grid& grid);

    /// This polygon's world position: its entity's plus the mask offset.
    double worldX() const { return parentX() + _x; }
    double worldY() const { return parentY() + _y; }
    /// Separating-axis test against any mask whose entity sits at (otherX, otherY), with
    /// this polygon at (x, y).
    bool overlapsBoxOf(const Mask& other, double x, double y, double otherX, double otherY) const;

private:
    /// The rounded bounding box of the points into _boundsX, _boundsY, _width, _height.
    void measure();
};

}  // namespace vantrel::masks
