#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/geom/point.hpp"
#include "platform/geom/rectangle.hpp"

namespace platform {

class Graphics;
class TileSheetCache;

/// What a sheet's batches read when they are rendered: the bitmap (read live, so a
/// bitmap redrawn in place shows its new pixels) and the registered tiles, which only
/// grow. Shared by the sheet and every batch recorded from it, so a batch outlives its
/// sheet safely.
struct TileSheetData {
    struct Tile {
        Rectangle rect;
        Point centre;  // pivot, measured from the rectangle's top-left
    };
    BitmapDataPtr bitmap;
    std::vector<Tile> tiles;

    /// The renderer's images of this sheet, kept between frames (raster_cache.hpp).
    TileSheetCache& renderCache() const;
    void dropRenderCache() const { _cache.reset(); }

private:
    struct CacheRelease {
        void operator()(TileSheetCache* c) const;
    };
    mutable std::unique_ptr<TileSheetCache, CacheRelease> _cache;
};

/// A bitmap cut into tile rectangles, drawn in batches onto a sprite's Graphics.
///
/// A batch is an array of records, one per tile: x, y, tile index, then a, b, c, d when
/// flag TRANS_2x2 is set, then red, green, blue when RGB is set, then alpha when ALPHA is
/// set. A tile pixel at (u, v), measured from the tile's top-left minus its centre, lands
/// at (x + a·u + c·v, y + b·u + d·v); colours multiply the texels, alpha their coverage.
class Tilesheet {
public:
    static constexpr int RGB = 4;
    static constexpr int ALPHA = 8;
    static constexpr int TRANS_2x2 = 16;
    static constexpr int BLEND_ADD = 0x10000;

    /// A null bitmap gives a sheet that draws nothing.
    explicit Tilesheet(BitmapDataPtr bitmap);

    /// Registers a tile and returns its index (0, 1, 2, ... per sheet). A null centre is
    /// the rectangle's top-left. Rectangles may reach past the bitmap: only the part
    /// inside it is ever sampled.
    int addTileRect(const Rectangle& rect, const Point* centre = nullptr);

    /// Appends a batch of the first `count` values of `data` to the graphics' command list
    /// (a copy: the caller may reuse its array at once). A count beyond the data is cut to
    /// it, and values that do not make a whole record are ignored. Records with values
    /// that are not finite or a tile index that is not registered draw nothing.
    void drawTiles(Graphics& graphics, std::span<const double> data, bool smooth = false, int flags = 0,
                   int count = -1) const;

    /// Values per record for the flags.
    static int recordLength(int flags);

    int tileCount() const { return static_cast<int>(_data->tiles.size()); }
    const TileSheetData::Tile& tile(int index) const { return _data->tiles[static_cast<std::size_t>(index)]; }
    const BitmapDataPtr& bitmap() const { return _data->bitmap; }

    /// For tests: the pixels the renderer's tinted copies of this sheet hold now, and the
    /// most they may hold.
    std::size_t tintedCopyPixels() const;
    static std::size_t tintedCopyBudget();

private:
    std::shared_ptr<TileSheetData> _data;
};

/// For tests: while on, every tile record and every turned bitmap is drawn through the
/// general cairo/pixman transform path, the reference that the faster paths match byte
/// for byte.
void setReferenceTilePath(bool on);

}  // namespace platform
