/*
 * Draws display trees and bitmaps into a BitmapData's pixels with cairo, and composites tile
 * batches with pixman directly on the same surfaces. A RenderContext wraps the target pixels in a
 * base surface; _top is the surface being drawn on. renderTree walks the tree through renderNode,
 * renderInside and drawContent, which hands the context to each object's renderContent; objects
 * needing flattening (a mask, a colour transform, a subtree under a non-plain mode, a by-hand
 * mode) go through throughLayer, which pushes an offscreen layer, draws into it and composites it
 * back. _op, _alpha and _matrix are set before content draws and read by setSourceColor,
 * paintBitmap and drawTiles; the destructor flushes and finishes the target.
 */
#include "platform/render_context.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <pixman.h>

#include "core/int_conv.hpp"
#include "platform/display_object_container.hpp"
#include "platform/tilesheet.hpp"

namespace platform {

using vantrel::floorInt32;
using vantrel::toInt32;

// Colour transforms are defined on straight colour, so the premultiplied pixel is unpremultiplied,
// transformed and premultiplied again.
std::uint32_t transformPixel(std::uint32_t premul, const ColorTransform& ct) {
    return premultiply(transformStraight(unpremultiply(premul), ct));
}

std::uint32_t transformStraight(std::uint32_t s, const ColorTransform& ct) {
    // Each channel becomes clamp(c × mul + off, 0, 255): red 200 with multiplier 0.5 and offset 30
    // gives 130; alpha 200 with multiplier 2 gives 400, clamped to 255.
    auto ch = [](std::uint32_t c, double mul, double off) {
        double v = std::clamp(c * mul + off, 0.0, 255.0);
        return static_cast<std::uint32_t>(toInt32(v));
    };
    std::uint32_t a = ch(s >> 24, ct.alphaMultiplier, ct.alphaOffset);
    std::uint32_t r = ch((s >> 16) & 0xFF, ct.redMultiplier, ct.redOffset);
    std::uint32_t g = ch((s >> 8) & 0xFF, ct.greenMultiplier, ct.greenOffset);
    std::uint32_t b = ch(s & 0xFF, ct.blueMultiplier, ct.blueOffset);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// True when the transform only scales alpha by 0 to 1; on premultiplied pixels that equals scaling
// every channel, so callers pass it as paint alpha instead of touching each pixel.
bool alphaOnly(const ColorTransform& ct) {
    return ct.redMultiplier == 1 && ct.greenMultiplier == 1 && ct.blueMultiplier == 1 && !ct.hasOffsets() &&
           ct.alphaMultiplier >= 0 && ct.alphaMultiplier <= 1;
}

// ERASE removes the destination where the source covers it (DEST_OUT) and ALPHA keeps it only
// there (DEST_IN); NORMAL, LAYER, the by-hand modes and any other mode fall to OVER.
cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
        case BlendMode::ADD: return CAIRO_OPERATOR_ADD;
        case BlendMode::MULTIPLY: return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::SCREEN: return CAIRO_OPERATOR_SCREEN;
        case BlendMode::LIGHTEN: return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::DARKEN: return CAIRO_OPERATOR_DARKEN;
        case BlendMode::DIFFERENCE: return CAIRO_OPERATOR_DIFFERENCE;
        case BlendMode::OVERLAY: return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::HARDLIGHT: return CAIRO_OPERATOR_HARD_LIGHT;
        case BlendMode::ERASE: return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::ALPHA: return CAIRO_OPERATOR_DEST_IN;
        default: return CAIRO_OPERATOR_OVER;
    }
}

// The outputs are left unwritten when any corner is not finite. Rotating (0, 0, 10, 5) by a=0,
// b=1, c=-1, d=0 maps the corners to (0,0), (0,10), (-5,0), (-5,10), so left -5, top 0, right 0,
// bottom 10.
bool transformedBox(const Matrix& m, const Rectangle& rect, double& left, double& top, double& right,
                    double& bottom) {
    const Point corners[4] = {m.transformPoint(Point(rect.x, rect.y)), m.transformPoint(Point(rect.right(), rect.y)),
                              m.transformPoint(Point(rect.x, rect.bottom())),
                              m.transformPoint(Point(rect.right(), rect.bottom()))};
    double l = corners[0].x, t = corners[0].y, r = l, b = t;
    for (const Point& c : corners) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
        l = std::min(l, c.x);
        t = std::min(t, c.y);
        r = std::max(r, c.x);
        b = std::max(b, c.y);
    }
    left = l, top = t, right = r, bottom = b;
    return true;
}

