#pragma once
// The glyphs of every font and size, measured and rendered, in one cache bounded in
// bytes: the least recently used glyphs go first. Only platform .cpp files include this
// header (it pulls in cairo and pixman).
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/display/font.hpp"
#include "platform/internal/raster_cache.hpp"

namespace platform {

/// A glyph of one font at one pixel size and synthetic style.
struct GlyphKey {
    const Font* font;
    int pixelSize;
    bool bold, italic;
    char32_t codePoint;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const {
        std::size_t h = std::hash<const void*>()(k.font);
        h = h * 1000003u ^ static_cast<std::size_t>(k.pixelSize);
        h = h * 1000003u ^ (static_cast<std::size_t>(k.bold) << 1 | static_cast<std::size_t>(k.italic));
        return h * 1000003u ^ k.codePoint;
    }
};

/// What the cache keeps of a glyph: always its advance and the box its ink stays within
/// (from the outline, without rendering); the coverage once it has been drawn.
struct CachedGlyph {
    int advance = 0;
    int inkLeft = 0, inkTop = 0, inkWidth = 0, inkHeight = 0;
    bool rendered = false;
    int left = 0, top = 0, width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> coverage;
    /// The coverage as a cairo mask and a pixman image, made at the first draw (declared
    /// after the pixels they read, so they go first).
    CairoSurfacePtr mask;
    PixmanImagePtr image;

    Font::Glyph view() const {
        return Font::Glyph{advance,
                           left,
                           top,
                           width,
                           height,
                           stride,
                           coverage.empty() ? nullptr : const_cast<std::uint8_t*>(coverage.data())};
    }
    /// The bytes this glyph holds, as the budget counts them.
    std::size_t bytes() const;
};

class GlyphCache {
public:
    /// The cached glyph, now the most recently used; null when absent.
    CachedGlyph* find(const GlyphKey& key);
    /// A new entry for the key (absent before), the most recently used.
    CachedGlyph& insert(const GlyphKey& key, CachedGlyph&& glyph);
    /// After an entry grew (rendered, or given a mask): drops the least recently used
    /// glyphs until the cache fits its budget, never the most recent one, which the
    /// caller is about to use.
    void fit();

    std::size_t bytes() const { return _bytes; }
    std::size_t budget() const { return _budget; }
    void setBudget(std::size_t bytes);
    /// Accounts an entry's growth (from `before` bytes to its bytes now).
    void grew(const CachedGlyph& g, std::size_t before) { _bytes += g.bytes() - before; }

private:
    struct Entry {
        GlyphKey key;
        CachedGlyph glyph;
    };
    std::list<Entry> _lru;  // most recent first
    std::unordered_map<GlyphKey, std::list<Entry>::iterator, GlyphKeyHash> _index;
    std::size_t _bytes = 0;
    std::size_t _budget = Font::kGlyphCacheBudget;
};

}  // namespace platform
