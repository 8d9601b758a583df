#include "platform/internal/raster_cache.hpp"

#include "platform/display/premultiplied.hpp"

namespace platform {

PixmanImagePtr wrapPixels(const std::uint32_t* pixels, int width, int height, int strideBytes) {
    return PixmanImagePtr(
        pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, const_cast<std::uint32_t*>(pixels), strideBytes));
}

void BitmapData::RasterRelease::operator()(Raster* r) const { delete r; }

BitmapData::Raster& BitmapData::raster() const {
    if (!_raster) {
        auto* pixels = const_cast<std::uint32_t*>(_pixels.data());
        _raster.reset(new Raster);
        _raster->surface.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                   CAIRO_FORMAT_ARGB32, _width, _height, _width * 4));
        _raster->image = wrapPixels(pixels, _width, _height, _width * 4);
    }
    // A context left in an error state would refuse every later draw: start a fresh one.
    if (!_raster->cr || cairo_status(_raster->cr.get()) != CAIRO_STATUS_SUCCESS)
        _raster->cr.reset(cairo_create(_raster->surface.get()));
    return *_raster;
}

void TileSheetData::CacheRelease::operator()(TileSheetCache* c) const { delete c; }

TileSheetCache& TileSheetData::renderCache() const {
    if (!_cache) _cache.reset(new TileSheetCache);
    return *_cache;
}

void TileSheetCache::follow(const BitmapData& bitmap, const std::uint32_t* pixels) {
    if (&bitmap != _bitmap || pixels != _pixels || bitmap.width() * 4 != _stride) {
        _sheet.reset();
        _tiles.clear();
        _tinted.clear();
        _tintedPixels = 0;
        _bitmap = &bitmap;
        _pixels = pixels;
        _stride = bitmap.width() * 4;
    }
    _version = bitmap.version();
}

pixman_image_t* TileSheetCache::sheet() {
    if (!_sheet) _sheet = wrapPixels(_pixels, _stride / 4, _bitmap->height(), _stride);
    return _sheet.get();
}

std::size_t TileSheetCache::Hash::operator()(const Part& p) const {
    std::uint64_t h = static_cast<std::uint32_t>(p.x0);
    for (int v : {p.y0, p.w, p.h}) h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(v);
    return static_cast<std::size_t>(h ^ h >> 29);
}

std::size_t TileSheetCache::Hash::operator()(const TintKey& k) const {
    return (*this)(k.part) * 31 ^ k.factors;
}

pixman_image_t* TileSheetCache::tile(const Part& part) {
    PixmanImagePtr& image = _tiles[part];
    if (!image)
        image = wrapPixels(_pixels + static_cast<std::size_t>(part.y0) * (_stride / 4) + part.x0, part.w, part.h,
                           _stride);
    return image.get();
}

pixman_image_t* TileSheetCache::tinted(const Part& part, std::uint32_t factors, bool turned) {
    const TintKey key{part, factors};
    auto it = _tinted.find(key);
    if (it == _tinted.end()) it = makeTinted(key);
    Tinted& t = it->second;
    t.lastUse = ++_uses;
    if (t.version != _version) {
        for (int y = 0; y < part.h; ++y) {
            const std::uint32_t* in = _pixels + static_cast<std::size_t>(part.y0 + y) * (_stride / 4) + part.x0;
            std::uint32_t* out = t.pixels.data() + static_cast<std::size_t>(y) * part.w;
            for (int x = 0; x < part.w; ++x) out[x] = multiplyPremul(in[x], factors);
        }
        t.version = _version;
    }
    return turned ? t.turned.get() : t.image.get();
}

TileSheetCache::TintedMap::iterator TileSheetCache::makeTinted(const TintKey& key) {
    const std::size_t size = static_cast<std::size_t>(key.part.w) * static_cast<std::size_t>(key.part.h);
    if (_tintedPixels + size > kTintedBudget) {
        // Full: the least recently used copy of the same size takes the new key, its node,
        // pixels and images kept (a tint fading frame by frame allocates nothing).
        auto oldest = _tinted.end();
        for (auto i = _tinted.begin(); i != _tinted.end(); ++i)
            if (i->first.part.w == key.part.w && i->first.part.h == key.part.h &&
                (oldest == _tinted.end() || i->second.lastUse < oldest->second.lastUse))
                oldest = i;
        if (oldest != _tinted.end()) {
            auto node = _tinted.extract(oldest);
            node.key() = key;
            node.mapped().version = _version + 1;  // to be filled
            return _tinted.insert(std::move(node)).position;
        }
        _tinted.clear();
        _tintedPixels = 0;
    }
    auto it = _tinted.try_emplace(key).first;
    Tinted& t = it->second;
    t.pixels.resize(size);
    t.image = wrapPixels(t.pixels.data(), key.part.w, key.part.h, key.part.w * 4);
    t.turned = wrapPixels(t.pixels.data(), key.part.w, key.part.h, key.part.w * 4);
    t.version = _version + 1;  // to be filled
    _tintedPixels += size;
    return it;
}

pixman_image_t* TileSheetCache::solid(std::uint32_t premul, bool componentAlpha) {
    const int k = componentAlpha ? 1 : 0;
    if (!_solid[k]) {
        _solid[k] = wrapPixels(&_solidPixel[k], 1, 1, 4);
        pixman_image_set_repeat(_solid[k].get(), PIXMAN_REPEAT_NORMAL);
        if (componentAlpha) pixman_image_set_component_alpha(_solid[k].get(), 1);
    }
    _solidPixel[k] = premul;
    return _solid[k].get();
}

}  // namespace platform