bool usableMatrix(const Matrix& m) {
    if (!std::isfinite(m.a) || !std::isfinite(m.b) || !std::isfinite(m.c) || !std::isfinite(m.d) ||
        !std::isfinite(m.tx) || !std::isfinite(m.ty))
        return false;
    // cairo refuses singular matrices (and the error would stick to the context).
    double det = m.a * m.d - m.b * m.c;
    // Scaling both axes by 1e-8 gives a determinant of 1e-16 and is refused.
    return std::isfinite(det) && std::fabs(det) >= 1e-14;
}

namespace {

bool isPlain(BlendMode m) { return m == BlendMode::NORMAL || m == BlendMode::LAYER; }
bool isByHand(BlendMode m) { return m == BlendMode::INVERT || m == BlendMode::SUBTRACT; }
/// Operators that reach outside the drawn shape, so they are only used through a layer
/// clipped to the object's box.
bool isUnbounded(BlendMode m) { return m == BlendMode::ALPHA; }
// Operators that can reduce the destination's alpha; using one sets _alphaLowered, so the
// destructor can make an opaque target opaque again.
bool lowersAlpha(cairo_operator_t op) { return op == CAIRO_OPERATOR_DEST_OUT || op == CAIRO_OPERATOR_DEST_IN; }

// Row y of an image surface as 32-bit pixels, found through the surface's own stride.
std::uint32_t* surfaceRow(cairo_surface_t* s, int y) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

/// The pixman operator doing what the cairo operator does.
pixman_op_t pixmanOp(cairo_operator_t op) {
    // Covers each cairo operator cairoOperator can return, so drawTiles blends the same way cairo
    // would.
    switch (op) {
        case CAIRO_OPERATOR_ADD: return PIXMAN_OP_ADD;
        case CAIRO_OPERATOR_MULTIPLY: return PIXMAN_OP_MULTIPLY;
        case CAIRO_OPERATOR_SCREEN: return PIXMAN_OP_SCREEN;
        case CAIRO_OPERATOR_LIGHTEN: return PIXMAN_OP_LIGHTEN;
        case CAIRO_OPERATOR_DARKEN: return PIXMAN_OP_DARKEN;
        case CAIRO_OPERATOR_DIFFERENCE: return PIXMAN_OP_DIFFERENCE;
        case CAIRO_OPERATOR_OVERLAY: return PIXMAN_OP_OVERLAY;
        case CAIRO_OPERATOR_HARD_LIGHT: return PIXMAN_OP_HARD_LIGHT;
        case CAIRO_OPERATOR_DEST_OUT: return PIXMAN_OP_OUT_REVERSE;
        case CAIRO_OPERATOR_DEST_IN: return PIXMAN_OP_IN_REVERSE;
        default: return PIXMAN_OP_OVER;
    }
}

/// An 8-bit factor for a fraction, clamped to 0 .. 1.
std::uint16_t unitByte(double v) { return static_cast<std::uint16_t>(toInt32(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); }

/// A solid premultiplied colour for a mask; `ca` makes its channels act one by one.
pixman_image_t* solidMask(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a, bool ca) {
    // Multiplying by 257 widens 8 bits to pixman's 16 bits (255 → 65535, 128 → 32896). The caller
    // owns the returned reference and must unref it.
    const pixman_color_t c{static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(g * 257),
                           static_cast<std::uint16_t>(b * 257), static_cast<std::uint16_t>(a * 257)};
    pixman_image_t* m = pixman_image_create_solid_fill(&c);
    if (ca) pixman_image_set_component_alpha(m, 1);
    return m;
}

}  // namespace

// A record is x, y and index, then a b c d with TRANS_2x2, red green blue with RGB and alpha with
// ALPHA, in that order; with TRANS_2x2 and ALPHA it spans 8 doubles. Every value is read before
// any is checked, so r must hold the whole record.
bool readTileRecord(const double* r, int flags, TileRecord& out) {
    std::size_t i = 0;
    out.x = r[i++];
    out.y = r[i++];
    const double index = r[i++];
    if (flags & Tilesheet::TRANS_2x2) {
        out.a = r[i++];
        out.b = r[i++];
        out.c = r[i++];
        out.d = r[i++];
    } else {
        out.a = out.d = 1;
        out.b = out.c = 0;
    }
    if (flags & Tilesheet::RGB) {
        out.red = r[i++];
        out.green = r[i++];
        out.blue = r[i++];
    } else {
        out.red = out.green = out.blue = 1;
    }
    out.alpha = flags & Tilesheet::ALPHA ? r[i++] : 1;
    for (std::size_t k = 0; k < i; ++k)
        if (!std::isfinite(r[k])) return false;
    // The index must be a whole number in 0 .. 2^31 − 1; 2.5, −1 and 3e9 all reject the record.
    if (!(index >= 0 && index <= 2147483647.0) || index != std::floor(index)) return false;
    out.index = toInt32(index);
    return true;
}

// Fails for an index outside the sheet, a missing or disposed bitmap, a non-finite rectangle or
// centre, or a rectangle with no pixels inside the bitmap.
bool tileSource(const TileSheetData& sheet, int index, TileSource& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= sheet.tiles.size()) return false;
    const BitmapData* bmp = sheet.bitmap.get();
    if (!bmp || bmp->disposed()) return false;
    const TileSheetData::Tile& t = sheet.tiles[static_cast<std::size_t>(index)];
    const Rectangle& r = t.rect;
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
        !std::isfinite(t.centre.x) || !std::isfinite(t.centre.y))
        return false;
    // Only the pixels inside the bitmap: a rectangle registered past its edge never reads outside.
    out.x0 = std::clamp(floorInt32(r.x), 0, bmp->width());
    out.y0 = std::clamp(floorInt32(r.y), 0, bmp->height());
    out.x1 = std::clamp(floorInt32(r.x + r.width), 0, bmp->width());
    out.y1 = std::clamp(floorInt32(r.y + r.height), 0, bmp->height());
    if (out.x1 <= out.x0 || out.y1 <= out.y0) return false;
    // (u, v) is where the clamped sub-image's first pixel sits relative to the tile's centre: a
    // rectangle at x = -3 on a 5-wide bitmap clamps x0 to 0, so u = 3 − centre.x.
    out.u = out.x0 - r.x - t.centre.x;
    out.v = out.y0 - r.y - t.centre.y;
    return true;
}

