#pragma once
// The cairo and pixman objects the renderer keeps from frame to frame, so that a frame in
// steady state makes none: the views of a bitmap's pixels, and a tile sheet's images.
// Only platform .cpp files include this header (it pulls in cairo and pixman).
#include <cairo.h>
#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/tilesheet.hpp"

namespace platform {

struct CairoRelease {
    void operator()(cairo_t* p) const { cairo_destroy(p); }
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct PixmanRelease {
    void operator()(pixman_image_t* p) const { pixman_image_unref(p); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoRelease>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoRelease>;
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, CairoRelease>;
using PixmanImagePtr = std::unique_ptr<pixman_image_t, PixmanRelease>;

/// A pixman image reading and writing premultiplied ARGB32 memory it does not own.
PixmanImagePtr wrapPixels(const std::uint32_t* pixels, int width, int height, int strideBytes);

/// The views of a bitmap's pixels. Made on first use and dropped on dispose: until then
/// the pixels never move.
struct BitmapData::Raster {
    CairoSurfacePtr surface;
    /// Draws into the bitmap; each draw saves its state first and restores it after.
    CairoPtr cr;
    /// Never given a transform, filter or repeat, so every user may share it.
    PixmanImagePtr image;
};

/// A tile sheet's images, kept between frames and following the sheet's bitmap: the
/// images over its pixels are remade when the pixels move, tinted tiles are remade when
/// the pixels change. Main thread only, like all rendering.
class TileSheetCache {
public:
    /// Pixels of tinted copies kept at most. When full, a new tint takes over the least
    /// recently used copy of its size, unless that copy was used in the same frame: then
    /// copies would only chase each other, and the record is drawn without one.
    static constexpr std::size_t kTintedBudget = std::size_t{1} << 21;

    /// Catches up with the bitmap; `pixels` is what the tiles read (the bitmap's own pixels
    /// or a snapshot of them). `frame` tells one frame's draws from the next.
    void follow(const BitmapData& bitmap, const std::uint32_t* pixels, std::uint64_t frame);

    /// The pixels the tiles read, and their row length in pixels.
    const std::uint32_t* pixels() const { return _pixels; }
    int rowPixels() const { return _stride / 4; }

    /// The whole sheet, never transformed: tiles drawn by whole-pixel offsets read it.
    pixman_image_t* sheet();
    /// A part of the sheet, its own image so that transforms and padding act on it alone.
    /// Tiles of the same rectangle share it.
    struct Part {
        int x0, y0, w, h;
        bool operator==(const Part&) const = default;
    };
    pixman_image_t* tile(const Part& part);
    /// The same part with every channel multiplied by its byte of `factors` (packed like a
    /// pixel), as pixman's IN with a component-alpha mask would; null when the copy would
    /// not stay (see kTintedBudget). Its user may give it a transform.
    pixman_image_t* tinted(const Part& part, std::uint32_t factors);
    /// The same, made in a scratch image that only the next composite may read: for a
    /// record whose copy would not stay.
    pixman_image_t* tintedScratch(const Part& part, std::uint32_t factors);
    /// False for a part too large to keep tinted copies of.
    static bool tintable(const Part& part) {
        return static_cast<std::size_t>(part.w) * static_cast<std::size_t>(part.h) <= kTintedBudget / 8;
    }
    /// A repeating 1 × 1 image of the premultiplied colour: pixman reads it as a solid.
    pixman_image_t* solid(std::uint32_t premul, bool componentAlpha);

    /// A row of at least `n` pixels for the renderer's own use, kept between frames.
    std::uint32_t* row(std::size_t n) {
        if (_row.size() < n) _row.resize(n);
        return _row.data();
    }

    /// Pixels held by tinted copies now (never above kTintedBudget).
    std::size_t tintedPixels() const { return _tintedPixels; }

private:
    struct TintKey {
        Part part;
        std::uint32_t factors;
        bool operator==(const TintKey&) const = default;
    };
    struct Size {
        int w, h;
        bool operator==(const Size&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Part& p) const;
        std::size_t operator()(const TintKey& k) const;
        std::size_t operator()(const Size& s) const;
    };
    /// A tinted copy, linked into the recency list of its size (map nodes never move).
    struct Tinted {
        std::vector<std::uint32_t> pixels;
        PixmanImagePtr image;
        std::uint64_t version = 0;
        std::uint64_t frame = 0;  // the last frame that used it
        Tinted* newer = nullptr;
        Tinted* older = nullptr;
        const TintKey* key = nullptr;
    };
    /// The copies of one size, most recently used first.
    struct Recency {
        Tinted* newest = nullptr;
        Tinted* oldest = nullptr;
        void unlink(Tinted& t);
        void pushNewest(Tinted& t);
    };
    using TintedMap = std::unordered_map<TintKey, Tinted, Hash>;
    Tinted* makeTinted(const TintKey& key);
    void tint(const Part& part, std::uint32_t factors, std::uint32_t* out) const;
    struct Scratch {
        std::vector<std::uint32_t> pixels;
        PixmanImagePtr image;
    };
    void dropTinted();

    const BitmapData* _bitmap = nullptr;
    const std::uint32_t* _pixels = nullptr;
    int _stride = 0;
    std::uint64_t _version = 0;
    std::uint64_t _frame = 0;
    PixmanImagePtr _sheet;
    std::unordered_map<Part, PixmanImagePtr, Hash> _tiles;
    TintedMap _tinted;
    std::unordered_map<Size, Recency, Hash> _recency;
    std::unordered_map<Size, Scratch, Hash> _scratch;  // one per size, kept
    std::vector<std::uint32_t> _row;
    std::uint64_t _lastTintFrame = 0;  // the last frame that used any copy
    std::size_t _tintedPixels = 0;
    std::uint32_t _solidPixel[2] = {0, 0};
    PixmanImagePtr _solid[2];
};

}  // namespace platform
