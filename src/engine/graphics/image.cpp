/*
 * Builds and draws a picture from a bitmap or an atlas region, on one of two paths chosen by blit.
 * On the software path, the source is clipped by _sourceRect, mirrored or tinted as needed and
 * copied into _buffer, which render blits or draws through a matrix; colour, alpha and flipping
 * rebuild that buffer. On the hardware path, renderAtlas hands position, scale, rotation and
 * colour to the region's draw calls. A region the image owns, made from its own bitmap, is
 * destroyed by destroy or by the destructor. Mirrored bitmaps are shared per class name in _flips
 * until staticInit.
 */
#include "engine/graphics/image.hpp"

#include <algorithm>
#include <cmath>

#include "core/failure.hpp"
#include "core/int_conv.hpp"
#include "core/reflect.hpp"
#include "engine/graphics/atlas/texture_atlas.hpp"
#include "engine/graphics/atlas/tile_atlas.hpp"
#include "engine/screen.hpp"
#include "engine/zod.hpp"

namespace vantrel::graphics {

using atlas::Atlas;
using atlas::AtlasRegionPtr;

namespace {

const Member kImageMembers[] = {
    reflect::field<&Image::angle>("angle"),
    reflect::field<&Image::scaleX>("scaleX"),
    reflect::field<&Image::scaleY>("scaleY"),
    reflect::field<&Image::originX>("originX"),
    reflect::field<&Image::originY>("originY"),
    reflect::field<&Image::smooth>("smooth"),
    reflect::prop<&Image::get_alpha, &Image::set_alpha>("alpha"),
    reflect::prop<&Image::get_scale, &Image::set_scale>("scale"),
    reflect::prop<&Image::get_color, &Image::set_color>("color"),
    reflect::prop<&Image::get_flipped, &Image::set_flipped>("flipped"),
    reflect::prop<&Image::get_scaledWidth, &Image::set_scaledWidth>("scaledWidth"),
    reflect::prop<&Image::get_scaledHeight, &Image::set_scaledHeight>("scaledHeight"),
    reflect::prop<&Graphic::get_visible, &Graphic::set_visible>("visible"),
    reflect::getter<&Image::get_width>("width"),
    reflect::getter<&Image::get_height>("height"),
};

bool hardwareMode() { return ZOD::get_renderMode() == RenderMode::HARDWARE; }

/// The rectangle of the picture a region shows, in its own coordinates; clips are cut from it.
platform::Rectangle shownRect(const atlas::AtlasRegion* region) {
    // Without a region, the result is an empty rectangle.
    return region ? platform::Rectangle(0, 0, region->shownWidth(), region->shownHeight()) : platform::Rectangle();
}

}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Image, Graphic, kImageMembers)

Image::Image(const ImageSource& source, platform::Rectangle* clipRect, const std::string& name) {
    // The class name keys the mirror cache; a name source below overrides it.
    _class = name;
    // The first source kind that applies decides the path.
    if (source.atlas) {
        // A texture atlas is searched by name and a tile atlas gives its first tile; any other
        // atlas leaves no region and fails below.
        if (auto texture = std::dynamic_pointer_cast<atlas::TextureAtlas>(source.atlas))
            _region = texture->getRegion(name);
        else if (auto tiles = std::dynamic_pointer_cast<atlas::TileAtlas>(source.atlas))
            _region = tiles->getRegion(0);
    } else if (source.region) {
        _region = source.region;
    } else if (hardwareMode()) {
        if (source.name) {
            _region = Atlas::loadImageAsRegion(*source.name);
            _class = *source.name;
        } else if (source.bitmap) {
            // Atlas data of its own: the image owns the region.
            adoptRegion(Atlas::loadImageAsRegion(source.bitmap));
            if (name.empty()) _class = std::string(source.bitmap->className());
        }
    } else if (source.bitmap) {
        _source = source.bitmap;
    } else if (source.name) {
        _source = ZOD::getBitmap(*source.name);
        _class = *source.name;
    }

    // A region always selects the hardware path, even when it is passed in directly in buffer
    // mode.
    if (_region) {
        blit = false;
        _sourceRect = shownRect(_region.get());
    } else if (_source) {
        blit = true;
        _sourceRect = _source->rect();
    } else {
        fail("Invalid source image.");
    }

    if (clipRect) {
        // A zero clip width or height means the full source extent; the caller's rectangle is
        // changed in place.
        if (clipRect->width == 0) clipRect->width = _sourceRect.width;
        if (clipRect->height == 0) clipRect->height = _sourceRect.height;
        if (_region) {
            // The clip is cut from the region into a new region that replaces the old one.
            _region = _region->clip(*clipRect);
            if (!_region) fail("Invalid source image.");  // a released region
        }
        _sourceRect = *clipRect;
    }
    // Only the software path needs the bitmap and the buffer.
    if (blit) buildSoftwareParts();
}