// The clip box starts as the whole target and is narrowed by the optional clip; a disposed target
// gets an empty box and no surface, so every later render returns at once.
RenderContext::RenderContext(BitmapData& target, const Rectangle* clip, bool smoothing)
    : _target(target), _smoothing(smoothing) {
    _base.w = target.width();
    _base.h = target.height();
    _clipBox = Box{0, 0, _base.w, _base.h};
    if (clip) {
        // Clips are whole pixels: the rectangle rounded outward.
        _hasClip = true;
        _clipBox.x0 = std::max(_clipBox.x0, floorInt32(clip->x));
        _clipBox.y0 = std::max(_clipBox.y0, floorInt32(clip->y));
        // Rounding outward: clip x 1.5, width 2 gives columns 1 to 4 (x1 = −floor(−3.5)).
        _clipBox.x1 = std::min(_clipBox.x1, -floorInt32(-(clip->x + clip->width)));
        _clipBox.y1 = std::min(_clipBox.y1, -floorInt32(-(clip->y + clip->height)));
    }
    if (target.disposed()) {
        _clipBox = Box{0, 0, 0, 0};
        return;
    }
    // The base surface writes straight into the target's pixels with stride width × 4; no copy is
    // made.
    _base.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.pixels()),
                                                        CAIRO_FORMAT_ARGB32, _base.w, _base.h, _base.w * 4);
    _base.cr = cairo_create(_base.surface);
    clipTo(_base);
}

RenderContext::~RenderContext() {
    // Flushing first makes cairo's pending writes land in the pixels before they are read here.
    if (_base.surface && cairo_surface_status(_base.surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(_base.surface);
        // An opaque target that met DEST_OUT or DEST_IN may hold partial alpha; every pixel is
        // forced opaque again.
        if (!_target.transparent() && _alphaLowered) {
            std::uint32_t* p = _target.pixels();
            for (std::size_t i = 0, n = static_cast<std::size_t>(_base.w) * _base.h; i < n; ++i) p[i] = forceOpaque(p[i]);
        }
    }
    freeSurface(_base);
    // Runs for every context on a live target, whether or not anything was drawn.
    if (!_target.disposed()) _target.touch();
}

// The surface covers box in device pixels, with (x, y) its origin; on allocation failure it is
// freed and the caller skips the layer.
bool RenderContext::makeSurface(Surface& s, cairo_format_t format, const Box& box) {
    s.x = box.x0;
    s.y = box.y0;
    s.w = box.x1 - box.x0;
    s.h = box.y1 - box.y0;
    s.surface = cairo_image_surface_create(format, s.w, s.h);
    if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) {
        freeSurface(s);
        return false;
    }
    s.cr = cairo_create(s.surface);
    clipTo(s);
    return true;
}

void RenderContext::freeSurface(Surface& s) {
    if (s.cr) cairo_destroy(s.cr);
    if (s.surface) cairo_surface_destroy(s.surface);
    s.cr = nullptr;
    s.surface = nullptr;
}

void RenderContext::clipTo(const Surface& s) const {
    if (!_hasClip) return;
    // The clip is shifted into the surface's own pixels; an empty clip box yields a zero-size
    // rectangle that clips everything away.
    cairo_rectangle(s.cr, _clipBox.x0 - s.x, _clipBox.y0 - s.y, std::max(0, _clipBox.x1 - _clipBox.x0),
                    std::max(0, _clipBox.y1 - _clipBox.y0));
    cairo_clip(s.cr);
}

