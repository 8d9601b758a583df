#include "platform/internal/glyph_cache.hpp"

namespace platform {

namespace {
/// The list and index nodes of an entry, and what cairo and pixman keep beside a mask
/// or an image over the coverage: estimates, so that glyphs without ink count too.
constexpr std::size_t kEntryBytes = 192;
constexpr std::size_t kWrapperBytes = 256;
}  // namespace

std::size_t CachedGlyph::bytes() const {
    return kEntryBytes + coverage.capacity() + (mask ? kWrapperBytes : 0) + (image ? kWrapperBytes : 0);
}

CachedGlyph* GlyphCache::find(const GlyphKey& key) {
    auto it = _index.find(key);
    if (it == _index.end()) return nullptr;
    _lru.splice(_lru.begin(), _lru, it->second);
    return &it->second->glyph;
}

CachedGlyph& GlyphCache::insert(const GlyphKey& key, CachedGlyph&& glyph) {
    _lru.push_front(Entry{key, std::move(glyph)});
    _index.emplace(key, _lru.begin());
    _bytes += _lru.front().glyph.bytes();
    fit();
    return _lru.front().glyph;
}

void GlyphCache::fit() {
    while (_bytes > _budget && _lru.size() > 1) {
        Entry& last = _lru.back();
        _bytes -= last.glyph.bytes();
        _index.erase(last.key);
        _lru.pop_back();
    }
}

void GlyphCache::setBudget(std::size_t bytes) {
    _budget = bytes;
    fit();
}

}  // namespace platform
