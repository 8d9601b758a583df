/*
 * A Hitbox keeps its offset and size as whole pixels and copies them into its entity, so the
 * entity's own box tests agree with the shape. Every setter leaves early when the value is
 * unchanged. Otherwise it calls changed(), which lets the owning list rebuild its union, or else
 * writes the entity directly.
 */
#include "engine/masks/hitbox.hpp"

#include <algorithm>

#include "core/reflect.hpp"
#include "engine/masks/geometry.hpp"
#include "engine/masks/masklist.hpp"

namespace vantrel::masks {

namespace {
// The names under which the raw fields and the getter/setter pairs are registered with the class.
const Member kHitboxMembers[] = {
    reflect::field<&Hitbox::_width>("_width"),
    reflect::field<&Hitbox::_height>("_height"),
    reflect::field<&Hitbox::_x>("_x"),
    reflect::field<&Hitbox::_y>("_y"),
    reflect::prop<&Hitbox::get_width, &Hitbox::set_width>("width"),
    reflect::prop<&Hitbox::get_height, &Hitbox::set_height>("height"),
    reflect::prop<&Hitbox::get_x, &Hitbox::set_x>("x"),
    reflect::prop<&Hitbox::get_y, &Hitbox::set_y>("y"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Hitbox, Mask, kHitboxMembers)

Hitbox::Hitbox(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y)
    : _width(width), _height(height), _x(x), _y(y) {
    addPairsOf(kClassName);
}

void Hitbox::changed() {
    // Inside a list, the entity holds the list's union, so a child's change must go through the
    // list; writing the child's own box here would overwrite that union.
    if (list) list->update();
    else if (parent) update();
}

std::int32_t Hitbox::set_x(std::int32_t value) {
    if (value == _x) return _x;
    _x = value;
    changed();
    return _x;
}

std::int32_t Hitbox::set_y(std::int32_t value) {
    if (value == _y) return _y;
    _y = value;
    changed();
    return _y;
}

std::int32_t Hitbox::set_width(std::int32_t value) {
    if (value == _width) return _width;
    _width = value;
    changed();
    return _width;
}

std::int32_t Hitbox::set_height(std::int32_t value) {
    if (value == _height) return _height;
    _height = value;
    changed();
    return _height;
}

void Hitbox::update() {
    if (!parent) return;
    // The origin is the negated offset. With _x = -8, originX is 8, and entityBox's left edge, x -
    // 8, matches worldBox.
    parent->originX = toInt32(-static_cast<double>(_x));
    parent->originY = toInt32(-static_cast<double>(_y));
    parent->width = _width;
    parent->height = _height;
    // This passes a nested list's new union up to the list that holds it.
    if (list) list->update();
}

void Hitbox::project(double axisX, double axisY, double& min, double& max) const {
    // For an axis-aligned box, the extreme corners along an axis split into a per-axis minimum and
    // maximum. With axis (1, 0), x 2 and width 3, the box projects onto 2 to 5.
    const double left = _x, top = _y, right = left + _width, bottom = top + _height;
    const double xs[2] = {left * axisX, right * axisX}, ys[2] = {top * axisY, bottom * axisY};
    min = std::min(xs[0], xs[1]) + std::min(ys[0], ys[1]);
    max = std::max(xs[0], xs[1]) + std::max(ys[0], ys[1]);
}

bool Hitbox::collideMask(Mask& other) {
    if (!other.parent) return false;
    // The other party is its entity's whole box, not its own shape.
    return geometry::boxesOverlap(worldBox(), entityBox(*other.parent));
}

bool Hitbox::collideHitbox(Hitbox& other) { return geometry::boxesOverlap(worldBox(), other.worldBox()); }

}  // namespace vantrel::masks