// On an unusable matrix the context keeps its previous matrix and returns false, and callers then
// draw nothing.
bool RenderContext::applyMatrix(const Matrix& m) {
    if (!usableMatrix(m)) return false;
    cairo_matrix_t cm;
    toCairo(m, _top->x, _top->y, &cm);
    cairo_set_matrix(_top->cr, &cm);
    return true;
}

// Starts as the part of the clip box on the top surface, in device pixels.
RenderContext::Box RenderContext::deviceBox(const Rectangle& local, const Matrix& m) const {
    Box out{std::max(_clipBox.x0, _top->x), std::max(_clipBox.y0, _top->y), std::min(_clipBox.x1, _top->x + _top->w),
            std::min(_clipBox.y1, _top->y + _top->h)};
    // Without bounds (content that does not report any) the layer takes the whole surface.
    double l, t, r, b;
    if (local.isEmpty() || !transformedBox(m, local, l, t, r, b)) return out;
    // One pixel of slack: strokes kept in surface pixels can outgrow their local bounds.
    out.x0 = std::max(out.x0, floorInt32(l) - 1);
    out.y0 = std::max(out.y0, floorInt32(t) - 1);
    out.x1 = std::min(out.x1, -floorInt32(-r) + 1);
    out.y1 = std::min(out.y1, -floorInt32(-b) + 1);
    return out;
}

void RenderContext::setSourceColor(std::uint32_t rgb, double alpha) const {
    // The colour alpha is clamped to 0 .. 1 and scaled by the context alpha; a NaN result fails
    // the test below and becomes 0.
    double a = std::clamp(alpha, 0.0, 1.0) * _alpha;
    if (!(a >= 0)) a = 0;
    cairo_set_source_rgba(_top->cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a);
}

// The caller owns the returned surface and destroys it; null only for a disposed bitmap.
cairo_surface_t* RenderContext::sourceSurface(const BitmapData& bmp) const {
    if (bmp.disposed()) return nullptr;
    if (&bmp != &_target) {
        return cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bmp.pixels())), CAIRO_FORMAT_ARGB32,
            bmp.width(), bmp.height(), bmp.width() * 4);
    }
    // Drawing a bitmap into itself: read from a copy.
    cairo_surface_flush(_base.surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bmp.width(), bmp.height());
    // A surface in an error state is returned as is, and the caller's destroy releases it.
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) return copy;
    cairo_surface_flush(copy);
    for (int y = 0; y < bmp.height(); ++y)
        std::memcpy(surfaceRow(copy, y), bmp.pixels() + static_cast<std::size_t>(y) * bmp.width(),
                    static_cast<std::size_t>(bmp.width()) * 4);
    cairo_surface_mark_dirty(copy);
    return copy;
}

void RenderContext::paintBitmap(const BitmapData& bmp, bool smoothing) const {
    cairo_surface_t* s = sourceSurface(bmp);
    if (!s) return;
    cairo_t* cr = _top->cr;
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_filter(p, smoothing ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // Padding keeps scaled edges solid; the rectangle below bounds the bitmap.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    // save and restore keep the source, clip and antialias settings local to this bitmap.
    cairo_save(cr);
    cairo_set_source(cr, p);
    // Without antialiasing the clip edges stay on whole pixels.
    if (!smoothing) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // A clip rather than a fill: unbounded operators (DEST_IN) then stay inside it.
    cairo_rectangle(cr, 0, 0, bmp.width(), bmp.height());
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, std::min(1.0, _alpha));
    cairo_restore(cr);
    cairo_pattern_destroy(p);
    cairo_surface_destroy(s);
}