Image::Image(Prepared, const platform::BitmapDataPtr& source, const AtlasRegionPtr& region) {
    if (!source && !region) fail("Invalid source image.");
    _source = source;
    _sourceRect = source ? source->rect() : platform::Rectangle();
    if (region) adoptRegion(region);
    // A region makes this a hardware image; only a bitmap on its own makes it a software one.
    blit = !region;
    buildSoftwareParts();
}

Image::~Image() { releaseRegion(); }

void Image::buildSoftwareParts() {
    _bitmap = std::make_shared<platform::Bitmap>();
    _colorTransform = platform::ColorTransform();
    createBuffer();
    updateBuffer();
}

void Image::adoptRegion(const AtlasRegionPtr& region) {
    // Re-adopting the region already owned must not destroy it.
    if (region == _ownedRegion) return;
    releaseRegion();
    _ownedRegion = region;
    _region = region;
}

void Image::releaseRegion() {
    if (!_ownedRegion) return;
    // _ownedRegion is emptied before destroy runs, so a nested release does nothing.
    const AtlasRegionPtr region = std::move(_ownedRegion);
    _ownedRegion.reset();
    region->destroy();
}

void Image::destroy() { releaseRegion(); }

// ---- made images ----

std::shared_ptr<Image> Image::createRect(std::int32_t width, std::int32_t height, std::int32_t color, double alpha) {
    // Zero is checked before negative, so each case gets its own message.
    if (width == 0 || height == 0) fail("Illegal rect, sizes cannot be 0.");
    if (width < 0 || height < 0) fail("Illegal rect, sizes cannot be negative.");
    // The rect starts opaque white, so the colour and alpha set afterwards act purely as a tint.
    return fromMadeBitmap(ZOD::createBitmap(width, height, false, 0xFFFFFFFF), color, alpha);
}

std::shared_ptr<Image> Image::createCircle(std::int32_t radius, std::int32_t color, double alpha) {
    if (radius == 0) fail("Illegal circle, radius cannot be 0.");
    if (radius < 0) fail("Illegal circle, radius cannot be negative.");
    // Uses the engine's shared sprite as scratch space; its earlier shape is cleared.
    platform::Graphics& g = ZOD::sprite->graphics();
    g.clear();
    g.beginFill(0xFFFFFF, 1);
    // The circle is centred in a square of side 2 × radius; radius 10 gives a 20 × 20 bitmap with
    // its centre at (10, 10).
    g.drawCircle(radius, radius, radius);
    const std::int32_t side = toInt32(2.0 * radius);
    platform::BitmapDataPtr bitmap = ZOD::createBitmap(side, side, true, 0);
    bitmap->draw(*ZOD::sprite);
    return fromMadeBitmap(bitmap, color, alpha);
}

std::shared_ptr<Image> Image::fromMadeBitmap(const platform::BitmapDataPtr& bitmap, std::int32_t color, double alpha) {
    std::shared_ptr<Image> image;
    if (hardwareMode()) {
        // The bitmap's atlas data is the image's alone: it owns the region.
        image = std::make_shared<Image>(Atlas::loadImageAsRegion(bitmap));
        // The region was made from this bitmap alone, so the image takes ownership and destroys it
        // along with itself.
        image->adoptRegion(image->_region);
    } else {
        image = std::make_shared<Image>(bitmap);
    }
    // Colour and alpha go through the setters after construction, so they reach either path.
    image->set_color(color);
    image->set_alpha(alpha);
    return image;
}

// ---- drawing ----

