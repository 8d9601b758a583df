/*
 * Records drawing commands (line styles, fills, path segments, shapes and tile batches) in a
 * Graphics and replays them through a sink that decides what each path is for: DrawSink paints on
 * a RenderContext with cairo, HitSink tests a point, and MeasureSink then CaptureSink rasterise
 * solid drawings into a ShapeCache. replay splits the list at fill changes and tiles, fills each
 * group first and then strokes its segments, and every sink receives the same sequence of path(),
 * fill() and stroke() calls for the same list. Each recorded change bumps a revision and
 * invalidates the cached bounds. drawKept compares revision, commands and transform to composite
 * kept coverage instead of replaying.
 */
#include "platform/display/graphics.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/int_conv.hpp"
#include "platform/display/tilesheet.hpp"
#include "platform/internal/render_context.hpp"
#include "platform/internal/shape_cache.hpp"

namespace platform {

namespace {

// Used as a fraction of the radius: for a radius of 10 each handle lies about 5.52 from its end
// point along the tangent.
constexpr double kKappa = 0.5522847498307936;  // cubic handle length of a quarter ellipse

// NaN and infinite inputs become 0 before they are recorded, so cairo never sees them; moveTo(NaN,
// 5) records (0, 5).
double finite(double v) { return std::isfinite(v) ? v : 0; }

// Merges several lambdas into one visitor for std::visit; the deduction guide below lets
// Overloaded{...} deduce its bases from the lambdas.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Geometry commands add to a path and move the pen; style, fill and tile commands do neither.
bool isGeometry(const Graphics::Command& c) {
    return std::holds_alternative<Graphics::MoveTo>(c) || std::holds_alternative<Graphics::LineTo>(c) ||
           std::holds_alternative<Graphics::CurveTo>(c) || std::holds_alternative<Graphics::Rect>(c) ||
           std::holds_alternative<Graphics::RoundRect>(c) || std::holds_alternative<Graphics::Circle>(c);
}

/// The fill a fill change begins (null for EndFill), or false when `c` is no fill change.
bool fillChange(const Graphics::Command& c, const Graphics::Command*& fill) {
    // EndFill is a fill change whose new fill is null, so the group after it is stroked but not
    // filled.
    if (std::holds_alternative<Graphics::EndFill>(c)) {
        fill = nullptr;
        return true;
    }
    if (std::holds_alternative<Graphics::BeginFill>(c) || std::holds_alternative<Graphics::BeginBitmapFill>(c)) {
        fill = &c;
        return true;
    }
    return false;
}

// A stroke style in cairo's terms. The default width 0 makes it inactive, so segments recorded
// before any lineStyle call are never stroked.
struct Line {
    double width = 0;
    std::uint32_t color = 0;
    double alpha = 1;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    double miter = 3;
    bool noScale = false;
    // Zero, negative and non-finite widths turn stroking off; lineStyle(NaN) stops strokes until
    // the next style.
    bool active() const { return width > 0 && std::isfinite(width); }