// Bypasses cairo: the top surface is flushed, its bits are composited with pixman, and the surface
// is marked dirty at the end so cairo sees the change.
void RenderContext::drawTiles(const Graphics::TileBatch& batch) {
    if (!batch.sheet || _clipBox.empty()) return;
    const BitmapData* bmp = batch.sheet->bitmap.get();
    if (!bmp || bmp->disposed()) return;
    Surface& top = *_top;
    cairo_surface_flush(top.surface);
    unsigned char* bits = cairo_image_surface_get_data(top.surface);
    if (!bits) return;
    // The visible part of the surface, in its own pixels.
    const int cx0 = std::max(_clipBox.x0, top.x) - top.x, cy0 = std::max(_clipBox.y0, top.y) - top.y;
    const int cx1 = std::min(_clipBox.x1, top.x + top.w) - top.x, cy1 = std::min(_clipBox.y1, top.y + top.h) - top.y;
    if (cx1 <= cx0 || cy1 <= cy0) return;

    const std::uint32_t* pixels = bmp->pixels();
    if (bmp == &_target) {
        // A sheet drawing into its own bitmap reads the picture as it was before the batch.
        cairo_surface_flush(_base.surface);
        // The copy is kept in a member buffer, reused from batch to batch.
        _tileSnapshot.assign(pixels, pixels + static_cast<std::size_t>(bmp->width()) * bmp->height());
        pixels = _tileSnapshot.data();
    }
    // An A8 surface (a mask layer) is blended as alpha only.
    pixman_image_t* dst = pixman_image_create_bits(
        cairo_image_surface_get_format(top.surface) == CAIRO_FORMAT_A8 ? PIXMAN_a8 : PIXMAN_a8r8g8b8, top.w, top.h,
        reinterpret_cast<std::uint32_t*>(bits), cairo_image_surface_get_stride(top.surface));
    Matrix base = _matrix;  // local → this surface
    base.tx -= top.x;
    base.ty -= top.y;
    const pixman_op_t op = batch.flags & Tilesheet::BLEND_ADD ? PIXMAN_OP_ADD : pixmanOp(_op);
    const pixman_filter_t filter = batch.smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST;
    const double contextAlpha = std::clamp(_alpha, 0.0, 1.0);
    const int stride = bmp->width() * 4;

    forEachTile(batch, [&](const TileRecord& rec, const TileSource& src) {
        // Tile alpha times context alpha, in 8 bits; a tile that rounds to 0 is skipped.
        const std::uint16_t a8 = unitByte(rec.alpha * contextAlpha);
        if (a8 == 0) return;
        // Sub-image pixel → tile-local → sprite-local → surface.
        Matrix full(1, 0, 0, 1, src.u, src.v);
        full.concat(Matrix(rec.a, rec.b, rec.c, rec.d, rec.x, rec.y));
        full.concat(base);
        if (!usableMatrix(full)) return;
        const int sw = src.x1 - src.x0, sh = src.y1 - src.y0;
        double l, t, r, b;
        if (!transformedBox(full, Rectangle(0, 0, sw, sh), l, t, r, b)) return;
        // An upright tile covers the pixels whose centres it covers, its edges sampled
        // padded; a turned one its whole box, with transparency outside the tile.
        const bool upright = full.b == 0 && full.c == 0;
        int x0, y0, x1, y1;
        if (upright) {
            // Pixel x is drawn when its centre x + 0.5 lies in the box: l 2.3 and r 5.5 give x0 =
            // 2 and x1 = 5, columns 2 to 4.
            x0 = -floorInt32(-(l - 0.5)), y0 = -floorInt32(-(t - 0.5));
            x1 = -floorInt32(-(r - 0.5)), y1 = -floorInt32(-(b - 0.5));
        } else {
            x0 = floorInt32(l), y0 = floorInt32(t), x1 = -floorInt32(-r), y1 = -floorInt32(-b);
        }
        x0 = std::max(x0, cx0), y0 = std::max(y0, cy0), x1 = std::min(x1, cx1), y1 = std::min(y1, cy1);
        if (x1 <= x0 || y1 <= y0) return;

        // pixman transforms map destination pixels to source pixels, so the inverse of the forward
        // matrix is handed over.
        Matrix inv = full;
        inv.invert();
        pixman_f_transform ft;
        const double rows[3][3] = {{inv.a, inv.c, inv.tx}, {inv.b, inv.d, inv.ty}, {0, 0, 1}};
        std::memcpy(ft.m, rows, sizeof rows);
        pixman_transform_t xf;
        if (!pixman_transform_from_pixman_f_transform(&xf, &ft)) return;  // beyond fixed-point range

        // The source image starts at the sub-image's first pixel and keeps the sheet's stride;
        // source and destination origins are both (x0, y0) because the transform maps destination
        // coordinates.
        pixman_image_t* s = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, sw, sh,
            const_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(src.y0) * bmp->width() + src.x0), stride);
        pixman_image_set_transform(s, &xf);
        pixman_image_set_filter(s, filter, nullptr, 0);
        pixman_image_set_repeat(s, upright ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
        const int w = x1 - x0, h = y1 - y0;
        const std::uint16_t r8 = unitByte(rec.red), g8 = unitByte(rec.green), b8 = unitByte(rec.blue);
        auto mul = [a8](std::uint16_t c) { return static_cast<std::uint16_t>(div255(c * a8)); };

        // Untinted: one composite, with a uniform alpha mask only when alpha is below 255.
        if (r8 == 255 && g8 == 255 && b8 == 255) {
            pixman_image_t* m = a8 == 255 ? nullptr : solidMask(a8, a8, a8, a8, false);
            pixman_image_composite32(op, s, m, dst, x0, y0, 0, 0, x0, y0, w, h);
            if (m) pixman_image_unref(m);
        } else {
            // The tint multiplies each channel: a component-alpha mask (r·α, g·α, b·α, α).
            pixman_image_t* tint = solidMask(mul(r8), mul(g8), mul(b8), a8, true);
            if (op == PIXMAN_OP_OVER) {
                // Over, with the destination kept by 1 − texel alpha × α on every channel.
                pixman_image_t* m = a8 == 255 ? nullptr : solidMask(a8, a8, a8, a8, false);
                // OVER with a tint is done in two steps: OUT_REVERSE scales the destination by 1 −
                // texel alpha × α, then ADD with the component-alpha tint adds the tinted texel.
                pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, s, m, dst, x0, y0, 0, 0, x0, y0, w, h);
                if (m) pixman_image_unref(m);
                pixman_image_composite32(PIXMAN_OP_ADD, s, tint, dst, x0, y0, 0, 0, x0, y0, w, h);
            } else if (op == PIXMAN_OP_ADD) {
                pixman_image_composite32(PIXMAN_OP_ADD, s, tint, dst, x0, y0, 0, 0, x0, y0, w, h);
            } else {
                // Other blend modes take the tinted tile as a whole.
                _tileScratch.assign(static_cast<std::size_t>(w) * h, 0);
                pixman_image_t* tmp = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, _tileScratch.data(), w * 4);
                pixman_image_composite32(PIXMAN_OP_SRC, s, tint, tmp, x0, y0, 0, 0, 0, 0, w, h);
                pixman_image_composite32(op, tmp, nullptr, dst, 0, 0, 0, 0, x0, y0, w, h);
                pixman_image_unref(tmp);
            }
            pixman_image_unref(tint);
        }
        pixman_image_unref(s);
    });
    pixman_image_unref(dst);
    cairo_surface_mark_dirty(top.surface);
}

