/*
 * Wraps one count of shared atlas data. Construction takes that count through AtlasData::create
 * and fails on a source that cannot be loaded; tile drawing, the size getters and destroy all
 * forward to the data.
 */
#include "engine/graphics/atlas/atlas.hpp"

#include "core/failure.hpp"
#include "core/reflect.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"

namespace vantrel::graphics::atlas {

namespace {
const Member kAtlasMembers[] = {
    reflect::getter<&Atlas::get_width>("width"),
    reflect::getter<&Atlas::get_height>("height"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Atlas, Object, kAtlasMembers)

Atlas::Atlas(const AtlasSource& source) : _data(AtlasData::create(source)) {
    if (!_data) fail("Invalid source image.");
}

Atlas::~Atlas() = default;

void Atlas::prepareTile(std::int32_t tile, double x, double y, std::int32_t layer, double scaleX, double scaleY,
                        double angle, double red, double green, double blue, double alpha) {
    _data->prepareTile(tile, x, y, layer, scaleX, scaleY, angle, red, green, blue, alpha);
}

void Atlas::destroy() { _data->destroy(); }

std::int32_t Atlas::get_height() const { return _data->height; }

std::int32_t Atlas::get_width() const { return _data->width; }

AtlasRegionPtr Atlas::loadImageAsRegion(const AtlasSource& source) {
    AtlasDataPtr data = AtlasData::create(source);
    // A failed load returns null rather than failing. Otherwise the region spans the whole image
    // from (0, 0), and the count taken by create goes with it.
    if (!data) return nullptr;
    return data->createRegion(platform::Rectangle(0, 0, data->width, data->height));
}

}  // namespace vantrel::graphics::atlas