    static Line from(const Graphics::LineStyle& c) {
        Line l;
        l.width = c.thickness;
        l.color = c.color;
        l.alpha = c.alpha;
        switch (c.caps) {
            case CapsStyle::NONE: l.cap = CAIRO_LINE_CAP_BUTT; break;
            case CapsStyle::SQUARE: l.cap = CAIRO_LINE_CAP_SQUARE; break;
            default: l.cap = CAIRO_LINE_CAP_ROUND; break;
        }
        switch (c.joints) {
            case JointStyle::MITER: l.join = CAIRO_LINE_JOIN_MITER; break;
            case JointStyle::BEVEL: l.join = CAIRO_LINE_JOIN_BEVEL; break;
            default: l.join = CAIRO_LINE_JOIN_ROUND; break;
        }
        // A non-finite limit becomes 0 and is then raised to 1, the smallest value kept.
        l.miter = std::max(1.0, finite(c.miterLimit));
        l.noScale = c.noScale;
        return l;
    }
};

// Four cubic quarters starting at the right-most point; the first goes to (cx, cy + ry), the
// bottom in y-down space.
void ellipsePath(cairo_t* cr, double x, double y, double w, double h) {
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry, kx = rx * kKappa, ky = ry * kKappa;
    cairo_move_to(cr, cx + rx, cy);
    cairo_curve_to(cr, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cairo_curve_to(cr, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cairo_curve_to(cr, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cairo_curve_to(cr, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    cairo_close_path(cr);
}

void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double ew, double eh) {
    // Negative sizes are flipped first so radii and corners work on a positive box: x = 10, w = −4
    // becomes x = 6, w = 4.
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    // A radius is half the ellipse size, capped at half the side: ellipseWidth 30 on a width of 20
    // gives rx = 10.
    const double rx = std::min(std::fabs(ew) / 2, w / 2), ry = std::min(std::fabs(eh) / 2, h / 2);
    // A zero radius on either axis draws square corners.
    if (!(rx > 0 && ry > 0)) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Handles sit kKappa·r from each tangent point, which is r·(1 − kKappa) in from the corner.
    const double kx = rx * (1 - kKappa), ky = ry * (1 - kKappa), r = x + w, b = y + h;
    cairo_move_to(cr, x + rx, y);
    cairo_line_to(cr, r - rx, y);
    cairo_curve_to(cr, r - kx, y, r, y + ky, r, y + ry);
    cairo_line_to(cr, r, b - ry);
    cairo_curve_to(cr, r, b - ky, r - kx, b, r - rx, b);
    cairo_line_to(cr, x + rx, b);
    cairo_curve_to(cr, x + kx, b, x, b - ky, x, b - ry);
    cairo_line_to(cr, x, y + ry);
    cairo_curve_to(cr, x, y + ky, x + kx, y, x + rx, y);
    cairo_close_path(cr);
}

/// Adds one geometry command to the path (when cr is set) and moves the pen. The path
/// always has the pen as its current point.
void appendGeometry(cairo_t* cr, const Graphics::Command& c, Point& pen) {
    // Closed shapes leave the pen where it was.
    auto closed = [&] {
        // cairo leaves the current point at a closed shape's start; moving back to the pen keeps
        // the current point equal to the pen.
        if (cr) cairo_move_to(cr, pen.x, pen.y);
    };
    std::visit(Overloaded{
                   [&](const Graphics::MoveTo& m) {
                       pen = Point(m.x, m.y);
                       if (cr) cairo_move_to(cr, pen.x, pen.y);
                   },
                   [&](const Graphics::LineTo& l) {
                       pen = Point(l.x, l.y);
                       if (cr) cairo_line_to(cr, pen.x, pen.y);
                   },
                   [&](const Graphics::CurveTo& q) {
                       // The quadratic as a cubic: handles two thirds of the way to the control point.
                       if (cr)
                           cairo_curve_to(cr, pen.x + 2.0 / 3 * (q.controlX - pen.x),
                                          pen.y + 2.0 / 3 * (q.controlY - pen.y),
                                          q.anchorX + 2.0 / 3 * (q.controlX - q.anchorX),
                                          q.anchorY + 2.0 / 3 * (q.controlY - q.anchorY), q.anchorX, q.anchorY);
                       // The pen moves even when no path is built, so later segments start from
                       // the right place.
                       pen = Point(q.anchorX, q.anchorY);
                   },
                   [&](const Graphics::Rect& r) {
                       if (cr) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
                       closed();
                   },
                   [&](const Graphics::RoundRect& r) {
                       if (cr) roundRectPath(cr, r.x, r.y, r.width, r.height, r.ellipseWidth, r.ellipseHeight);
                       closed();
                   },
                   [&](const Graphics::Circle& o) {
                       if (cr) ellipsePath(cr, o.x - o.radius, o.y - o.radius, 2 * o.radius, 2 * o.radius);
                       closed();
                   },
                   [](const auto&) {},
               },
               c);
}

/// Replays the command list: each fill group (the commands between fill changes) is
/// filled first, then its segments are stroked in their line styles, so strokes lie
/// above their own fill. Every path is built on the context Sink::path gives when it
/// begins; Sink::fill and Sink::stroke consume it.
template <class Sink>
void replay(const std::vector<Graphics::Command>& cmds, Sink& sink) {
    // The pen carries across groups; `line` is the style in force at the command being read, and
    // `startLine` the style at the start of the current group.
    Point pen;
    Line line;
    const Graphics::Command* fill = nullptr;
    std::size_t start = 0;
    Line startLine;

    // Each path starts empty at the pen, so a LineTo opening a group draws from where the previous
    // group left off; even-odd decides which areas are inside.
    auto begin = [&] {
        cairo_t* cr = sink.path();
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_new_path(cr);
        cairo_move_to(cr, pen.x, pen.y);
        return cr;
    };
    // Handles commands [start, end). The fill pass walks a copy of the pen so that the stroke
    // pass, which moves the real pen, does not advance it twice.
    auto flush = [&](std::size_t end) {
        if (fill) {
            cairo_t* cr = begin();
            Point p = pen;
            for (std::size_t i = start; i < end; ++i)
                if (isGeometry(cmds[i])) appendGeometry(cr, cmds[i], p);
            sink.fill(cr, *fill);
        }
        // Styles are re-read from the group's start, so a LineStyle inside the group ends one
        // stroke path and begins the next.
        Line ls = startLine;
        bool any = false;
        cairo_t* cr = begin();
        for (std::size_t i = start; i < end; ++i) {
            const auto& c = cmds[i];
            if (const auto* style = std::get_if<Graphics::LineStyle>(&c)) {
                if (any) sink.stroke(cr, ls);
                any = false;
                ls = Line::from(*style);
                cr = begin();
            } else if (isGeometry(c)) {
                // With an inactive style only the pen moves and nothing is added, so no empty
                // stroke is issued.
                appendGeometry(ls.active() ? cr : nullptr, c, pen);
                any |= ls.active();
            }
        }
        if (any) sink.stroke(cr, ls);
        // Leaves the context without a path whether or not the last one was stroked.
        cairo_new_path(cr);
    };

    // Only tiles and fill changes split groups; a LineStyle just updates the running style.
    for (std::size_t i = 0; i < cmds.size(); ++i) {
        const auto& c = cmds[i];
        const Graphics::Command* next = nullptr;
        if (const auto* style = std::get_if<Graphics::LineStyle>(&c)) {
            line = Line::from(*style);
        } else if (const auto* tiles = std::get_if<Graphics::Tiles>(&c)) {
            // What was drawn before the tiles lies under them; the fill goes on after.
            flush(i);
            // Tiles draw between the group before them and the one after.
            sink.tiles(*tiles);
            start = i + 1;
            // The next group's strokes begin in the style in force at the split.
            startLine = line;
        } else if (fillChange(c, next)) {
            flush(i);
            fill = next;
            start = i + 1;
            startLine = line;
        }
    }
    // Commands after the last split; a list with no fill change is one unfilled group.
    flush(cmds.size());
}

/// Sets the line's style on the context and calls `use` (a stroke, or its extents) with
/// the width in the right space.
template <class F>
void withLineStyle(cairo_t* cr, const Line& l, F&& use) {
    // The width is set inside each branch because its meaning depends on the matrix in force when
    // the stroke or its extents are taken.
    cairo_set_line_cap(cr, l.cap);
    cairo_set_line_join(cr, l.join);
    cairo_set_miter_limit(cr, l.miter);
    if (l.noScale) {
        // The width in surface pixels, whatever the transform.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_line_width(cr, l.width);
        use();
        cairo_restore(cr);
    } else {
        cairo_set_line_width(cr, l.width);
        use();
    }
}

// Paints the replay onto the render context.
struct DrawSink {
    const Graphics& g;
    RenderContext& ctx;

    cairo_t* path() const { return ctx.cairo(); }
    // The command holds an index into this Graphics' tile batches.
    void tiles(const Graphics::Tiles& t) { ctx.drawTiles(g.tileBatch(t.batch)); }

    void fill(cairo_t* cr, const Graphics::Command& c) {
        if (const auto* solid = std::get_if<Graphics::BeginFill>(&c)) {
            ctx.setSourceColor(solid->color, solid->alpha);
            cairo_fill(cr);
            return;
        }
        const auto& f = std::get<Graphics::BeginBitmapFill>(c);
        // A missing bitmap, or a matrix usableMatrix rejects, drops the fill; the path is
        // discarded so the group's strokes still draw.
        const CairoSurfacePtr s = f.bitmap && usableMatrix(f.matrix) ? ctx.sourceSurface(*f.bitmap) : nullptr;
        if (!s) {
            cairo_new_path(cr);
            return;
        }
        const CairoPatternPtr pattern(cairo_pattern_create_for_surface(s.get()));
        cairo_pattern_t* p = pattern.get();
        Matrix inv = f.matrix;
        inv.invert();  // the pattern matrix maps local → bitmap
        cairo_matrix_t pm;
        toCairo(inv, 0, 0, &pm);
        cairo_pattern_set_matrix(p, &pm);
        // Repeat tiles the bitmap; otherwise its edge pixels extend outward.
        cairo_pattern_set_extend(p, f.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(p, f.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        // The save keeps the pattern source and any clip from reaching later fills.
        cairo_save(cr);
        cairo_set_source(cr, p);
        // cairo_fill takes no alpha, so a translucent context clips to the path and paints the
        // pattern with that alpha instead.
        if (ctx.alpha() >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, ctx.alpha());
        }
        cairo_restore(cr);
        cairo_new_path(cr);
    }

    void stroke(cairo_t* cr, const Line& l) {
        ctx.setSourceColor(l.color, l.alpha);
        withLineStyle(cr, l, [cr] { cairo_stroke(cr); });
    }
};

// Tests one point against every fill and stroke in replay order; any single hit is enough.
struct HitSink {
    cairo_t* cr;
    double x, y;
    bool hit = false;

    cairo_t* path() const { return cr; }
    void tiles(const Graphics::Tiles&) {}  // tiles are pictures, not shapes: they are not hit

    void fill(cairo_t* cr, const Graphics::Command&) {
        // After a hit the test is skipped, but the path is still cleared so the next path starts
        // empty.
        hit = hit || cairo_in_fill(cr, x, y);
        cairo_new_path(cr);
    }
    void stroke(cairo_t* cr, const Line& l) {
        // The width is set in the current user space whatever noScale says.
        cairo_set_line_cap(cr, l.cap);
        cairo_set_line_join(cr, l.join);
        cairo_set_miter_limit(cr, l.miter);
        cairo_set_line_width(cr, l.width);
        hit = hit || cairo_in_stroke(cr, x, y);
        cairo_new_path(cr);
    }
};

/// Whether the drawing holds only solid fills and strokes: the drawings kept as coverage.
bool solidOnly(const std::vector<Graphics::Command>& cmds) {
    return std::none_of(cmds.begin(), cmds.end(), [](const Graphics::Command& c) {
        return std::holds_alternative<Graphics::BeginBitmapFill>(c) || std::holds_alternative<Graphics::Tiles>(c);
    });
}

/// A dry run that finds the box of surface pixels each solid fill and stroke may touch,
/// and the path it is drawn from (paths counted as they begin).
struct MeasureSink {
    // `path` is the number of the path() call the fill or stroke consumed, counted from 1; the box
    // is in device pixels.
    struct Op {
        std::size_t path = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::uint32_t rgb = 0;
        double alpha = 1;
    };
    cairo_t* cr;
    std::vector<Op> ops;
    std::size_t paths = 0;
    bool outOfReach = false;

    cairo_t* path() {
        // Counted before returning, so the first path is 1, as CaptureSink counts.
        ++paths;
        return cr;
    }
    void tiles(const Graphics::Tiles&) {}
    void fill(cairo_t* c, const Graphics::Command& cmd) {
        double l, t, r, b;
        cairo_fill_extents(c, &l, &t, &r, &b);
        // Only solid fills reach here: capture runs only on drawings solidOnly accepted.
        const auto& f = std::get<Graphics::BeginFill>(cmd);
        add(c, l, t, r, b, f.color, f.alpha);
        cairo_new_path(c);
    }
    void stroke(cairo_t* c, const Line& line) {
        withLineStyle(c, line, [&] {
            double l, t, r, b;
            cairo_stroke_extents(c, &l, &t, &r, &b);
            add(c, l, t, r, b, line.color, line.alpha);
        });
        cairo_new_path(c);
    }
    /// The user-space box (l, t, r, b) in surface pixels, with a pixel of slack.
    void add(cairo_t* c, double l, double t, double r, double b, std::uint32_t rgb, double alpha) {
        // Empty or inverted extents, such as a path with no area, add no op, so that path later
        // goes to the spare context.
        if (!(r > l && b > t)) return;
        double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
        // All four corners go through the transform because a rotated box's extremes may come from
        // any corner.
        for (double x : {l, r})
            for (double y : {t, b}) {
                double dx = x, dy = y;
                cairo_user_to_device(c, &dx, &dy);
                minX = std::min(minX, dx), maxX = std::max(maxX, dx);
                minY = std::min(minY, dy), maxY = std::max(maxY, dy);
            }
        // Boxes beyond 2^24 pixels from the origin mark the drawing out of reach and capture
        // refuses it; this also keeps the int casts in range.
        constexpr double kReach = 1 << 24;
        if (!(minX > -kReach && minY > -kReach && maxX < kReach && maxY < kReach)) {
            outOfReach = true;
            return;
        }
        // Floor, ceil and a pixel of slack each side: device x from 3.2 to 7.5 gives x0 = 2, x1 =
        // 9.
        ops.push_back(Op{paths, static_cast<int>(std::floor(minX)) - 1, static_cast<int>(std::floor(minY)) - 1,
                         static_cast<int>(std::ceil(maxX)) + 1, static_cast<int>(std::ceil(maxY)) + 1, rgb, alpha});
    }
};

/// Draws each measured fill and stroke alone, in opaque white, into its own coverage mask;
/// the paths of nothing measured go to the spare context.
struct CaptureSink {
    // `masks` holds one context per op, in op order; `next` walks them.
    cairo_t* spare;
    const std::vector<MeasureSink::Op>& ops;
    const std::vector<cairo_t*>& masks;
    std::size_t paths = 0, next = 0;

    cairo_t* path() {
        ++paths;
        // Both sinks replay the same list and count path() calls alike, so path numbers match. Ops
        // are in path order, so each path that was measured gets the next mask and every other
        // path is drawn into the spare.
        if (next < ops.size() && ops[next].path == paths) return masks[next++];
        return spare;
    }
    void tiles(const Graphics::Tiles&) {}
    void fill(cairo_t* c, const Graphics::Command&) {
        // Opaque white records coverage only; the colour and alpha were passed to addMask with the
        // op.
        cairo_set_source_rgb(c, 1, 1, 1);
        cairo_fill(c);
    }
    void stroke(cairo_t* c, const Line& line) {
        cairo_set_source_rgb(c, 1, 1, 1);
        withLineStyle(c, line, [c] { cairo_stroke(c); });
    }
};

/// Rasterises every solid fill and stroke of `cmds` under `m` into the cache's masks, each
/// with the coverage cairo gives it on the target; false when a budget or cairo refuses.
bool capture(const std::vector<Graphics::Command>& cmds, const cairo_matrix_t& m, const ShapeKey& key,
             const PixelTarget& target, ShapeCache& cache) {
    // The masks use the target's matrix, tolerance and antialiasing so their coverage matches a
    // direct draw.
    auto setUp = [&](cairo_t* cr) {
        cairo_set_matrix(cr, &m);
        cairo_set_tolerance(cr, key.tolerance);
        cairo_set_antialias(cr, key.antialias);
    };
    // A 1×1 scratch surface: measuring needs a context, and unmeasured paths need somewhere to go.
    const CairoSurfacePtr spareSurface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    const CairoPtr spare(cairo_create(spareSurface.get()));
    setUp(spare.get());
    MeasureSink measure{spare.get(), {}, 0, false};
    replay(cmds, measure);
    // One out-of-reach box refuses the whole drawing before any mask is added.
    if (measure.outOfReach) return false;
    // Masks are added in op order, which keeps cache.masks() aligned with ops.
    for (const MeasureSink::Op& op : measure.ops)
        if (!cache.addMask(op.x0, op.y0, op.x1, op.y1, target, op.rgb, op.alpha)) return false;
    // Each mask's surface ends where the target's box cuts the shape, so that cairo cuts
    // its edges where it does on the target.
    std::vector<CairoSurfacePtr> surfaces;
    std::vector<CairoPtr> owned;
    std::vector<cairo_t*> contexts;
    for (ShapeCache::Mask& mask : cache.masks()) {
        // A mask with no coverage bytes still takes its slot, so indices stay aligned; its path
        // goes to the spare.
        if (mask.coverage.empty()) {
            contexts.push_back(spare.get());
            continue;
        }
        // The mask's pixels stand where the target's do: a device offset, not a translation.
        surfaces.emplace_back(cairo_image_surface_create_for_data(mask.coverage.data(), CAIRO_FORMAT_A8, mask.w,
                                                                  mask.h, mask.stride));
        // Device pixel (x0, y0) lands on the mask's first byte.
        cairo_surface_set_device_offset(surfaces.back().get(), -mask.x0, -mask.y0);
        owned.emplace_back(cairo_create(surfaces.back().get()));
        setUp(owned.back().get());
        contexts.push_back(owned.back().get());
    }
    CaptureSink sink{spare.get(), measure.ops, contexts};
    replay(cmds, sink);
    // Pending drawing is flushed before status is read; any failed surface or context refuses the
    // capture.
    for (const CairoSurfacePtr& s : surfaces) {
        cairo_surface_flush(s.get());
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return false;
    }
    for (const CairoPtr& c : owned)
        if (cairo_status(c.get()) != CAIRO_STATUS_SUCCESS) return false;
    return cache.finishMasks();
}

// Set by setReferenceShapePath; while true every drawing is replayed and kept caches are dropped.
bool referenceShapes = false;

/// Draws the drawing from its kept coverage when it can: under the same transform as last
/// time up to whole pixels, straight into the target. A drawing is captured the second
/// time in a row it is drawn the same way, so one that changes every frame never is.
bool drawKept(const std::vector<Graphics::Command>& cmds, std::uint64_t revision,
              std::unique_ptr<ShapeCache>& kept, RenderContext& ctx) {
    // Bitmap fills and tiles are never kept, and their cache is freed.
    if (referenceShapes || !solidOnly(cmds)) {
        kept.reset();
        return false;
    }
    PixelTarget target;
    cairo_matrix_t m;
    // A target plainTarget declines is drawn by replay, and the cache is left as it was.
    if (!ctx.plainTarget(target, m)) return false;
    ShapeKey key;
    int wx = 0, wy = 0;
    cairo_t* cr = ctx.cairo();
    // shapeKey splits the matrix into a key and a whole-pixel offset (wx, wy) to draw at.
    if (!shapeKey(m, cairo_get_tolerance(cr), cairo_get_antialias(cr), key, wx, wy)) return false;
    if (!kept) kept = std::make_unique<ShapeCache>();
    ShapeCache& c = *kept;
    // A first draw, or a new revision with different commands, only records them: the drawing is
    // replayed now and captured on the next identical draw.
    if (c.revision != revision || c.commands.empty()) {
        if (c.commands != cmds) {
            c.commands = cmds;
            c.revision = revision;
            c.recaptures = 0;
            c.restart(ShapeCache::State::Seen, key);
            return false;
        }
        // Same commands under a new revision keep the cache's state.
        c.revision = revision;  // cleared and drawn again the same
    }
    // A different key (scale, rotation, sub-pixel phase, tolerance or antialiasing) needs a new
    // capture, again only on the next matching draw.
    if (c.key != key) {
        c.recaptures = 0;
        c.restart(ShapeCache::State::Seen, key);
        return false;
    }
    if (c.state == ShapeCache::State::Ready && !c.sameCuts(target, wx - c.wx, wy - c.wy)) {
        // Cut elsewhere: captured again, unless it keeps moving across the target's edge
        // (or is drawn in turn where it is cut differently), which would capture every time.
        c.restart(++c.recaptures < ShapeCache::kMaxRecaptures ? ShapeCache::State::Seen : ShapeCache::State::Refused,
                  key);
        return false;
    }
    // Refused persists until the commands or key change.
    if (c.state == ShapeCache::State::Refused) return false;
    if (c.state == ShapeCache::State::Ready) {
        // A successful reuse forgives earlier recaptures.
        c.recaptures = 0;
    } else {
        if (!capture(cmds, m, key, target, c)) {
            c.restart(ShapeCache::State::Refused, key);
            return false;
        }
        c.state = ShapeCache::State::Ready;
        // The capture offset; later draws shift by the difference: captured at wx = 10 and drawn
        // at wx = 13 composites 3 pixels right.
        c.wx = wx, c.wy = wy;
    }
    // The pixels are written directly, so cairo's pending work is flushed before and the surface
    // marked dirty after.
    cairo_surface_flush(target.surface);
    c.composite(target, wx - c.wx, wy - c.wy, ctx.alpha());
    cairo_surface_mark_dirty(target.surface);
    return true;
}

/// Grows a box by points.
struct Extent {
    double l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    void add(double x, double y, double pad) {
        // Non-finite points are skipped rather than spreading NaN or infinity into the box.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!any) {
            l = x - pad, t = y - pad, r = x + pad, b = y + pad;
            any = true;
            return;
        }
        l = std::min(l, x - pad);
        t = std::min(t, y - pad);
        r = std::max(r, x + pad);
        b = std::max(b, y + pad);
    }
    void addBox(double x, double y, double w, double h, double pad) {
        add(x, y, pad);
        add(x + w, y + h, pad);
    }
};

/// The extreme of a quadratic along one axis between its end points, if any.
bool quadExtreme(double p0, double c, double p1, double& t) {
    // The derivative of the quadratic is zero at t = (p0 − c) / (p0 − 2c + p1); p0 = 0, c = 10, p1
    // = 0 gives t = 0.5. A zero denominator means no extreme.
    double den = p0 - 2 * c + p1;
    if (den == 0) return false;
    t = (p0 - c) / den;
    // Only an extreme strictly inside the segment lies beyond both end points.
    return t > 0 && t < 1;
}

}  // namespace

static_assert(std::variant_size_v<Graphics::Command> == static_cast<std::size_t>(Graphics::Op::Tiles) + 1,
              "Op names Command's alternatives in order");

Graphics::Graphics() = default;
Graphics::~Graphics() = default;

// NaN equals NaN here so two lists holding the same NaN thickness or miter limit compare equal;
// command lists are compared this way in drawKept.
bool Graphics::LineStyle::operator==(const LineStyle& o) const {
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return same(thickness, o.thickness) && color == o.color && alpha == o.alpha && caps == o.caps &&
           joints == o.joints && same(miterLimit, o.miterLimit) && noScale == o.noScale;
}

// Every recorded change invalidates the cached bounds and bumps the revision that drawKept checks.
void Graphics::push(Command c) {
    _boundsValid = false;
    ++_revision;
    _commands.push_back(std::move(c));
}

void Graphics::clear() {
    _commands.clear();  // keeps the capacity for the next redraw
    // Batches keep their arrays for the next frame but let go of their sheets.
    for (std::size_t i = 0; i < _batchCount; ++i) _batches[i].sheet.reset();
    _batchCount = 0;
    _boundsValid = false;
    ++_revision;
}

void Graphics::appendTiles(const std::shared_ptr<const TileSheetData>& sheet, std::span<const double> records,
                           bool smooth, int flags) {
    // The batch array grows only when every entry is in use; entries past _batchCount are reused
    // and keep their storage.
    if (_batchCount == _batches.size()) _batches.emplace_back();
    TileBatch& b = _batches[_batchCount];
    b.sheet = sheet;
    b.values.assign(records.begin(), records.end());
    b.flags = flags;
    // The record length depends on the flags.
    b.recordLength = Tilesheet::recordLength(flags);
    b.smooth = smooth;
    // The command holds the batch index; the batch data stays outside the command list.
    push(Tiles{_batchCount++});
}

namespace {
// NaN and infinite alphas become 1 and others are clamped: 1.5 gives 1, −2 gives 0.
double unitAlpha(double alpha) { return std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1; }
}  // namespace

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha, bool /*pixelHinting*/,
                         LineScaleMode scaleMode, CapsStyle caps, JointStyle joints, double miterLimit) {
    // Colours keep 24 bits: 0xFF336699 records 0x336699. Only LineScaleMode::NONE makes the width
    // count in surface pixels.
    push(LineStyle{thickness, color & 0xFFFFFFu, unitAlpha(alpha), caps, joints, miterLimit,
                   scaleMode == LineScaleMode::NONE});
}

void Graphics::beginFill(std::uint32_t color, double alpha) { push(BeginFill{color & 0xFFFFFFu, unitAlpha(alpha)}); }

void Graphics::beginBitmapFill(const BitmapDataPtr& bitmap, const Matrix* matrix, bool repeat, bool smooth) {
    // A null matrix records a default-constructed Matrix.
    push(BeginBitmapFill{bitmap, matrix ? *matrix : Matrix(), repeat, smooth});
}

void Graphics::endFill() { push(EndFill{}); }

void Graphics::moveTo(double x, double y) { push(MoveTo{finite(x), finite(y)}); }

void Graphics::lineTo(double x, double y) { push(LineTo{finite(x), finite(y)}); }

void Graphics::curveTo(double controlX, double controlY, double anchorX, double anchorY) {
    push(CurveTo{finite(controlX), finite(controlY), finite(anchorX), finite(anchorY)});
}

void Graphics::drawRect(double x, double y, double width, double height) {
    push(Rect{finite(x), finite(y), finite(width), finite(height)});
}

void Graphics::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                             double ellipseHeight) {
    // A NaN height takes the width before both are made finite, so the corners come out circular.
    if (std::isnan(ellipseHeight)) ellipseHeight = ellipseWidth;
    push(RoundRect{finite(x), finite(y), finite(width), finite(height), finite(ellipseWidth), finite(ellipseHeight)});
}

void Graphics::drawCircle(double x, double y, double radius) {
    // Negative radii draw as their magnitude.
    push(Circle{finite(x), finite(y), std::fabs(finite(radius))});
}

// Computed lazily and cached until the next push or clear.
Rectangle Graphics::bounds() const {
    if (_boundsValid) return _bounds;
    Extent e;
    Point pen;
    Line line;
    bool filling = false;
    for (const Command& c : _commands) {
        // Only what is filled or stroked counts; a stroke adds half its width.
        const bool drawn = filling || line.active();
        // `drawn` and `pad` use the state before this command; a style change takes effect from
        // the next one.
        const double pad = line.active() ? line.width / 2 : 0;
        auto box = [&](double x, double y, double w, double h) {
            if (drawn) e.addBox(x, y, w, h, pad);
        };
        std::visit(Overloaded{
                       [&](const LineStyle& s) { line = Line::from(s); },
                       [&](const BeginFill&) { filling = true; },
                       [&](const BeginBitmapFill& f) { filling = f.bitmap != nullptr; },
                       [&](const EndFill&) { filling = false; },
                       [&](const Tiles& t) {
                           // Tiles always count, without padding: each source rectangle's corners
                           // go through the record's transform.
                           forEachTile(_batches[t.batch], [&](const TileRecord& r, const TileSource& s) {
                               const double u0 = s.u, v0 = s.v, u1 = s.u + (s.x1 - s.x0), v1 = s.v + (s.y1 - s.y0);
                               for (double u : {u0, u1})
                                   for (double v : {v0, v1}) e.add(r.x + r.a * u + r.c * v, r.y + r.b * u + r.d * v, 0);
                           });
                       },
                       [&](const MoveTo& m) { pen = Point(m.x, m.y); },
                       [&](const LineTo& l) {
                           if (drawn) {
                               e.add(pen.x, pen.y, pad);
                               e.add(l.x, l.y, pad);
                           }
                           pen = Point(l.x, l.y);
                       },
                       [&](const CurveTo& q) {
                           if (drawn) {
                               e.add(pen.x, pen.y, pad);
                               e.add(q.anchorX, q.anchorY, pad);
                               double t;
                               auto at = [](double p0, double cc, double p1, double tt) {
                                   return (1 - tt) * (1 - tt) * p0 + 2 * (1 - tt) * tt * cc + tt * tt * p1;
                               };
                               auto addAt = [&](double tt) {
                                   e.add(at(pen.x, q.controlX, q.anchorX, tt), at(pen.y, q.controlY, q.anchorY, tt), pad);
                               };
                               // The curve can bulge past both end points, so its interior
                               // extremes on each axis are added; the control point itself is not.
                               if (quadExtreme(pen.x, q.controlX, q.anchorX, t)) addAt(t);
                               if (quadExtreme(pen.y, q.controlY, q.anchorY, t)) addAt(t);
                           }
                           pen = Point(q.anchorX, q.anchorY);
                       },
                       [&](const Rect& r) { box(r.x, r.y, r.width, r.height); },
                       [&](const RoundRect& r) { box(r.x, r.y, r.width, r.height); },
                       [&](const Circle& o) { box(o.x - o.radius, o.y - o.radius, 2 * o.radius, 2 * o.radius); },
                   },
                   c);
    }
    // With nothing drawn the bounds are an empty default Rectangle.
    _bounds = e.any ? Rectangle(e.l, e.t, e.r - e.l, e.b - e.t) : Rectangle();
    _boundsValid = true;
    return _bounds;
}

void setReferenceShapePath(bool on) { referenceShapes = on; }

std::size_t keptShapeBytes() { return ShapeCache::totalBytes(); }

// The kept coverage is tried first; replay draws whatever it declines.
void renderGraphics(const Graphics& g, RenderContext& ctx) {
    if (g.empty() || drawKept(g._commands, g._revision, g._shapes, ctx)) return;
    DrawSink sink{g, ctx};
    replay(g.commands(), sink);
}

// Replays on a 1×1 scratch surface under the identity matrix, so x and y are in the drawing's own
// coordinates; tiles are never hit.
bool hitGraphics(const Graphics& g, double x, double y) {
    if (g.empty()) return false;
    const CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    const CairoPtr cr(cairo_create(s.get()));
    HitSink sink{cr.get(), x, y};
    replay(g.commands(), sink);
    return sink.hit;
}

}  // namespace platform