bool RenderContext::isMask(const DisplayObject* o) const {
    // Linear search over every mask collected for this render.
    return !_masks.empty() && std::find(_masks.begin(), _masks.end(), o) != _masks.end();
}

// Collects every mask in the tree before drawing, so renderNode skips mask objects wherever they
// stand and draws them only through the object they mask.
void RenderContext::collectMasks(const DisplayObject& o) {
    if (o.mask) _masks.push_back(o.mask.get());
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o))
        for (const auto& child : c->children()) collectMasks(*child);
}

// An identity transform costs nothing; an alpha-only one becomes paint alpha; any other is applied
// per pixel, which forces the root through a layer.
void RenderContext::renderTree(const DisplayObject& root, const Matrix& base, const ColorTransform* ct, BlendMode mode) {
    if (_clipBox.empty()) return;
    collectMasks(root);
    double alpha = 1;
    const ColorTransform* pixelCt = nullptr;
    if (ct && !ct->isIdentity()) {
        if (alphaOnly(*ct))
            alpha = ct->alphaMultiplier;
        else
            pixelCt = ct;
    }
    // root true draws the root even when it is invisible or is itself a mask.
    renderNode(root, base, alpha, mode, nullptr, base, pixelCt, true);
}

// Nothing is drawn for a zero, negative or NaN alpha, a disposed source or an empty clip.
void RenderContext::renderBitmapSource(const BitmapData& src, const Matrix& m, double alpha, BlendMode mode) {
    if (_clipBox.empty() || src.disposed() || !(alpha > 0)) return;
    auto draw = [&] {
        if (!applyMatrix(m)) return;
        _alpha = alpha;
        _matrix = m;
        cairo_set_operator(_top->cr, _op);
        paintBitmap(src, _smoothing);
        cairo_set_operator(_top->cr, CAIRO_OPERATOR_OVER);
    };
    // INVERT and SUBTRACT have no cairo operator; they need the bitmap in a layer blended by hand.
    if (isByHand(mode)) {
        throughLayer(deviceBox(Rectangle(0, 0, src.width(), src.height()), m), mode, nullptr, m, nullptr, draw);
        return;
    }
    _op = isPlain(mode) ? CAIRO_OPERATOR_OVER : cairoOperator(mode);
    _alphaLowered |= lowersAlpha(_op);
    draw();
    _op = CAIRO_OPERATOR_OVER;
}

