/*
 * Screen owns a platform sprite whose transform matrix carries the view offset, origin, scale and
 * rotation; every setter that changes a value rebuilds that matrix through update. The scale
 * setters also keep fullScaleX and fullScaleY as products of the axis and overall scales and raise
 * needsResize. In BUFFER render mode, resize creates two window-sized bitmaps under the sprite and
 * points ZOD::buffer at the first. After that, swap moves ZOD::buffer to the other bitmap, refresh
 * clears ZOD::buffer with the colour, and redraw shows the bitmap at _current and hides the other.
 * capture clones the bitmap at _current.
 */
#include "engine/screen.hpp"

#include <cstddef>

#include "core/failure.hpp"
#include "core/int_conv.hpp"
#include "core/reflect.hpp"
#include "engine/engine.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/image.hpp"
#include "engine/zod.hpp"

namespace vantrel {

namespace {
// Name-to-accessor table for reflection: prop entries pair a getter with a setter, getter entries
// have no setter, and field entries bind the public members directly.
const Member kScreenMembers[] = {
    reflect::prop<&Screen::get_x, &Screen::set_x>("x"),
    reflect::prop<&Screen::get_y, &Screen::set_y>("y"),
    reflect::prop<&Screen::get_originX, &Screen::set_originX>("originX"),
    reflect::prop<&Screen::get_originY, &Screen::set_originY>("originY"),
    reflect::prop<&Screen::get_scaleX, &Screen::set_scaleX>("scaleX"),
    reflect::prop<&Screen::get_scaleY, &Screen::set_scaleY>("scaleY"),
    reflect::prop<&Screen::get_scale, &Screen::set_scale>("scale"),
    reflect::getter<&Screen::fullScaleX>("fullScaleX"),
    reflect::getter<&Screen::fullScaleY>("fullScaleY"),
    reflect::field<&Screen::needsResize>("needsResize"),
    reflect::field<&Screen::width>("width"),
    reflect::field<&Screen::height>("height"),
    reflect::prop<&Screen::get_color, &Screen::set_color>("color"),
    reflect::prop<&Screen::get_angle, &Screen::set_angle>("angle"),
    reflect::prop<&Screen::get_smoothing, &Screen::set_smoothing>("smoothing"),
    reflect::getter<&Screen::get_mouseX>("mouseX"),
    reflect::getter<&Screen::get_mouseY>("mouseY"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Screen, Object, kScreenMembers)

Screen::Screen() : _sprite(std::make_shared<platform::Sprite>()) { init(); }

Screen::~Screen() = default;

// The setters skip values equal to the current ones, so on a fresh Screen these calls change
// nothing. The explicit update below is what puts the matrix on the sprite.
void Screen::init() {
    set_originY(0);
    set_originX(0);
    set_y(0);
    set_x(0);
    _angle = 0;
    _current = 0;
    set_scaleY(1);
    set_scaleX(1);
    // A changed scale sets needsResize, so resize must run before BUFFER drawing resumes.
    set_scale(1);
    _color = static_cast<std::int32_t>(0xFF202020u);
    update();
    // Removing before re-adding keeps a second init from adding the sprite twice; outside BUFFER
    // mode it stays detached from the engine.
    if (ZOD::engine && ZOD::engine->contains(_sprite.get())) ZOD::engine->removeChild(_sprite.get());
    if (ZOD::get_renderMode() == RenderMode::BUFFER && ZOD::engine) ZOD::engine->addChild(_sprite);
}

void Screen::update() {
    // Scales about the origin: with fullScale 2, origin (10,0), x 5 and no angle, tx is -20 here,
    // then -20 + 20 + 5 = 5.
    _matrix.setTo(_fullScaleX, 0, 0, _fullScaleY, -_originX * _fullScaleX, -_originY * _fullScaleY);
    if (_angle != 0) _matrix.rotate(_angle);
    _matrix.tx += _originX * _fullScaleX + _x;
    _matrix.ty += _originY * _fullScaleY + _y;
    _sprite->set_transformMatrix(_matrix);
}

// Outside BUFFER mode only the size, _current and needsResize change.
void Screen::resize() {
    width = ZOD::width;
    height = ZOD::height;
    if (ZOD::get_renderMode() == RenderMode::BUFFER) {
        // Old bitmaps leave the sprite and free their pixel data before the new pair is made.
        for (auto& b : _bitmap) disposeBitmap(b);
        _bitmap.clear();
        for (int i = 0; i < 2; ++i)
            _bitmap.push_back(std::make_shared<platform::Bitmap>(ZOD::createBitmap(width, height, true),
                                                                 platform::PixelSnapping::NEVER));
        _sprite->addChild(_bitmap[0]);
        _sprite->addChild(_bitmap[1]);
        _bitmap[0]->visible = true;
        _bitmap[1]->visible = false;
        // Drawing starts on the visible bitmap, matching _current = 0.
        ZOD::buffer = _bitmap[0]->bitmapData;
    }
    _current = 0;
    needsResize = false;
}

void Screen::swap() {
    // Does nothing outside BUFFER mode and before the first resize.
    if (ZOD::get_renderMode() != RenderMode::BUFFER || _bitmap.size() < 2) return;
    // Toggles between 0 and 1.
    _current = 1 - _current;
    ZOD::buffer = _bitmap[static_cast<std::size_t>(_current)]->bitmapData;
}

void Screen::refresh() {
    // The signed colour is passed as its unsigned bit pattern. There is no fill while ZOD::buffer
    // is unset, for example before the first resize.
    if (ZOD::buffer) ZOD::buffer->fillRect(ZOD::bounds, static_cast<std::uint32_t>(_color));
}

void Screen::redraw() {
    if (ZOD::get_renderMode() != RenderMode::BUFFER || _bitmap.size() < 2) return;
    // Shows the bitmap at _current and hides the other one.
    _bitmap[static_cast<std::size_t>(_current)]->visible = true;
    _bitmap[static_cast<std::size_t>(1 - _current)]->visible = false;
}

void Screen::addFilter(const std::vector<std::shared_ptr<platform::BitmapFilter>>& filters) {
    // Replaces the whole filter list rather than adding to it.
    _sprite->filters = filters;
}

void Screen::disposeBitmap(const std::shared_ptr<platform::Bitmap>& bitmap) {
    if (!bitmap) return;
    _sprite->removeChild(bitmap.get());
    if (bitmap->bitmapData) bitmap->bitmapData->dispose();
}

// Returns null in BUFFER mode before the first resize; otherwise a clone that later drawing does
// not alter.
platform::BitmapDataPtr Screen::capture() {
    if (ZOD::get_renderMode() != RenderMode::BUFFER)
        fail("Screen.capture only supported with buffer rendering");
    if (_bitmap.size() < 2) return nullptr;
    return _bitmap[static_cast<std::size_t>(_current)]->bitmapData->clone();
}

std::shared_ptr<graphics::Image> Screen::captureImage() {
    platform::BitmapDataPtr copy = capture();
    // A null capture gives a null image rather than an image over nothing.
    return copy ? std::make_shared<graphics::Image>(copy) : nullptr;
}

std::int32_t Screen::assignOffset(std::int32_t& field, std::int32_t v) {
    if (field != v) {
        field = v;
        update();
    }
    return v;
}

// Example: scaleX 2 and scale 1.5 give fullScaleX 3.
double Screen::assignScale(double& field, double v) {
    if (field == v) return v;
    field = v;
    _fullScaleX = _scaleX * _scale;
    _fullScaleY = _scaleY * _scale;
    update();
    needsResize = true;
    return v;
}

std::int32_t Screen::set_x(std::int32_t v) { return assignOffset(_x, v); }
std::int32_t Screen::set_y(std::int32_t v) { return assignOffset(_y, v); }
std::int32_t Screen::set_originX(std::int32_t v) { return assignOffset(_originX, v); }
std::int32_t Screen::set_originY(std::int32_t v) { return assignOffset(_originY, v); }
double Screen::set_scaleX(double v) { return assignScale(_scaleX, v); }
double Screen::set_scaleY(double v) { return assignScale(_scaleY, v); }
double Screen::set_scale(double v) { return assignScale(_scale, v); }

// _angle is kept in radians; ZOD::DEG and ZOD::RAD convert at the accessors, so the comparison in
// set_angle is made in radians.
double Screen::get_angle() const { return _angle * ZOD::DEG; }

double Screen::set_angle(double degrees) {
    double r = degrees * ZOD::RAD;
    if (r == _angle) return degrees;
    _angle = r;
    update();
    return degrees;
}

bool Screen::get_smoothing() const {
    // In BUFFER mode the first bitmap answers; it is false before resize. A value set with no
    // bitmaps is not kept.
    if (ZOD::get_renderMode() == RenderMode::BUFFER) return !_bitmap.empty() && _bitmap[0]->smoothing;
    return graphics::atlas::Atlas::smooth;
}

bool Screen::set_smoothing(bool v) {
    if (ZOD::get_renderMode() == RenderMode::BUFFER) {
        for (auto& b : _bitmap) b->smoothing = v;
    } else {
        // A static flag: it applies to every atlas, not to this Screen alone.
        graphics::atlas::Atlas::smooth = v;
    }
    return v;
}

std::int32_t Screen::set_color(std::int32_t v) {
    // Unlike the geometry setters, this calls no update; the colour is used at the next refresh.
    _color = v;
    return v;
}

// The sprite's mouse coordinates are converted with toInt32.
std::int32_t Screen::get_mouseX() const { return toInt32(_sprite->get_mouseX()); }
std::int32_t Screen::get_mouseY() const { return toInt32(_sprite->get_mouseY()); }

}  // namespace vantrel