void Image::render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) {
    const double sx = _scale * scaleX, sy = _scale * scaleY;
    screenPoint(point, camera);
    _point.x -= originX;
    _point.y -= originY;
    if (!_buffer || !target) return;
    // With no transform, pixels are copied straight across, since the buffer already carries the
    // tint and the mirroring.
    if (angle == 0 && sx == 1 && sy == 1 && !blend) {
        target->copyPixels(*_buffer, _bufferRect, _point, nullptr, nullptr, true);
        return;
    }
    platform::Matrix& m = ZOD::matrix;
    // Scales about the origin: the image is shifted by the scaled origin before rotating, then
    // _point plus the origin, which undoes the subtraction above, moves it onto the screen
    // position, so the origin stays fixed while the image scales and rotates.
    m.setTo(sx, 0, 0, sy, -sx * originX, -sy * originY);
    if (angle != 0) m.rotate(angle * M_PI / -180);
    m.tx += _point.x + originX;
    m.ty += _point.y + originY;
    target->draw(*_buffer, &m, nullptr, blend.value_or(platform::BlendMode::NORMAL), nullptr,
                 _bitmap && _bitmap->smoothing);
}

void Image::renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) {
    if (!_region) return;
    // Full-screen scale factors default to 1 when there is no screen.
    const double fsx = ZOD::screen ? ZOD::screen->fullScaleX() : 1;
    const double fsy = ZOD::screen ? ZOD::screen->fullScaleY() : 1;
    const double sx = _scale * scaleX, sy = _scale * scaleY;
    screenPoint(point, camera);
    if (angle == 0) {
        // The origin scales with the image, so the scaled image keeps it on the reference point.
        _point.x -= sx * originX;
        _point.y -= sy * originY;
        // Mirrored in its own box: moved right by its width, drawn leftward. A rotated
        // region's box is turned: its width is the region's height.
        if (_flipped) _point.x += sx * (_region->rotated ? get_width() : _sourceRect.width);
        // Positions are floored after scaling so they land on whole screen pixels.
        _point.x = std::floor(_point.x * fsx);
        _point.y = std::floor(_point.y * fsy);
        // A flipped image is drawn with a negative x scale; the move above keeps it inside its
        // box.
        _region->draw(_point.x, _point.y, layer, _flipped ? -sx * fsx : sx * fsx, sy * fsy, 0, _red, _green, _blue,
                      _alpha);
        return;
    }
    const double theta = angle * M_PI / 180, cs = std::cos(theta), sn = std::sin(theta);
    // A and B are the total x and y scales, with x negated when flipped; a to d combine those
    // scales with the rotation.
    const double sxf = _flipped ? -sx : sx, A = sxf * fsx, B = sy * fsy;
    const double a = A * cs, b = -A * sn, c = B * sn, d = B * cs;
    // The origin offset turned with the image, so the origin stays on the reference point.
    const double P = -sxf * originX, Q = -sy * originY;
    // (X, Y) is the origin offset rotated by theta; at 90°, (P, Q) = (-10, 0) becomes (0, 10).
    const double X = P * cs + Q * sn, Y = -P * sn + Q * cs;
    // The translation is truncated toward zero, not floored as in the unrotated branch.
    const double tx = toInt32(fsx * (_point.x + X)), ty = toInt32(fsy * (_point.y + Y));
    _region->drawMatrix(tx, ty, a, b, c, d, layer, _red, _green, _blue, _alpha);
}

// ---- properties ----

double Image::set_scaledHeight(double value) {
    // Solves scaledHeight = height × scaleY × scale for scaleY; 100 at scale 2 over a 25-high
    // image gives 2.
    scaleY = value / _scale / get_height();
    return scaleY;
}

double Image::get_scaledHeight() const { return get_height() * scaleY * _scale; }

double Image::set_scaledWidth(double value) {
    scaleX = value / _scale / get_width();
    return scaleX;
}

double Image::get_scaledWidth() const { return get_width() * scaleX * _scale; }

std::int32_t Image::get_height() const {
    // Software images measure their buffer, which is clip-sized; without a buffer they report 0.
    if (blit || !_region) return _buffer ? toInt32(_bufferRect.height) : 0;
    return toInt32(_region->shownHeight());
}

std::int32_t Image::get_width() const {
    if (blit || !_region) return _buffer ? toInt32(_bufferRect.width) : 0;
    return toInt32(_region->shownWidth());
}

void Image::centerOO() {
    // Shifting by the origin before and after recentring keeps the image where it appears on
    // screen.
    x += originX;
    y += originY;
    centerOrigin();
    x -= originX;
    y -= originY;
}