void RenderContext::renderNode(const DisplayObject& o, const Matrix& m, double alpha, BlendMode mode,
                               const DisplayObject* mask, const Matrix& maskParent, const ColorTransform* ct,
                               bool root) {
    // The root is drawn regardless; other invisible objects and mask objects skip their whole
    // subtree.
    if (!root && (!o.visible || isMask(&o))) return;
    // _inMask counts nested mask renders; inside one, content is drawn at full alpha with no
    // layers.
    if (_inMask) {
        // A mask is coverage only: its alpha, blend modes and masks do not count.
        renderInside(o, m, 1);
        return;
    }
    // A zero, negative or NaN alpha drops the object with its children.
    if (!(alpha > 0)) return;
    const auto* container = dynamic_cast<const DisplayObjectContainer*>(&o);
    const bool hasChildren = container && !container->children().empty();
    // A leaf blends straight onto the surface; a subtree, a mask or a colour transform
    // needs the object flattened first.
    if (!mask && !ct && (isPlain(mode) || (!isByHand(mode) && !isUnbounded(mode) && !hasChildren))) {
        _op = isPlain(mode) ? CAIRO_OPERATOR_OVER : cairoOperator(mode);
        _alphaLowered |= lowersAlpha(_op);
        renderInside(o, m, alpha);
        _op = CAIRO_OPERATOR_OVER;
        return;
    }
    throughLayer(deviceBox(o.localBounds(), m), mode, mask, maskParent, ct, [&] { renderInside(o, m, alpha); });
}

void RenderContext::renderInside(const DisplayObject& o, const Matrix& m, double alpha) {
    drawContent(o, m, alpha);
    const auto* container = dynamic_cast<const DisplayObjectContainer*>(&o);
    if (!container) return;
    // Each child's matrix is its own transform followed by the parent's, and its alpha the product
    // of both (0.5 × 0.4 = 0.2); colour transforms are not passed down, so only the root's
    // applies.
    for (const auto& child : container->children()) {
        Matrix cm = child->get_transformMatrix();
        cm.concat(m);
        // A mask placed inside the object it masks moves with it; any other is placed on
        // the object's parent.
        const DisplayObject* mask = child->mask.get();
        // maskParent is the matrix of the space the mask is placed in.
        const Matrix& maskParent = mask && mask->parent() == child.get() ? cm : m;
        renderNode(*child, cm, alpha * child->alpha, child->blendMode, mask, maskParent, nullptr, false);
    }
}

void RenderContext::drawContent(const DisplayObject& o, const Matrix& m, double alpha) {
    if (!applyMatrix(m)) return;
    _alpha = alpha;
    _matrix = m;
    cairo_t* cr = _top->cr;
    // save and restore keep whatever renderContent changes local to this object.
    cairo_save(cr);
    cairo_set_operator(cr, _op);
    o.renderContent(*this);
    cairo_restore(cr);
}

template <class F>
void RenderContext::throughLayer(const Box& box, BlendMode mode, const DisplayObject* mask, const Matrix& maskParent,
                                 const ColorTransform* ct, F&& draw) {
    // An empty box draws nothing at all.
    if (box.empty()) return;
    Surface layer;
    if (!makeSurface(layer, CAIRO_FORMAT_ARGB32, box)) return;
    Surface* parent = _top;
    _top = &layer;
    const cairo_operator_t savedOp = _op;
    // Inside the layer content composes with OVER; the mode is applied only when the layer is
    // composited back.
    _op = CAIRO_OPERATOR_OVER;
    draw();

    Surface maskLayer;
    bool masked = false;
    // The mask is rendered as coverage into an A8 layer of the same box, with the mask's own
    // transform placed on maskParent.
    if (mask && makeSurface(maskLayer, CAIRO_FORMAT_A8, box)) {
        masked = true;
        _top = &maskLayer;
        ++_inMask;
        Matrix mm = mask->get_transformMatrix();
        mm.concat(maskParent);
        renderNode(*mask, mm, 1, BlendMode::NORMAL, nullptr, mm, nullptr, true);
        --_inMask;
        cairo_surface_flush(maskLayer.surface);
    }
    // The parent surface and operator are restored before the layer is composited onto it.
    _top = parent;
    _op = savedOp;

    cairo_surface_flush(layer.surface);
    // The colour transform works on the flattened layer, so overlapping children are transformed
    // once, as one picture.
    if (ct) {
        for (int y = 0; y < layer.h; ++y) {
            std::uint32_t* row = surfaceRow(layer.surface, y);
            for (int x = 0; x < layer.w; ++x) row[x] = transformPixel(row[x], *ct);
        }
        cairo_surface_mark_dirty(layer.surface);
    }

    if (isByHand(mode)) {
        blendByHand(layer, masked ? &maskLayer : nullptr, mode);
    } else {
        cairo_t* cr = _top->cr;
        const double ox = layer.x - _top->x, oy = layer.y - _top->y;
        const cairo_operator_t op = isPlain(mode) ? CAIRO_OPERATOR_OVER : cairoOperator(mode);
        _alphaLowered |= lowersAlpha(op);
        cairo_save(cr);
        // Identity matrix and layer offset place the layer at its device position whatever matrix
        // the parent's context holds.
        cairo_identity_matrix(cr);
        // Only the layer's extent: operators such as DEST_IN would clear the rest.
        cairo_rectangle(cr, ox, oy, layer.w, layer.h);
        cairo_clip(cr);
        cairo_set_operator(cr, op);
        cairo_set_source_surface(cr, layer.surface, ox, oy);
        // With a mask, its A8 values are the coverage of the layer.
        if (masked)
            cairo_mask_surface(cr, maskLayer.surface, ox, oy);
        else
            cairo_paint(cr);
        cairo_restore(cr);
    }
    freeSurface(maskLayer);
    freeSurface(layer);
}

