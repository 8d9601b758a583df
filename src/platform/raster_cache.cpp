/*
 * Lazily builds and keeps the cairo and pixman views that rendering uses over a bitmap's own
 * pixels. BitmapData::raster gives a bitmap one cairo surface, a pixman image and a cairo context,
 * all over its pixel buffer. TileSheetCache serves a tilesheet's bitmap: follow records the
 * bitmap, its pixel pointer, stride and version, and sheet, tile and tinted read those recorded
 * values, so follow must run before them. Tinted tiles are private copies kept in a map bounded by
 * a pixel budget and refilled when the bitmap's version moves; solid hands out one-pixel repeating
 * images.
 */
#include "platform/raster_cache.hpp"

#include "platform/premultiplied.hpp"

namespace platform {

// Wraps caller-owned ARGB pixels as a pixman image without copying them; releasing the image
// leaves the pixels alone, so the buffer must outlive the image.
PixmanImagePtr wrapPixels(const std::uint32_t* pixels, int width, int height, int strideBytes) {
    return PixmanImagePtr(
        pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, const_cast<std::uint32_t*>(pixels), strideBytes));
}

// Defined here, where Raster is a complete type, so the owning pointer can delete it.
void BitmapData::RasterRelease::operator()(Raster* r) const { delete r; }

// The surface and image are made once and point into _pixels with a stride of width × 4; they stay
// valid only while that buffer is not reallocated.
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

// Any change of bitmap object, pixel pointer or width drops every cached view, since each of them
// points into the old buffer; the version is taken on every call, so tinted copies are refilled
// lazily.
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

// Cached by index alone: the rectangle given on the first call for an index is kept until follow
// resets the cache. The image starts at pixel (x0, y0) and keeps the sheet's stride, so it reads
// rows of the sheet in place.
pixman_image_t* TileSheetCache::tile(int index, int x0, int y0, int w, int h) {
    const auto i = static_cast<std::size_t>(index);
    if (i >= _tiles.size()) _tiles.resize(i + 1);
    if (!_tiles[i])
        _tiles[i] = wrapPixels(_pixels + static_cast<std::size_t>(y0) * (_stride / 4) + x0, w, h, _stride);
    return _tiles[i].get();
}

pixman_image_t* TileSheetCache::tinted(int index, int x0, int y0, int w, int h, std::uint32_t factors,
                                       bool turned) {
    // Tile index in the high 32 bits, tint factors in the low ones, so each (index, tint) pair has
    // its own entry; index 2 with any factors never collides with index 3.
    const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)) << 32 | factors;
    auto it = _tinted.find(key);
    if (it == _tinted.end()) {
        const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        // Adding a tile that would pass the budget drops the whole map rather than single entries;
        // a 32×32 tile counts 1024 pixels.
        if (_tintedPixels + size > kTintedBudget) {
            _tinted.clear();
            _tintedPixels = 0;
        }
        it = _tinted.try_emplace(key).first;
        it->second.pixels.resize(size);
        it->second.image = wrapPixels(it->second.pixels.data(), w, h, w * 4);
        it->second.turned = wrapPixels(it->second.pixels.data(), w, h, w * 4);
        // A version that cannot equal the current one makes the first use fill the new pixels
        // below.
        it->second.version = _version + 1;  // not filled yet
        _tintedPixels += size;
    }
    Tinted& t = it->second;
    if (t.version != _version) {
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* in = _pixels + static_cast<std::size_t>(y0 + y) * (_stride / 4) + x0;
            std::uint32_t* out = t.pixels.data() + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) out[x] = multiplyPremul(in[x], factors);
        }
        t.version = _version;
    }
    return turned ? t.turned.get() : t.image.get();
}

// Slot 0 is the plain image, slot 1 the component-alpha one; the pixel is written on every call
// and the image reads it at composite time, so one image serves every colour.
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
