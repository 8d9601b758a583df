#pragma once
// The renderer's internals: cairo drawing of display lists and bitmaps, tile batches
// through pixman. Only platform .cpp files include this header (it pulls in cairo and
// pixman).
#include <cairo.h>
#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/blend_mode.hpp"
#include "platform/display/display_object.hpp"
#include "platform/display/graphics.hpp"
#include "platform/geom/color_transform.hpp"
#include "platform/geom/matrix.hpp"
#include "platform/geom/rectangle.hpp"
#include "platform/internal/raster_cache.hpp"

namespace platform {

struct TileSheetData;

// ---- colour transforms and cairo helpers ------------------------------------------

/// Applies a colour transform (on straight values) to a premultiplied pixel.
std::uint32_t transformPixel(std::uint32_t premul, const ColorTransform& ct);
/// The same on a straight pixel.
std::uint32_t transformStraight(std::uint32_t argb, const ColorTransform& ct);

/// True when the transform only scales alpha by a factor in 0 .. 1.
bool alphaOnly(const ColorTransform& ct);

cairo_operator_t cairoOperator(BlendMode mode);

/// The box of the rectangle's four corners through the matrix; false (and nothing
/// written) when a corner is not finite.
bool transformedBox(const Matrix& m, const Rectangle& r, double& left, double& top, double& right, double& bottom);

/// Whether the matrix can be handed to cairo (finite and invertible).
bool usableMatrix(const Matrix& m);

inline void toCairo(const Matrix& m, double ox, double oy, cairo_matrix_t* out) {
    cairo_matrix_init(out, m.a, m.b, m.c, m.d, m.tx - ox, m.ty - oy);
}

// ---- tile records ------------------------------------------------------------------

/// One record of a tile batch; a, b, c, d are the identity without the 2×2 flag and the
/// colours 1 without their flags.
struct TileRecord {
    double x = 0, y = 0, a = 1, b = 0, c = 0, d = 1, red = 1, green = 1, blue = 1, alpha = 1;
    int index = 0;
};
/// Reads the record at `rec`; false when a value is not finite or the index is not a
/// whole number in int range.
bool readTileRecord(const double* rec, int flags, TileRecord& out);

/// The part of a tile that lies inside its sheet's bitmap, in bitmap pixels [x0, x1) ×
/// [y0, y1), and the tile-local position (u, v) of that part's top-left.
struct TileSource {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double u = 0, v = 0;
};
/// False when the index is not registered, the bitmap is gone or disposed, or no pixel
/// of the tile lies inside the bitmap.
bool tileSource(const TileSheetData& sheet, int index, TileSource& out);

/// Where a record lands on the surface being drawn, in that surface's pixels.
struct TilePlacement {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the pixels written, inside the visible part
    bool upright = true;                  // edges padded; a turned tile is clear outside
    pixman_transform_t inverse;           // surface pixel → tile pixel, as pixman samples it
    /// True when pixman, through `inverse` and the filter, would read each tile pixel
    /// unchanged, shifted by whole pixels, and every one of them lies inside the tile:
    /// tile pixel (sx, sy) lands on (x0, y0).
    bool shifted = false;
    int sx = 0, sy = 0;
};
/// False when the record draws nothing: matrix not usable or not in pixman's range, or
/// nothing inside the visible box [cx0, cx1) × [cy0, cy1). `toSurface` maps the
/// sprite's local coordinates to the surface.
bool placeTile(const TileRecord& rec, const TileSource& src, const Matrix& toSurface, int cx0, int cy0, int cx1,
               int cy1, bool smooth, TilePlacement& out);

/// Calls f(record, source) for every record of the batch that draws something.
template <class F>
void forEachTile(const Graphics::TileBatch& batch, F&& f) {
    if (!batch.sheet) return;
    const std::size_t len = static_cast<std::size_t>(batch.recordLength);
    TileRecord rec;
    TileSource src;
    for (std::size_t i = 0; i + len <= batch.values.size(); i += len)
        if (readTileRecord(batch.values.data() + i, batch.flags, rec) && tileSource(*batch.sheet, rec.index, src))
            f(rec, src);
}

// ---- the renderer -----------------------------------------------------------------

/// Pixels that content may composite into straight: local (0, 0) lands on (dx, dy), and
/// [x0, x1) × [y0, y1) is what may be written.
struct PixelTarget {
    cairo_surface_t* surface = nullptr;  // flushed before and marked dirty after
    pixman_image_t* image = nullptr;
    int dx = 0, dy = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// State handed to DisplayObject::renderContent: the cairo context with the object's
/// transform set (local coordinates → the surface being drawn) and the operator for its
/// content, plus the alpha accumulated down the tree. Content draws with cairo() and
/// multiplies its own opacity by alpha().
class RenderContext {
public:
    RenderContext(BitmapData& target, const Rectangle* clip, bool smoothing);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    cairo_t* cairo() const { return _top->cr; }
    double alpha() const { return _alpha; }
    /// The object's local → target-bitmap matrix.
    const Matrix& matrix() const { return _matrix; }
    /// The smoothing asked of the whole draw.
    bool smoothing() const { return _smoothing; }

