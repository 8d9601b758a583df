#pragma once
// The glyphs of every font and size, measured and rendered, in one cache bounded in
// bytes: the least recently used glyphs go first. Only platform .cpp files include this
// header (it pulls in cairo and pixman).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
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

/// What glibc's malloc takes for a block of n bytes: n and an 8-byte header, in steps of
/// 16, at least 32 (a large block mapped apart may take up to a page more).
constexpr std::size_t heapBlock(std::size_t n) {
    return n == 0 ? 0 : std::max<std::size_t>(32, (n + 8 + 15) & ~std::size_t{15});
}

/// An allocator that adds what each of its blocks takes on the heap to a count, so that
/// the cache's nodes and buckets count as they are, whatever the containers make.
template <class T>
struct CountingAllocator {
    using value_type = T;
    std::size_t* bytes;
    explicit CountingAllocator(std::size_t* counted) : bytes(counted) {}
    template <class U>
    CountingAllocator(const CountingAllocator<U>& other) : bytes(other.bytes) {}
    T* allocate(std::size_t n) {
        T* p = std::allocator<T>().allocate(n);
        *bytes += heapBlock(n * sizeof(T));
        return p;
    }
    void deallocate(T* p, std::size_t n) {
        *bytes -= heapBlock(n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const CountingAllocator<U>& other) const {
        return bytes == other.bytes;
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
    /// The bytes its coverage and wrappers hold on the heap (the entry's own nodes are
    /// counted apart).
    std::size_t bytes() const;
};

class GlyphCache {
public:
    GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    /// The cached glyph, now the most recently used; null when absent.
    CachedGlyph* find(const GlyphKey& key);
    /// A new entry for the key (absent before), the most recently used.
    CachedGlyph& insert(const GlyphKey& key, CachedGlyph&& glyph);
    /// After an entry grew (rendered, or given a mask): drops the least recently used
    /// glyphs until the cache fits its budget, never the most recent one, which the
    /// caller is about to use.
    void fit();

    /// The glyphs' coverage and wrappers, and the list and index nodes and buckets.
    std::size_t bytes() const { return _glyphBytes + _nodeBytes; }
    std::size_t budget() const { return _budget; }
    void setBudget(std::size_t bytes);
    /// Accounts an entry's growth (from `before` bytes to its bytes now).
    void grew(const CachedGlyph& g, std::size_t before) { _glyphBytes += g.bytes() - before; }

private:
    struct Entry {
        GlyphKey key;
        CachedGlyph glyph;
    };
    using List = std::list<Entry, CountingAllocator<Entry>>;
    using Index = std::unordered_map<GlyphKey, List::iterator, GlyphKeyHash, std::equal_to<GlyphKey>,
                                     CountingAllocator<std::pair<const GlyphKey, List::iterator>>>;
    std::size_t _nodeBytes = 0;  // before the containers that count into it
    std::size_t _glyphBytes = 0;
    std::size_t _budget = Font::kGlyphCacheBudget;
    List _lru;  // most recent first
    Index _index;
};

}  // namespace platform
