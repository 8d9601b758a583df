#pragma once
#include <cstdint>

#include "engine/masks/hitbox.hpp"

namespace vantrel::masks {

class Grid;
class SlopedGrid;

/// A circle of whole-pixel radius. The inherited _x and _y hold the centre's offset from
/// the entity; the x and y properties read and write the offset of its box's corner, and
/// the box (2 × radius square) is what the entity sees as its hitbox.
class Circle : public Hitbox {
    VANTREL_OBJECT("com.vantrel.masks.Circle")
public:
    /// x and y place the top-left corner of the circle's box. Runs set_radius, and
    /// through it set_width and set_height; a subclass's overrides of them are not
    /// reached here (in C++ only Circle's own versions run during its construction).
    explicit Circle(std::int32_t radius = 1, std::int32_t x = 0, std::int32_t y = 0);

    std::int32_t _radius = 0;
    /// radius × radius, saturated to the int32 range; the tests square the radius in double.
    std::int32_t _squaredRadius = 0;

    std::int32_t get_radius() const { return _radius; }
    virtual std::int32_t set_radius(std::int32_t value);
    std::int32_t get_x() const override { return _x - _radius; }
    std::int32_t set_x(std::int32_t value) override;
    std::int32_t get_y() const override { return _y - _radius; }
    std::int32_t set_y(std::int32_t value) override;

    void update() override;
    /// -radius to radius on every axis; the caller adds the centre's own projection.
    void project(double axisX, double axisY, double& min, double& max) const override;
    void debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) override;

    bool collideMask(Mask& other) override;
    bool collideHitbox(Hitbox& other) override;
    /// Strict: circles that only touch do not collide. Both need an entity.
    virtual bool collideCircle(Circle& other);
    /// Each solid cell under the circle's extent, as a box.
    virtual bool collideGrid(Grid& grid);
    /// Each cell under the circle's extent: solid cells as boxes, slope cells by the disk
    /// reaching the part of the cell on the solid side of their line.
    virtual bool collideSlopedGrid(SlopedGrid& grid);
    /// This circle, centred at (centreX, centreY), against one box given by its centre and
    /// half sizes.
    virtual bool collideGridTile(double tileCentreX, double tileCentreY, double halfWidth, double halfHeight,
                                 double centreX, double centreY);

    /// The centre in world coordinates (the offset alone without an entity).
    double centreX() const { return parentX() + _x; }
    double centreY() const { return parentY() + _y; }
};

}  // namespace vantrel::masks