    /// Sets a solid source: 24-bit colour at alpha × the context alpha.
    void setSourceColor(std::uint32_t rgb, double alpha) const;
    /// A surface reading the bitmap's pixels (a private copy when it is the bitmap being
    /// drawn into); null for a disposed bitmap.
    CairoSurfacePtr sourceSurface(const BitmapData& bmp) const;
    /// Draws the bitmap at local (0, 0) with the context alpha.
    void paintBitmap(const BitmapData& bmp, bool smoothing) const;
    /// The base surface's pixels, when local coordinates are whole pixels of it, the
    /// operator is OVER and nothing but the context's own box clips.
    bool wholePixelTarget(PixelTarget& out) const;
    /// The base surface's pixels when content composites OVER under nothing but the
    /// context's own clip box, with the cairo matrix.
    bool plainTarget(PixelTarget& out, cairo_matrix_t& m) const;
    /// Composites a tile batch in the local coordinates, with the context alpha.
    void drawTiles(const Graphics::TileBatch& batch);
    /// Draws every tile record through the general transform path, as the fast paths
    /// must match (tests compare the two).
    void useReferenceTiles(bool on) { _referenceTiles = on; }

    // Entry points (see renderDisplayObject / renderBitmap).
    void renderTree(const DisplayObject& root, const Matrix& base, const ColorTransform* ct, BlendMode mode);
    void renderBitmapSource(const BitmapData& src, const Matrix& m, double alpha, BlendMode mode);

private:
    struct Surface {
        cairo_surface_t* surface = nullptr;
        cairo_t* cr = nullptr;
        int x = 0, y = 0, w = 0, h = 0;  // extent in target-bitmap pixels
        // A layer's own; the base borrows the target's kept ones.
        CairoSurfacePtr ownedSurface;
        CairoPtr ownedCr;
    };
    struct TileBatchState;
    struct Box {
        int x0, y0, x1, y1;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };

    bool makeSurface(Surface& s, cairo_format_t format, const Box& box);
    void clipTo(const Surface& s) const;
    /// Sets the cairo matrix to local → current surface; false when it cannot be drawn.
    bool applyMatrix(const Matrix& m);
    Box deviceBox(const Rectangle& local, const Matrix& m) const;
    /// paintBitmap's common case (the base surface, OVER, opaque, whole pixels) straight
    /// through pixman; false when it is not that case.
    bool compositeBitmap(const BitmapData& bmp) const;
    /// paintBitmap's turned or scaled case with smoothing off, without a cairo state:
    /// the pixels cairo would give, row by row; false when it is not that case.
    bool paintTurned(const BitmapData& bmp) const;

    void renderNode(const DisplayObject& o, const Matrix& m, double alpha, BlendMode mode,
                    const DisplayObject* mask, const Matrix& maskParent, const ColorTransform* ct, bool root);
    void renderInside(const DisplayObject& o, const Matrix& m, double alpha);
    void drawContent(const DisplayObject& o, const Matrix& m, double alpha);
    /// Draws through an offscreen layer: `draw` renders into the layer, which is then
    /// colour transformed, masked and blended onto the current surface.
    template <class F>
    void throughLayer(const Box& box, BlendMode mode, const DisplayObject* mask, const Matrix& maskParent,
                      const ColorTransform* ct, F&& draw);
    void blendByHand(const Surface& layer, const Surface* mask, BlendMode mode);
    /// A turned record sampled nearest, row by row, the tint and alpha applied on the way;
    /// false when its samples would leave pixman's fixed-point range.
    static bool compositeTurned(const TileBatchState& b, const TileSource& src, const TilePlacement& p,
                                std::uint32_t factors);
    void compositeTile(const TileBatchState& b, const TileRecord& rec, const TileSource& src,
                       const TilePlacement& p);
    bool isMask(const DisplayObject* o) const;
    void collectMasks(const DisplayObject& o);

    BitmapData& _target;
    Surface _base;
    Surface* _top = &_base;
    bool _hasClip = false;
    Rectangle _clip;
    Box _clipBox{0, 0, 0, 0};
    bool _smoothing;
    double _alpha = 1;
    Matrix _matrix;
    cairo_operator_t _op = CAIRO_OPERATOR_OVER;
    int _inMask = 0;
    bool _alphaLowered = false;
    bool _referenceTiles = false;
    std::uint64_t _drawId;
    std::vector<const DisplayObject*> _masks;
    std::vector<std::uint32_t> _tileSnapshot;  // the target's pixels, when a sheet draws into its own bitmap
    std::vector<std::uint32_t> _tileScratch;   // tinted tiles under blend modes other than OVER and ADD
};

/// Renders an object's content and children (not its own transform) into the target
/// through the base matrix, colour transform, blend mode and clip.
void renderDisplayObject(BitmapData& target, const DisplayObject& root, const Matrix& base,
                         const ColorTransform* ct, BlendMode mode, const Rectangle* clip, bool smoothing);

/// Draws a bitmap into the target through the matrix, colour transform, blend and clip.
void renderBitmap(BitmapData& target, const BitmapData& src, const Matrix& m, const ColorTransform* ct,
                  BlendMode mode, const Rectangle* clip, bool smoothing);

/// Draws a Graphics command list in the context's current transform.
void renderGraphics(const Graphics& g, RenderContext& ctx);
/// True when a fill or a stroke of the graphics covers the local point.
bool hitGraphics(const Graphics& g, double x, double y);

}  // namespace platform