void Image::centerOrigin() {
    // For example, width 31 gives originX = toInt32(15.5) = 15.
    originX = toInt32(get_width() * 0.5);
    originY = toInt32(get_height() * 0.5);
}

bool Image::set_flipped(bool value) {
    // Without a class name the mirror cannot be cached, so the flag stays unchanged.
    if (value == _flipped || _class.empty()) return value;
    _flipped = value;
    // The hardware path mirrors when it draws; without a source there is nothing to mirror.
    if (!blit || (!_source && !_flip)) return _flipped;
    // _flip holds the orientation not currently shown, so unflipping swaps it back without
    // redrawing.
    platform::BitmapDataPtr kept = _source;
    if (_flipped && !_flip) {
        auto it = _flips.find(_class);
        // Mirrored bitmaps are shared between images with the same class name.
        if (it != _flips.end()) {
            _source = it->second;
        } else {
            _source = ZOD::createBitmap(kept->width(), kept->height(), true, 0);
            _flips[_class] = _source;
            platform::Matrix& m = ZOD::matrix;
            m.identity();
            // a = -1 with tx = width maps x from 0..width onto width..0.
            m.a = -1;
            m.tx = kept->width();
            _source->draw(*kept, &m);
        }
    } else {
        _source = _flip;
    }
    _flip = kept;
    updateBuffer();
    return _flipped;
}

std::int32_t Image::set_color(std::int32_t value) {
    value &= 0xFFFFFF;
    if (value == _color) return _color;
    _color = value;
    // value is already masked, so the shift leaves only the red byte.
    _red = (value >> 16) / 255.0;
    _green = ((value >> 8) & 0xFF) / 255.0;
    _blue = (value & 0xFF) / 255.0;
    // Hardware images pass the channels to each draw call instead.
    if (blit) updateColorTransform();
    return _color;
}

double Image::set_alpha(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value == _alpha) return _alpha;
    _alpha = value;
    if (blit) updateColorTransform();
    return _alpha;
}

void Image::clear() {
    if (_buffer) _buffer->fillRect(_bufferRect, 0);
}

void Image::updateColorTransform() {
    if (_alpha == 1 && _color == 0xFFFFFF) {
        _tint = nullptr;
    } else {
        _colorTransform.redMultiplier = _red;
        _colorTransform.greenMultiplier = _green;
        _colorTransform.blueMultiplier = _blue;
        _colorTransform.alphaMultiplier = _alpha;
        _tint = &_colorTransform;
    }
    updateBuffer();
}

void Image::updateBuffer(bool clearFirst) {
    if (!_source || !_buffer) return;
    if (clearFirst) _buffer->fillRect(_bufferRect, 0);
    // The mirror is of the whole source: the clip lies at the other end of it.
    platform::Rectangle shown = _sourceRect;
    // For example, source width 100 with clip x 10 and width 30 gives shown.x = 60.
    if (_flipped) shown.x = _source->width() - _sourceRect.x - _sourceRect.width;
    _buffer->copyPixels(*_source, shown, platform::Point(0, 0));
    // The tint is applied once into the buffer, so render draws without one.
    if (_tint) _buffer->colorTransform(_bufferRect, *_tint);
}

void Image::createBuffer() {
    // The buffer is the size of the clip, not of the whole source.
    _buffer = ZOD::createBitmap(toInt32(_sourceRect.width), toInt32(_sourceRect.height), true, 0);
    _bufferRect = _buffer->rect();
    if (!_bitmap) _bitmap = std::make_shared<platform::Bitmap>();
    _bitmap->bitmapData = _buffer;
}

// Resets the transform and colour state without rebuilding the buffer or the tint.
void Image::init() {
    angle = 0;
    _scale = 1;
    scaleX = scaleY = 1;
    originX = originY = 0;
    _flipped = false;
    _color = 0xFFFFFF;
    _alpha = 1;
    _red = _green = _blue = 1;
}

// Only switches the source; no buffer is built and nothing is copied here.
void Image::setBitmapSource(const platform::BitmapDataPtr& bitmap) {
    blit = true;
    _sourceRect = bitmap ? bitmap->rect() : platform::Rectangle();
    _source = bitmap;
}

void Image::setAtlasRegion(const AtlasRegionPtr& region) {
    blit = false;
    _region = region;
    _sourceRect = shownRect(region.get());
}

// Empties the mirror cache shared by all images.
void Image::staticInit() { _flips.clear(); }

}  // namespace vantrel::graphics
