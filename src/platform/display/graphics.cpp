#include "platform/display/graphics.hpp"

#include <algorithm>
#include <cmath>

#include "core/int_conv.hpp"
#include "platform/display/tilesheet.hpp"
#include "platform/internal/render_context.hpp"

namespace platform {

namespace {

constexpr double kKappa = 0.5522847498307936;  // cubic handle length of a quarter ellipse

double finite(double v) { return std::isfinite(v) ? v : 0; }

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

bool isGeometry(const Graphics::Command& c) {
    return std::holds_alternative<Graphics::MoveTo>(c) || std::holds_alternative<Graphics::LineTo>(c) ||
           std::holds_alternative<Graphics::CurveTo>(c) || std::holds_alternative<Graphics::Rect>(c) ||
           std::holds_alternative<Graphics::RoundRect>(c) || std::holds_alternative<Graphics::Circle>(c);
}

/// The fill a fill change begins (null for EndFill), or false when `c` is no fill change.
bool fillChange(const Graphics::Command& c, const Graphics::Command*& fill) {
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

struct Line {
    double width = 0;
    std::uint32_t color = 0;
    double alpha = 1;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    double miter = 3;
    bool noScale = false;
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
        l.miter = std::max(1.0, finite(c.miterLimit));
        l.noScale = c.noScale;
        return l;
    }
};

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
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    const double rx = std::min(std::fabs(ew) / 2, w / 2), ry = std::min(std::fabs(eh) / 2, h / 2);
    if (!(rx > 0 && ry > 0)) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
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
/// above their own fill. Sink::fill and Sink::stroke consume the current path.
template <class Sink>
void replay(const std::vector<Graphics::Command>& cmds, cairo_t* cr, Sink& sink) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    Point pen;
    Line line;
    const Graphics::Command* fill = nullptr;
    std::size_t start = 0;
    Line startLine;

    auto flush = [&](std::size_t end) {
        if (fill) {
            cairo_new_path(cr);
            cairo_move_to(cr, pen.x, pen.y);
            Point p = pen;
            for (std::size_t i = start; i < end; ++i)
                if (isGeometry(cmds[i])) appendGeometry(cr, cmds[i], p);
            sink.fill(cr, *fill);
        }
        Line ls = startLine;
        bool any = false;
        cairo_new_path(cr);
        cairo_move_to(cr, pen.x, pen.y);
        for (std::size_t i = start; i < end; ++i) {
            const auto& c = cmds[i];
            if (const auto* style = std::get_if<Graphics::LineStyle>(&c)) {
                if (any) sink.stroke(cr, ls);
                any = false;
                ls = Line::from(*style);
                cairo_new_path(cr);
                cairo_move_to(cr, pen.x, pen.y);
            } else if (isGeometry(c)) {
                appendGeometry(ls.active() ? cr : nullptr, c, pen);
                any |= ls.active();
            }
        }
        if (any) sink.stroke(cr, ls);
        cairo_new_path(cr);
    };

    for (std::size_t i = 0; i < cmds.size(); ++i) {
        const auto& c = cmds[i];
        const Graphics::Command* next = nullptr;
        if (const auto* style = std::get_if<Graphics::LineStyle>(&c)) {
            line = Line::from(*style);
        } else if (const auto* tiles = std::get_if<Graphics::Tiles>(&c)) {
            // What was drawn before the tiles lies under them; the fill goes on after.
            flush(i);
            sink.tiles(*tiles);
            start = i + 1;
            startLine = line;
        } else if (fillChange(c, next)) {
            flush(i);
            fill = next;
            start = i + 1;
            startLine = line;
        }
    }
    flush(cmds.size());
}

struct DrawSink {
    const Graphics& g;
    RenderContext& ctx;

    void tiles(const Graphics::Tiles& t) { ctx.drawTiles(g.tileBatch(t.batch)); }

