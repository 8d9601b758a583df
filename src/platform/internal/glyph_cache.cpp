#include "platform/internal/glyph_cache.hpp"

#include <malloc.h>

namespace platform {

namespace {

/// What a cairo mask and a pixman image over a glyph's coverage hold on the heap,
/// measured once on wrappers over a pixel of ours: a pixman image is one block; a cairo
/// image surface over existing pixels is its own block and a pixman image of its own.
struct WrapperBytes {
    std::size_t mask, image;
};

const WrapperBytes& wrapperBytes() {
    static const WrapperBytes measured = [] {
        std::uint32_t pixel = 0;
        const PixmanImagePtr image(pixman_image_create_bits(PIXMAN_a8, 1, 1, &pixel, 4));
        const CairoSurfacePtr mask(
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&pixel), CAIRO_FORMAT_A8, 1, 1, 4));
        // Without memory for two small blocks nothing draws anyway: what cairo 1.16 and
        // pixman 0.42 take.
        if (!image || cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return WrapperBytes{672, 272};
        const std::size_t one = heapBlock(malloc_usable_size(image.get()));
        return WrapperBytes{heapBlock(malloc_usable_size(mask.get())) + one, one};
    }();
    return measured;
}

}  // namespace

std::size_t CachedGlyph::bytes() const {
    const WrapperBytes& w = wrapperBytes();
    return heapBlock(coverage.capacity()) + (mask ? w.mask : 0) + (image ? w.image : 0);
}

GlyphCache::GlyphCache()
    : _lru(CountingAllocator<Entry>(&_nodeBytes)),
      _index(0, GlyphKeyHash(), std::equal_to<GlyphKey>(), Index::allocator_type(&_nodeBytes)) {}

CachedGlyph* GlyphCache::find(const GlyphKey& key) {
    auto it = _index.find(key);
    if (it == _index.end()) return nullptr;
    _lru.splice(_lru.begin(), _lru, it->second);
    return &it->second->glyph;
}

CachedGlyph& GlyphCache::insert(const GlyphKey& key, CachedGlyph&& glyph) {
    _lru.push_front(Entry{key, std::move(glyph)});
    _index.emplace(key, _lru.begin());
    _glyphBytes += _lru.front().glyph.bytes();
    fit();
    return _lru.front().glyph;
}

void GlyphCache::fit() {
    while (bytes() > _budget && _lru.size() > 1) {
        Entry& last = _lru.back();
        _glyphBytes -= last.glyph.bytes();
        _index.erase(last.key);
        _lru.pop_back();
    }
}

void GlyphCache::setBudget(std::size_t bytes) {
    _budget = bytes;
    fit();
}

}  // namespace platform