// Only pixels of the layer that fall on the top surface are visited, both boxes being in device
// pixels.
void RenderContext::blendByHand(const Surface& layer, const Surface* mask, BlendMode mode) {
    cairo_surface_t* dst = _top->surface;
    cairo_surface_flush(dst);
    if (!cairo_image_surface_get_data(dst)) return;
    const int x0 = std::max(layer.x, _top->x), y0 = std::max(layer.y, _top->y);
    const int x1 = std::min(layer.x + layer.w, _top->x + _top->w), y1 = std::min(layer.y + layer.h, _top->y + _top->h);
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* src = surfaceRow(layer.surface, y - layer.y);
        const unsigned char* cover =
            mask ? cairo_image_surface_get_data(mask->surface) +
                       static_cast<std::ptrdiff_t>(y - layer.y) * cairo_image_surface_get_stride(mask->surface)
                 : nullptr;
        std::uint32_t* out = surfaceRow(dst, y - _top->y);
        for (int x = x0; x < x1; ++x) {
            std::uint32_t s = src[x - layer.x];
            // Mask coverage scales the whole premultiplied source pixel; a fully transparent
            // result leaves the destination as it is.
            if (cover) s = scalePremul(s, cover[x - layer.x]);
            if (!s) continue;
            std::uint32_t& d = out[x - _top->x];
            const std::uint32_t sa = s >> 24, da = d >> 24;
            // Both modes keep the destination's alpha and change only its colour channels.
            std::uint32_t res = da << 24;
            for (int sh = 0; sh < 24; sh += 8) {
                // The destination channel is capped at its alpha to keep it a valid premultiplied
                // value.
                std::uint32_t dc = std::min((d >> sh) & 0xFF, da), sc = (s >> sh) & 0xFF, c;
                if (mode == BlendMode::INVERT) {
                    // Mixes the inverted premultiplied channel (da − dc) by source alpha: da 255,
                    // dc 55, sa 255 gives 200.
                    c = div255(sa * (da - dc) + (255 - sa) * dc);
                } else {
                    // Subtracts the source channel scaled by destination alpha, floored at 0: dc
                    // 200, sc 80, da 255 gives 120.
                    std::uint32_t take = div255(sc * da);
                    c = dc > take ? dc - take : 0;
                }
                res |= c << sh;
            }
            d = res;
        }
    }
    cairo_surface_mark_dirty(dst);
}

// The context lives only for this call, so its destructor flushes and finishes the target before
// returning.
void renderDisplayObject(BitmapData& target, const DisplayObject& root, const Matrix& base,
                         const ColorTransform* ct, BlendMode mode, const Rectangle* clip, bool smoothing) {
    if (target.disposed()) return;
    RenderContext ctx(target, clip, smoothing);
    ctx.renderTree(root, base, ct, mode);
}

void renderBitmap(BitmapData& target, const BitmapData& src, const Matrix& m, const ColorTransform* ct,
                  BlendMode mode, const Rectangle* clip, bool smoothing) {
    if (target.disposed() || src.disposed()) return;
    const BitmapData* source = &src;
    std::unique_ptr<BitmapData> transformed;
    double alpha = 1;
    // An alpha-only transform becomes paint alpha; any other transform is applied to a transparent
    // copy of the source, and the original is left unchanged.
    if (ct && !ct->isIdentity()) {
        if (alphaOnly(*ct)) {
            alpha = ct->alphaMultiplier;
        } else {
            // Offsets and colour multipliers work on straight values: a transformed copy.
            transformed = std::make_unique<BitmapData>(src.width(), src.height(), true, 0);
            transformed->copyPixels(src, src.rect(), Point());
            transformed->colorTransform(transformed->rect(), *ct);
            source = transformed.get();
        }
    }
    // The transformed copy outlives the context, since both end with this call and the copy was
    // declared first.
    RenderContext ctx(target, clip, smoothing);
    ctx.renderBitmapSource(*source, m, alpha, mode);
}

}  // namespace platform
