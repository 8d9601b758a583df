/*
 * Holds an image's tilesheet and the batch of tile records drawn from it. Named images are shared
 * through a pool, and every instance also sits in a registry of live atlas data until it is
 * released. Tile draws append fixed-length records to one batch per atlas. The batch is flushed
 * into the scene's sprite when another atlas, another layer or a changed record layout comes next,
 * and at the end of a scene. flush draws only once startScene has given it a scene.
 */
#include "engine/graphics/atlas/atlas_data.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/reflect.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"

namespace vantrel::graphics::atlas {

namespace {
const Member kAtlasDataMembers[] = {
    reflect::prop<&AtlasData::get_blend, &AtlasData::set_blend>("blend"),
    reflect::prop<&AtlasData::get_rgb, &AtlasData::set_rgb>("rgb"),
    reflect::prop<&AtlasData::get_alpha, &AtlasData::set_alpha>("alpha"),
    reflect::field<&AtlasData::width>("width"),
    reflect::field<&AtlasData::height>("height"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(AtlasData, Object, kAtlasDataMembers)

AtlasData::AtlasData(const platform::BitmapDataPtr& bitmapData)
    : width(bitmapData ? bitmapData->width() : 0),
      height(bitmapData ? bitmapData->height() : 0),
      _tilesheet(bitmapData) {
    // Every instance joins the registry that destroyAll walks; destroy or the destructor takes it
    // out again.
    _atlases.push_back(this);
}

AtlasData::~AtlasData() { unlist(); }

void AtlasData::unlist() {
    auto it = std::find(_atlases.begin(), _atlases.end(), this);
    if (it != _atlases.end()) _atlases.erase(it);
}

// ---- construction and pool ----

AtlasDataPtr AtlasData::create(const AtlasSource& source) {
    AtlasDataPtr data;
    if (source.isName) data = getAtlasDataByName(source.name, true);
    else if (source.bitmap) data = std::make_shared<AtlasData>(source.bitmap);
    // Each create adds one count, including for pooled data found again, so every owner obtained
    // this way must call destroy once.
    if (data) ++data->_refCount;
    return data;
}

// A pooled name returns the same data. Loading happens only when create is set and a bitmap is
// found. The pool keeps its own owner, so pooled data stays alive until destroy removes the pool
// entry.
AtlasDataPtr AtlasData::getAtlasDataByName(const std::string& name, bool create) {
    auto it = _dataPool.find(name);
    if (it != _dataPool.end()) return it->second;
    if (!create) return nullptr;
    platform::BitmapDataPtr bitmap = ZOD::getBitmap(name);
    if (!bitmap) return nullptr;
    auto data = std::make_shared<AtlasData>(bitmap);
    data->_name = name;
    _dataPool[name] = data;
    return data;
}

void AtlasData::destroy() {
    // Held for the call: leaving the pool can drop the last owner.
    const AtlasDataPtr self = weak_from_this().lock();
    // Example: data created twice has count 2. The first destroy only lowers it to 1; the second
    // goes on to release it.
    if (--_refCount >= 1) return;
    if (_name) {
        // Only the pooled instance of the name speaks for its cached bitmap.
        auto it = _dataPool.find(*_name);
        if (it != _dataPool.end() && it->second.get() == this) {
            ZOD::removeBitmap(*_name);
            _dataPool.erase(it);
        }
    }
    // The data leaves the registry even when it is not pooled; after this, only holders' shared
    // pointers keep it alive.
    unlist();
}

void AtlasData::destroyAll() {
    // The registry is copied and every entry locked first, since each destroy edits the registry
    // and may drop the last owner during the loop. Each entry is destroyed once, so one whose
    // count was above one stays listed.
    const std::vector<AtlasData*> listed = _atlases;
    std::vector<AtlasDataPtr> held;
    held.reserve(listed.size());
    for (AtlasData* a : listed) held.push_back(a->weak_from_this().lock());
    for (AtlasData* a : listed) a->destroy();
}

// ---- regions ----

AtlasRegionPtr AtlasData::createRegion(const platform::Rectangle& rect, const platform::Point* center) {
    // The tilesheet assigns the tile index in the order regions are added. The region holds a
    // shared owner of this data, so it can keep drawing after the Atlas lets go.
    const std::int32_t index = _tilesheet.addTileRect(rect, center);
    return std::make_shared<AtlasRegion>(shared_from_this(), index, rect);
}

// ---- tile drawing ----

void AtlasData::appendTint(double red, double green, double blue, double alpha) {
    if (_flagRGB) {
        append(red);
        append(green);
        append(blue);
    }
    if (_flagAlpha) append(alpha);
}

void AtlasData::prepareTile(std::int32_t tile, double x, double y, std::int32_t layer, double scaleX, double scaleY,
                            double angle, double red, double green, double blue, double alpha) {
    // The flush check comes first so this record never lands in a batch meant for another atlas or
    // layer.
    checkForFlush(layer);
    append(x);
    append(y);
    // Record layout: x, y, tile, four matrix values, then the tint fields the flags enable.
    // Example: with rgb and alpha on, each tile takes 11 values; with neither, 7.
    append(tile);
    // A zero angle skips the trigonometry. Otherwise scale is combined with rotation; for example,
    // angle 90 gives about a = 0, b = -scaleY, c = scaleX, d = 0.
    if (angle == 0) {
        append(scaleX);
        append(0);
        append(0);
        append(scaleY);
    } else {
        const double theta = angle * M_PI / 180, cs = std::cos(theta), sn = std::sin(theta);
        append(cs * scaleX);
        append(-sn * scaleY);
        append(sn * scaleX);
        append(cs * scaleY);
    }
    appendTint(red, green, blue, alpha);
}

void AtlasData::prepareTileMatrix(std::int32_t tile, std::int32_t layer, double tx, double ty, double a, double b,
                                  double c, double d, double red, double green, double blue, double alpha) {
    checkForFlush(layer);
    append(tx);
    append(ty);
    append(tile);
    append(a);
    append(b);
    append(c);
    append(d);
    appendTint(red, green, blue, alpha);
}

void AtlasData::checkForFlush(std::int32_t layer) {
    // Switching to another atlas flushes the previous atlas's pending batch. Switching layers on
    // the same atlas flushes its own batch first.
    if (_lastAtlas.get() != this) {
        if (_lastAtlas && _lastAtlas->_dataIndex > 0) _lastAtlas->flush();
        _lastAtlas = shared_from_this();
    } else if (_layerIndex != layer) {
        if (_dataIndex > 0) flush();
        _layerIndex = layer;
    }
}

void AtlasData::flush() {
    // With no scene or sprite the batch is discarded, since _dataIndex is reset either way.
    if (_dataIndex <= 0) return;
    if (_scene && _scene->sprite) {
        // Only the first _dataIndex values are passed on; the buffer beyond them may still hold
        // old records.
        const std::span<const double> values(_data.data(), static_cast<std::size_t>(_dataIndex));
        _tilesheet.drawTiles(_scene->sprite->graphics(), values, Atlas::smooth, _renderFlags, _dataIndex);
    }
    _dataIndex = 0;
}

void AtlasData::startScene(Scene& scene) {
    _scene = &scene;
    if (scene.sprite) scene.sprite->graphics().clear();
}

void AtlasData::endScene() {
    // The atlas used last still holds an unflushed batch at scene end; the reset also drops the
    // static owner.
    if (_lastAtlas && _lastAtlas->_dataIndex > 0) _lastAtlas->flush();
    _lastAtlas.reset();
}

// ---- flags ----

std::int32_t AtlasData::set_blend(std::int32_t value) {
    // BLEND_NONE and BLEND_NORMAL both clear the add bit. Any other value leaves the flags as they
    // are, though it is still returned.
    if (value == BLEND_NONE || value == BLEND_NORMAL) _renderFlags &= ~platform::Tilesheet::BLEND_ADD;
    else if (value == BLEND_ADD) _renderFlags |= platform::Tilesheet::BLEND_ADD;
    return value;
}

std::int32_t AtlasData::get_blend() const {
    // Only BLEND_ADD or BLEND_NONE can be read back, so set_blend(BLEND_NORMAL) reads back as
    // BLEND_NONE.
    return (_renderFlags & platform::Tilesheet::BLEND_ADD) ? BLEND_ADD : BLEND_NONE;
}

bool AtlasData::setLayoutFlag(bool& flag, std::int32_t bit, bool on) {
    // Records already in the batch have the old length: they go out first.
    if (on != flag && _dataIndex > 0) flush();
    // The bit and the bool are kept in step: appendTint reads the bool, while the getters read the
    // bit.
    if (on) _renderFlags |= bit;
    else _renderFlags &= ~bit;
    flag = on;
    return on;
}

bool AtlasData::set_rgb(bool on) { return setLayoutFlag(_flagRGB, platform::Tilesheet::RGB, on); }

bool AtlasData::get_rgb() const { return (_renderFlags & platform::Tilesheet::RGB) != 0; }

bool AtlasData::set_alpha(bool on) { return setLayoutFlag(_flagAlpha, platform::Tilesheet::ALPHA, on); }

bool AtlasData::get_alpha() const { return (_renderFlags & platform::Tilesheet::ALPHA) != 0; }

// Resets all static state. Pooled data is dropped from the pool without destroy, so no
// ZOD::removeBitmap runs here.
void AtlasData::staticInit() {
    _scene = nullptr;
    _lastAtlas.reset();
    _dataPool.clear();
    _atlases.clear();
    Atlas::smooth = false;
}

}  // namespace vantrel::graphics::atlas
