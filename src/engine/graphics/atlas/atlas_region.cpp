#include "engine/graphics/atlas/atlas_region.hpp"

#include <cmath>
#include <utility>

#include "core/reflect.hpp"
#include "core/text_form.hpp"

namespace vantrel::graphics::atlas {

namespace {
const Member kAtlasRegionMembers[] = {
    reflect::field<&AtlasRegion::rotated>("rotated"),
    reflect::field<&AtlasRegion::tileIndex>("tileIndex"),
    reflect::getter<&AtlasRegion::get_width>("width"),
    reflect::getter<&AtlasRegion::get_height>("height"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(AtlasRegion, Object, kAtlasRegionMembers)

AtlasRegion::AtlasRegion(AtlasDataPtr parent, std::int32_t tileIndex, const platform::Rectangle& rect)
    : tileIndex(tileIndex), _rect(rect), _parent(std::move(parent)) {}

void AtlasRegion::destroy() {
    if (!_parent) return;
    const AtlasDataPtr parent = std::move(_parent);
    _parent.reset();
    parent->destroy();
}

// A rotated region is stored a quarter turn clockwise in its sheet. The tile is turned
// back in its own frame, before the caller's transform, and its corner moved down that
// frame by the sheet width, so the picture covers the box right of and below the drawing
// point exactly as an upright region would, whatever the mirror, scale or angle.

void AtlasRegion::drawMatrix(double tx, double ty, double a, double b, double c, double d, std::int32_t layer,
                             double red, double green, double blue, double alpha) {
    if (!_parent) return;
    if (rotated) {
        tx += _rect.width * c;
        ty += _rect.width * d;
        // The caller's matrix times the quarter turn (u, v) -> (v, -u).
        const double a0 = a, b0 = b;
        a = -c, b = -d, c = a0, d = b0;
    }
    _parent->prepareTileMatrix(tileIndex, layer, tx, ty, a, b, c, d, red, green, blue, alpha);
}

void AtlasRegion::draw(double x, double y, std::int32_t layer, double scaleX, double scaleY, double angle, double red,
                       double green, double blue, double alpha) {
    if (!_parent) return;
    if (rotated) {
        // The column that the tile's matrix gives the frame's y axis at this angle.
        const double theta = angle * M_PI / 180;
        x += _rect.width * std::sin(theta) * scaleX;
        y += _rect.width * std::cos(theta) * scaleY;
        angle += 90;
    }
    _parent->prepareTile(tileIndex, x, y, layer, scaleX, scaleY, angle, red, green, blue, alpha);
}

AtlasRegionPtr AtlasRegion::clip(const platform::Rectangle& clipRect, const platform::Point* center) {
    if (!_parent) return nullptr;
    platform::Rectangle r(clipRect.x, clipRect.y, clipRect.width, clipRect.height);
    if (r.x + r.width > shownWidth()) r.width = shownWidth() - r.x;
    if (r.y + r.height > shownHeight()) r.height = shownHeight() - r.y;
    if (r.width < 0) r.width = 0;
    if (r.height < 0) r.height = 0;
    if (rotated) {
        // The picture's column x is the sheet's row x; its row y the sheet's column
        // (height - 1 - y), so the part's bottom row is its leftmost column in the sheet.
        r = platform::Rectangle(shownHeight() - r.y - r.height, r.x, r.height, r.width);
    }
    r.x += _rect.x;
    r.y += _rect.y;
    AtlasRegionPtr part = _parent->createRegion(r, center);
    part->rotated = rotated;
    return part;
}

std::string AtlasRegion::toString() const {
    return "[AtlasRegion " + toTextG10(get_width()) + ", " + toTextG10(get_height()) + " " +
           std::to_string(tileIndex) + "]";
}

}  // namespace vantrel::graphics::atlas
