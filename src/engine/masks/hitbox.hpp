#pragma once
#include <cstdint>

#include "core/int_conv.hpp"
#include "engine/entity.hpp"
#include "engine/mask.hpp"
#include "platform/geom/rectangle.hpp"

namespace vantrel::masks {

/// A box in whole pixels relative to an entity's position.
struct LocalBox {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

/// An axis-aligned box at a whole-pixel offset from its entity, and the base of every
/// other shape: each change is copied into the entity's origin and size (or, inside a
/// mask list, into the list's union box), so the entity's own box tests agree with it.
class Hitbox : public Mask {
    VANTREL_OBJECT("com.vantrel.masks.Hitbox")
public:
    explicit Hitbox(std::int32_t width = 1, std::int32_t height = 1, std::int32_t x = 0, std::int32_t y = 0);

    std::int32_t _width = 1;
    std::int32_t _height = 1;
    /// Offset of the box's left and top edges from the entity's position.
    std::int32_t _x = 0;
    std::int32_t _y = 0;

    virtual std::int32_t get_x() const { return _x; }
    virtual std::int32_t set_x(std::int32_t value);
    virtual std::int32_t get_y() const { return _y; }
    virtual std::int32_t set_y(std::int32_t value);
    virtual std::int32_t get_width() const { return _width; }
    virtual std::int32_t set_width(std::int32_t value);
    virtual std::int32_t get_height() const { return _height; }
    virtual std::int32_t set_height(std::int32_t value);

    /// The box the shape covers, relative to its entity's position: what a mask list adds to
    /// its union. Read through the getters, so a circle answers its square.
    virtual LocalBox localBox() const { return {get_x(), get_y(), get_width(), get_height()}; }
    /// The corners of this shape's own box, not the entity's: inside a mask list the
    /// entity holds the list's union.
    void project(double axisX, double axisY, double& min, double& max) const override;

    /// Writes the entity's origin (minus the offset) and size, then tells the owning list.
    void update() override;
    bool collideMask(Mask& other) override;
    virtual bool collideHitbox(Hitbox& other);

    /// The entity's position as masks read it (camera added for camera-following
    /// entities), or 0 without an entity.
    double parentX() const { return parent ? parent->get_x() : 0; }
    double parentY() const { return parent ? parent->get_y() : 0; }
    /// This box in world coordinates.
    platform::Rectangle worldBox() const {
        return platform::Rectangle(parentX() + _x, parentY() + _y, _width, _height);
    }

protected:
    /// After a setter changed a field: the owning list recomputes its union, else the
    /// shape updates its entity.
    void changed();
};

/// An entity's own box in world coordinates: the other party of every test against a
/// plain mask.
inline platform::Rectangle entityBox(const Entity& e) {
    return platform::Rectangle(e.get_x() - e.originX, e.get_y() - e.originY, e.width, e.height);
}

}  // namespace vantrel::masks
