/*
 * A Pixelmask takes a checked bitmap and sizes its box from it. Two pixel masks are compared by
 * the offset between their world top-left corners, which is passed with both bitmaps to the
 * alpha-overlap test.
 */
#include "engine/masks/pixelmask.hpp"

#include "core/failure.hpp"
#include "engine/masks/geometry.hpp"
#include "engine/zod.hpp"

namespace vantrel::masks {

VANTREL_DEFINE_CLASS(Pixelmask, Hitbox)

namespace {
const platform::BitmapDataPtr& checkedSource(const platform::BitmapDataPtr& bitmap) {
    // The bitmap reference is returned so that it can be assigned in one step.
    if (!bitmap) fail("Invalid Pixelmask source image.");
    return bitmap;
}
}  // namespace

Pixelmask::Pixelmask(platform::BitmapDataPtr source, std::int32_t x, std::int32_t y) {
    // The fields are written directly, without the setters, so construction triggers no change
    // chain.
    _data = checkedSource(source);
    _width = _data->width();
    _height = _data->height();
    _x = x;
    _y = y;
    addPairsOf(kClassName);
}

Pixelmask::Pixelmask(const std::string& source, std::int32_t x, std::int32_t y)
    : Pixelmask(ZOD::getBitmap(source), x, y) {}

const platform::BitmapDataPtr& Pixelmask::set_data(const platform::BitmapDataPtr& bitmap) {
    _data = checkedSource(bitmap);
    _width = _data->width();
    _height = _data->height();
    // A new bitmap resizes the box, which is then written to the entity.
    update();
    return _data;
}

bool Pixelmask::collidePixelmask(Pixelmask& other) {
    if (!parent || !other.parent) return false;
    // The offset is the other mask's corner minus this one's: this mask at (10, 5) and the other
    // at (14, 8) give (4, 3).
    const geometry::Vec2 offset{other.parentX() + other._x - (parentX() + _x),
                                other.parentY() + other._y - (parentY() + _y)};
    return geometry::alphaOverlap(*_data, *other._data, offset);
}

}  // namespace vantrel::masks
