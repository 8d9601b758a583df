/*
 * Gives a bitmap's pixels to cairo and pixman without copying them, and keeps, per tile sheet,
 * pixman images for its parts, tinted copies of parts and solid colours. BitmapData::raster builds
 * its surface and image once, and a fresh context whenever the old one has failed.
 * TileSheetCache::follow must run before the other cache methods: it sets the bitmap, pixel
 * pointer, stride, version and frame they read. Tinted copies live in one map under a pixel
 * budget, with a recency list per tile size used to pick which copy to reuse.
 */
#include "platform/internal/raster_cache.hpp"

#include <initializer_list>
#include <utility>

#include "platform/internal/pixel_rows.hpp"

namespace platform {

// The image reads and writes `pixels` in place, so they must outlive it; the const_cast is only
// because pixman takes a non-const pointer.
PixmanImagePtr wrapPixels(const std::uint32_t* pixels, int width, int height, int strideBytes) {
    return PixmanImagePtr(
        pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, const_cast<std::uint32_t*>(pixels), strideBytes));
}

void BitmapData::RasterRelease::operator()(Raster* r) const { delete r; }

BitmapData::Raster& BitmapData::raster() const {
    if (!_raster) {
        auto* pixels = const_cast<std::uint32_t*>(_pixels.data());
        _raster.reset(new Raster);
        // Rows are packed: the stride is exactly width·4 bytes for both the surface and the image.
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

std::size_t Tilesheet::tintedCopyPixels() const { return _data->renderCache().tintedPixels(); }

std::size_t Tilesheet::tintedCopyBudget() { return TileSheetCache::kTintedBudget; }

void TileSheetCache::follow(const BitmapData& bitmap, const std::uint32_t* pixels, std::uint64_t frame) {
    // Every wrapped image points into the old pixels, so a new bitmap, buffer or row width drops
    // them all; version and frame are taken on every call so that tinted() can refill stale
    // copies.
    if (&bitmap != _bitmap || pixels != _pixels || bitmap.width() * 4 != _stride) {
        _sheet.reset();
        _tiles.clear();
        dropTinted();
        _bitmap = &bitmap;
        _pixels = pixels;
        _stride = bitmap.width() * 4;
    }
    _version = bitmap.version();
    _frame = frame;
}

pixman_image_t* TileSheetCache::sheet() {
    if (!_sheet) _sheet = wrapPixels(_pixels, _stride / 4, _bitmap->height(), _stride);
    return _sheet.get();
}

std::size_t TileSheetCache::Hash::operator()(const Part& p) const {
    std::uint64_t h = static_cast<std::uint32_t>(p.x0);
    // Multiply-and-xor each field in turn, then fold high bits down so a table using the low bits
    // sees all four fields.
    for (int v : {p.y0, p.w, p.h}) h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(v);
    return static_cast<std::size_t>(h ^ h >> 29);
}

std::size_t TileSheetCache::Hash::operator()(const TintKey& k) const {
    // Tints differ in every byte: mix them all, not only the low ones.
    std::uint64_t h = (*this)(k.part) ^ k.factors * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ h >> 32);
}

std::size_t TileSheetCache::Hash::operator()(const Size& s) const {
    return (*this)(Part{0, 0, s.w, s.h});
}

pixman_image_t* TileSheetCache::tile(const Part& part) {
    // operator[] inserts an empty pointer on first use. The tile starts inside the sheet's rows
    // and keeps the sheet's stride: part (8,16) of a 64-wide sheet starts at pixel 16·64+8 = 1032.
    PixmanImagePtr& image = _tiles[part];
    if (!image)
        image = wrapPixels(_pixels + static_cast<std::size_t>(part.y0) * (_stride / 4) + part.x0, part.w, part.h,
                           _stride);
    return image.get();
}

void TileSheetCache::Recency::unlink(Tinted& t) {
    (t.newer ? t.newer->older : newest) = t.older;
    (t.older ? t.older->newer : oldest) = t.newer;
    t.newer = t.older = nullptr;
}

void TileSheetCache::Recency::pushNewest(Tinted& t) {
    t.older = newest;
    t.newer = nullptr;
    (newest ? newest->newer : oldest) = &t;
    newest = &t;
}

pixman_image_t* TileSheetCache::tinted(const Part& part, std::uint32_t factors) {
    const TintKey key{part, factors};
    auto it = _tinted.find(key);
    Tinted* t = it != _tinted.end() ? &it->second : makeTinted(key);
    // Null when the budget is full and nothing can be reused this frame; the caller then needs
    // another way to draw.
    if (!t) return nullptr;
    Recency& list = _recency[Size{part.w, part.h}];
    list.unlink(*t);
    list.pushNewest(*t);
    t->frame = _lastTintFrame = _frame;
    // New and reused copies carry version+1, so they are always filled here on first use;
    // afterwards they are refilled only when the bitmap's version has moved on.
    if (t->version != _version) {
        tint(part, factors, t->pixels.data());
        t->version = _version;
    }
    return t->image.get();
}

void TileSheetCache::tint(const Part& part, std::uint32_t factors, std::uint32_t* out) const {
    for (int y = 0; y < part.h; ++y)
        tintRow(_pixels + static_cast<std::size_t>(part.y0 + y) * (_stride / 4) + part.x0,
                out + static_cast<std::size_t>(y) * part.w, part.w, factors);
}

// One buffer per size, overwritten on each call: an image returned here holds the tint only until
// the next call for the same size.
pixman_image_t* TileSheetCache::tintedScratch(const Part& part, std::uint32_t factors) {
    Scratch& s = _scratch[Size{part.w, part.h}];
    if (!s.image) {
        s.pixels.resize(static_cast<std::size_t>(part.w) * static_cast<std::size_t>(part.h));
        s.image = wrapPixels(s.pixels.data(), part.w, part.h, part.w * 4);
    }
    tint(part, factors, s.pixels.data());
    return s.image.get();
}

TileSheetCache::Tinted* TileSheetCache::makeTinted(const TintKey& key) {
    const std::size_t size = static_cast<std::size_t>(key.part.w) * static_cast<std::size_t>(key.part.h);
    if (_tintedPixels + size > kTintedBudget) {
        // Full: the least recently used copy of the same size takes the new key, its node,
        // pixels and images kept (a tint fading frame by frame allocates nothing). A copy
        // this frame has used stays: taking it over would only be undone within the frame.
        auto same = _recency.find(Size{key.part.w, key.part.h});
        Tinted* oldest = same != _recency.end() ? same->second.oldest : nullptr;
        if (oldest) {
            // Every use moves a copy to the newest end and stamps the frame, so if the oldest was
            // used this frame, every copy of this size was.
            if (oldest->frame == _frame) return nullptr;
            auto node = _tinted.extract(*oldest->key);
            node.key() = key;
            Tinted& t = node.mapped();
            t.version = _version + 1;  // to be filled
            t.key = &_tinted.insert(std::move(node)).position->first;
            return &t;
        }
        // No copy of this size exists. Dropping everything while some copy has been handed out
        // this frame would discard images already in use, so the request fails instead.
        if (_lastTintFrame == _frame) return nullptr;
        dropTinted();
    }
    auto it = _tinted.try_emplace(key).first;
    Tinted& t = it->second;
    t.key = &it->first;
    t.pixels.resize(size);
    t.image = wrapPixels(t.pixels.data(), key.part.w, key.part.h, key.part.w * 4);
    t.version = _version + 1;  // to be filled
    _tintedPixels += size;
    return &t;
}

void TileSheetCache::dropTinted() {
    _scratch.clear();
    _tinted.clear();
    _recency.clear();
    _tintedPixels = 0;
}

pixman_image_t* TileSheetCache::solid(std::uint32_t premul, bool componentAlpha) {
    const int k = componentAlpha ? 1 : 0;
    if (!_solid[k]) {
        _solid[k] = wrapPixels(&_solidPixel[k], 1, 1, 4);
        pixman_image_set_repeat(_solid[k].get(), PIXMAN_REPEAT_NORMAL);
        if (componentAlpha) pixman_image_set_component_alpha(_solid[k].get(), 1);
    }
    // The pixel is rewritten on every call, so an image this returned earlier takes the new colour
    // too.
    _solidPixel[k] = premul;
    return _solid[k].get();
}

}  // namespace platform