    void fill(cairo_t* cr, const Graphics::Command& c) {
        if (const auto* solid = std::get_if<Graphics::BeginFill>(&c)) {
            ctx.setSourceColor(solid->color, solid->alpha);
            cairo_fill(cr);
            return;
        }
        const auto& f = std::get<Graphics::BeginBitmapFill>(c);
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
        cairo_pattern_set_extend(p, f.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(p, f.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_save(cr);
        cairo_set_source(cr, p);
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
        cairo_set_line_cap(cr, l.cap);
        cairo_set_line_join(cr, l.join);
        cairo_set_miter_limit(cr, l.miter);
        if (l.noScale) {
            // The width in surface pixels, whatever the transform.
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_set_line_width(cr, l.width);
            cairo_stroke(cr);
            cairo_restore(cr);
        } else {
            cairo_set_line_width(cr, l.width);
            cairo_stroke(cr);
        }
    }
};

struct HitSink {
    double x, y;
    bool hit = false;

    void tiles(const Graphics::Tiles&) {}  // tiles are pictures, not shapes: they are not hit

    void fill(cairo_t* cr, const Graphics::Command&) {
        hit = hit || cairo_in_fill(cr, x, y);
        cairo_new_path(cr);
    }
    void stroke(cairo_t* cr, const Line& l) {
        cairo_set_line_cap(cr, l.cap);
        cairo_set_line_join(cr, l.join);
        cairo_set_miter_limit(cr, l.miter);
        cairo_set_line_width(cr, l.width);
        hit = hit || cairo_in_stroke(cr, x, y);
        cairo_new_path(cr);
    }
};

/// Grows a box by points.
struct Extent {
    double l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    void add(double x, double y, double pad) {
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
    double den = p0 - 2 * c + p1;
    if (den == 0) return false;
    t = (p0 - c) / den;
    return t > 0 && t < 1;
}

}  // namespace

static_assert(std::variant_size_v<Graphics::Command> == static_cast<std::size_t>(Graphics::Op::Tiles) + 1,
              "Op names Command's alternatives in order");

void Graphics::push(Command c) {
    _boundsValid = false;
    _commands.push_back(std::move(c));
}

void Graphics::clear() {
    _commands.clear();  // keeps the capacity for the next redraw
    // Batches keep their arrays for the next frame but let go of their sheets.
    for (std::size_t i = 0; i < _batchCount; ++i) _batches[i].sheet.reset();
    _batchCount = 0;
    _boundsValid = false;
}

void Graphics::appendTiles(const std::shared_ptr<const TileSheetData>& sheet, std::span<const double> records,
                           bool smooth, int flags) {
    if (_batchCount == _batches.size()) _batches.emplace_back();
    TileBatch& b = _batches[_batchCount];
    b.sheet = sheet;
    b.values.assign(records.begin(), records.end());
    b.flags = flags;
    b.recordLength = Tilesheet::recordLength(flags);
    b.smooth = smooth;
    push(Tiles{_batchCount++});
}

namespace {
double unitAlpha(double alpha) { return std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1; }
}  // namespace

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha, bool /*pixelHinting*/,
                         LineScaleMode scaleMode, CapsStyle caps, JointStyle joints, double miterLimit) {
    push(LineStyle{thickness, color & 0xFFFFFFu, unitAlpha(alpha), caps, joints, miterLimit,
                   scaleMode == LineScaleMode::NONE});
}

void Graphics::beginFill(std::uint32_t color, double alpha) { push(BeginFill{color & 0xFFFFFFu, unitAlpha(alpha)}); }

void Graphics::beginBitmapFill(const BitmapDataPtr& bitmap, const Matrix* matrix, bool repeat, bool smooth) {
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
    if (std::isnan(ellipseHeight)) ellipseHeight = ellipseWidth;
    push(RoundRect{finite(x), finite(y), finite(width), finite(height), finite(ellipseWidth), finite(ellipseHeight)});
}

void Graphics::drawCircle(double x, double y, double radius) {
    push(Circle{finite(x), finite(y), std::fabs(finite(radius))});
}

Rectangle Graphics::bounds() const {
    if (_boundsValid) return _bounds;
    Extent e;
    Point pen;
    Line line;
    bool filling = false;
    for (const Command& c : _commands) {
        // Only what is filled or stroked counts; a stroke adds half its width.
        const bool drawn = filling || line.active();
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
    _bounds = e.any ? Rectangle(e.l, e.t, e.r - e.l, e.b - e.t) : Rectangle();
    _boundsValid = true;
    return _bounds;
}

void renderGraphics(const Graphics& g, RenderContext& ctx) {
    if (g.empty()) return;
    DrawSink sink{g, ctx};
    replay(g.commands(), ctx.cairo(), sink);
}

bool hitGraphics(const Graphics& g, double x, double y) {
    if (g.empty()) return false;
    const CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    const CairoPtr cr(cairo_create(s.get()));
    HitSink sink{x, y};
    replay(g.commands(), cr.get(), sink);
    return sink.hit;
}

}  // namespace platform
