#include "engine/graphics/backdrop.hpp"

#include <cmath>

#include "core/failure.hpp"
#include "core/int_conv.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "engine/screen.hpp"
#include "engine/zod.hpp"

namespace vantrel::graphics {

VANTREL_DEFINE_CLASS(Backdrop, Canvas)

struct Backdrop::Texture {
    atlas::AtlasRegionPtr region;
    platform::BitmapDataPtr bitmap;
    bool ownsRegion = false;

    std::int32_t width() const { return region ? toInt32(region->shownWidth()) : bitmap->width(); }
    std::int32_t height() const { return region ? toInt32(region->shownHeight()) : bitmap->height(); }
};

namespace {
bool hardware() { return ZOD::get_renderMode() != RenderMode::BUFFER; }

/// The offset wrapped into (-period, 0]: the remainder with the offset's sign, moved down
/// a period when above 0. A period of 0 has no remainder; the offset stays as it is.
double wrapInto(double offset, std::int32_t period) {
    if (period <= 0) return offset;
    offset = std::fmod(offset, period);
    return offset > 0 ? offset - period : offset;
}

}  // namespace

Backdrop::Texture Backdrop::fromSource(const atlas::AtlasSource& source) {
    if (hardware()) {
        auto region = atlas::Atlas::loadImageAsRegion(source);
        if (!region) fail("Invalid source image.");
        return Texture{region, nullptr, !source.isName};
    }
    auto bitmap = source.isName ? ZOD::getBitmap(source.name) : source.bitmap;
    if (!bitmap) bitmap = ZOD::createBitmap(ZOD::width, ZOD::height, true, 0);
    return Texture{nullptr, bitmap, false};
}

Backdrop::Backdrop(const atlas::AtlasRegionPtr& region, bool repeatX, bool repeatY)
    : Backdrop(region ? Texture{region, nullptr, false} : fromSource(nullptr), repeatX, repeatY) {}

Backdrop::Backdrop(const atlas::AtlasSource& source, bool repeatX, bool repeatY)
    : Backdrop(fromSource(source), repeatX, repeatY) {}

Backdrop::Backdrop(const Texture& texture, bool repeatX, bool repeatY)
    : Canvas(static_cast<double>(texture.width()) + (repeatX ? ZOD::width : 0),
             static_cast<double>(texture.height()) + (repeatY ? ZOD::height : 0)) {
    if (texture.region) setAtlasRegion(texture.region);
    else setBitmapSource(texture.bitmap);
    _ownsRegion = texture.ownsRegion;
    _repeatX = repeatX;
    _repeatY = repeatY;
    if (blit) {
        ZOD::rect.setTo(0, 0, _width, _height);
        fillTexture(ZOD::rect, _source);
    }
}

Backdrop::~Backdrop() { releaseOwnRegion(); }

void Backdrop::releaseOwnRegion() {
    if (!_ownsRegion) return;
    _ownsRegion = false;
    if (_region) _region->destroy();
}

void Backdrop::destroy() {
    if (!_ownsRegion) return;
    releaseOwnRegion();
    _region.reset();
}

void Backdrop::setBitmapSource(const platform::BitmapDataPtr& bitmap) {
    releaseOwnRegion();
    blit = true;
    _source = bitmap;
    _textWidth = bitmap ? bitmap->width() : 0;
    _textHeight = bitmap ? bitmap->height() : 0;
}

void Backdrop::setAtlasRegion(const atlas::AtlasRegionPtr& region) {
    releaseOwnRegion();
    blit = false;
    _region = region;
    // A region stored turned tiles by the size it shows, not by its sheet rectangle.
    _textWidth = region ? toInt32(region->shownWidth()) : 0;
    _textHeight = region ? toInt32(region->shownHeight()) : 0;
}

void Backdrop::wrap(const platform::Point& point, const platform::Point& camera) {
    screenPoint(point, camera);
    if (_repeatX) _point.x = wrapInto(_point.x, _textWidth);
    if (_repeatY) _point.y = wrapInto(_point.y, _textHeight);
}

void Backdrop::render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) {
    wrap(point, camera);
    // The canvas draws itself at the wrapped offset alone: its own x and y are already in it.
    _x = x;
    _y = y;
    x = y = 0;
    platform::Point at = _point;
    Canvas::render(target, at, ZOD::zero);
    x = _x;
    y = _y;
}

void Backdrop::renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) {
    if (!_region) return;
    wrap(point, camera);
    const double sx = scaleX * scale, sy = scaleY * scale;
    const double fsx = ZOD::screen ? ZOD::screen->fullScaleX() : 1;
    const double fsy = ZOD::screen ? ZOD::screen->fullScaleY() : 1;
    const std::int64_t px = toInt32(_point.x * fsx), py = toInt32(_point.y * fsy);
    const std::int64_t stepX = toInt32(_textWidth * fsx), stepY = toInt32(_textHeight * fsy);
    // A step below one pixel (an empty texture, or a full scale under 1 / size) would
    // never reach the end of the grid: such a texture has nothing to show.
    if (stepX <= 0 || stepY <= 0) return;
    const double endX = _width * sx * fsx, endY = _height * sy * fsy;
    for (std::int64_t ty = 0; static_cast<double>(ty) < endY; ty += stepY)
        for (std::int64_t tx = 0; static_cast<double>(tx) < endX; tx += stepX)
            _region->draw(static_cast<double>(px + tx), static_cast<double>(py + ty), layer, sx * fsx, sy * fsy, 0,
                          _red, _green, _blue, _alpha);
}

}  // namespace vantrel::graphics
