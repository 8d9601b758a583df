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

bool isGeometry(Graphics::Op op) {
    switch (op) {
        case Graphics::Op::MoveTo:
        case Graphics::Op::LineTo:
        case Graphics::Op::CurveTo:
        case Graphics::Op::Rect:
        case Graphics::Op::RoundRect:
        case Graphics::Op::Circle:
        case Graphics::Op::Ellipse: return true;
        default: return false;
    }
}

bool isFillChange(Graphics::Op op) {
    return op == Graphics::Op::BeginFill || op == Graphics::Op::BeginBitmapFill || op == Graphics::Op::EndFill;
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

    static Line from(const Graphics::Command& c) {
        Line l;
        l.width = c.v[0];
        l.color = c.color;
        l.alpha = c.v[1];
        switch (static_cast<CapsStyle>(vantrel::toInt32(c.v[2]))) {
            case CapsStyle::NONE: l.cap = CAIRO_LINE_CAP_BUTT; break;
            case CapsStyle::SQUARE: l.cap = CAIRO_LINE_CAP_SQUARE; break;
            default: l.cap = CAIRO_LINE_CAP_ROUND; break;
        }
        switch (static_cast<JointStyle>(vantrel::toInt32(c.v[3]))) {
            case JointStyle::MITER: l.join = CAIRO_LINE_JOIN_MITER; break;
            case JointStyle::BEVEL: l.join = CAIRO_LINE_JOIN_BEVEL; break;
            default: l.join = CAIRO_LINE_JOIN_ROUND; break;
        }
        l.miter = std::max(1.0, finite(c.v[4]));
        l.noScale = c.flag2;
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
    const double* v = c.v;
    switch (c.op) {
        case Graphics::Op::MoveTo:
            pen = Point(v[0], v[1]);
            if (cr) cairo_move_to(cr, pen.x, pen.y);
            return;
        case Graphics::Op::LineTo:
            pen = Point(v[0], v[1]);
            if (cr) cairo_line_to(cr, pen.x, pen.y);
            return;
        case Graphics::Op::CurveTo:
            // The quadratic as a cubic: handles two thirds of the way to the control point.
            if (cr)
                cairo_curve_to(cr, pen.x + 2.0 / 3 * (v[0] - pen.x), pen.y + 2.0 / 3 * (v[1] - pen.y),
                               v[2] + 2.0 / 3 * (v[0] - v[2]), v[3] + 2.0 / 3 * (v[1] - v[3]), v[2], v[3]);
            pen = Point(v[2], v[3]);
            return;
        case Graphics::Op::Rect:
            if (cr) cairo_rectangle(cr, v[0], v[1], v[2], v[3]);
            break;
        case Graphics::Op::RoundRect:
            if (cr) roundRectPath(cr, v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case Graphics::Op::Circle:
            if (cr) ellipsePath(cr, v[0] - v[2], v[1] - v[2], 2 * v[2], 2 * v[2]);
            break;
        case Graphics::Op::Ellipse:
            if (cr) ellipsePath(cr, v[0], v[1], v[2], v[3]);
            break;
        default: return;
    }
    // Closed shapes leave the pen where it was.
    if (cr) cairo_move_to(cr, pen.x, pen.y);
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
                if (isGeometry(cmds[i].op)) appendGeometry(cr, cmds[i], p);
            sink.fill(cr, *fill);
        }
        Line ls = startLine;
        bool any = false;
        cairo_new_path(cr);
        cairo_move_to(cr, pen.x, pen.y);
        for (std::size_t i = start; i < end; ++i) {
            const auto& c = cmds[i];
            if (c.op == Graphics::Op::LineStyle) {
                if (any) sink.stroke(cr, ls);
                any = false;
                ls = Line::from(c);
                cairo_new_path(cr);
                cairo_move_to(cr, pen.x, pen.y);
            } else if (isGeometry(c.op)) {
                appendGeometry(ls.active() ? cr : nullptr, c, pen);
                any |= ls.active();
            }
        }
        if (any) sink.stroke(cr, ls);
        cairo_new_path(cr);
    };

    for (std::size_t i = 0; i < cmds.size(); ++i) {
        const auto& c = cmds[i];
        if (c.op == Graphics::Op::LineStyle) {
            line = Line::from(c);
        } else if (c.op == Graphics::Op::Tiles) {
            // What was drawn before the tiles lies under them; the fill goes on after.
            flush(i);
            sink.tiles(c);
            start = i + 1;
            startLine = line;
        } else if (isFillChange(c.op)) {
            flush(i);
            fill = c.op == Graphics::Op::EndFill ? nullptr : &c;
            start = i + 1;
            startLine = line;
        }
    }
    flush(cmds.size());
}

struct DrawSink {
    const Graphics& g;
    RenderContext& ctx;

    void tiles(const Graphics::Command& c) { ctx.drawTiles(g.tileBatch(c.batch)); }

    void fill(cairo_t* cr, const Graphics::Command& f) {
        if (f.op == Graphics::Op::BeginFill) {
            ctx.setSourceColor(f.color, f.v[0]);
            cairo_fill(cr);
            return;
        }
        cairo_surface_t* s = f.bitmap && usableMatrix(f.matrix) ? ctx.sourceSurface(*f.bitmap) : nullptr;
        if (!s) {
            cairo_new_path(cr);
            return;
        }
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        Matrix inv = f.matrix;
        inv.invert();  // the pattern matrix maps local → bitmap
        cairo_matrix_t pm;
        toCairo(inv, 0, 0, &pm);
        cairo_pattern_set_matrix(p, &pm);
        cairo_pattern_set_extend(p, f.flag ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(p, f.flag2 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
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
        cairo_pattern_destroy(p);
        cairo_surface_destroy(s);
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

    void tiles(const Graphics::Command&) {}  // tiles are pictures, not shapes: they are not hit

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

Graphics::Command& Graphics::push(Op op) {
    _boundsValid = false;
    Command& c = _commands.emplace_back();
    c.op = op;
    return c;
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
    Command& c = push(Op::Tiles);
    c.batch = _batchCount++;
}

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha, bool pixelHinting,
                         LineScaleMode scaleMode, CapsStyle caps, JointStyle joints, double miterLimit) {
    Command& c = push(Op::LineStyle);
    c.v[0] = thickness;
    c.v[1] = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1;
    c.v[2] = static_cast<double>(caps);
    c.v[3] = static_cast<double>(joints);
    c.v[4] = miterLimit;
    c.v[5] = pixelHinting ? 1 : 0;
    c.color = color & 0xFFFFFFu;
    c.flag2 = scaleMode == LineScaleMode::NONE;
}

void Graphics::beginFill(std::uint32_t color, double alpha) {
    Command& c = push(Op::BeginFill);
    c.color = color & 0xFFFFFFu;
    c.v[0] = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1;
}

void Graphics::beginBitmapFill(const BitmapDataPtr& bitmap, const Matrix* matrix, bool repeat, bool smooth) {
    Command& c = push(Op::BeginBitmapFill);
    c.bitmap = bitmap;
    if (matrix) c.matrix = *matrix;
    c.flag = repeat;
    c.flag2 = smooth;
}

void Graphics::endFill() { push(Op::EndFill); }

void Graphics::moveTo(double x, double y) {
    Command& c = push(Op::MoveTo);
    c.v[0] = finite(x);
    c.v[1] = finite(y);
}

void Graphics::lineTo(double x, double y) {
    Command& c = push(Op::LineTo);
    c.v[0] = finite(x);
    c.v[1] = finite(y);
}

void Graphics::curveTo(double controlX, double controlY, double anchorX, double anchorY) {
    Command& c = push(Op::CurveTo);
    c.v[0] = finite(controlX);
    c.v[1] = finite(controlY);
    c.v[2] = finite(anchorX);
    c.v[3] = finite(anchorY);
}

void Graphics::drawRect(double x, double y, double width, double height) {
    Command& c = push(Op::Rect);
    c.v[0] = finite(x);
    c.v[1] = finite(y);
    c.v[2] = finite(width);
    c.v[3] = finite(height);
}

void Graphics::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                             double ellipseHeight) {
    if (std::isnan(ellipseHeight)) ellipseHeight = ellipseWidth;
    Command& c = push(Op::RoundRect);
    c.v[0] = finite(x);
    c.v[1] = finite(y);
    c.v[2] = finite(width);
    c.v[3] = finite(height);
    c.v[4] = finite(ellipseWidth);
    c.v[5] = finite(ellipseHeight);
}

void Graphics::drawCircle(double x, double y, double radius) {
    Command& c = push(Op::Circle);
    c.v[0] = finite(x);
    c.v[1] = finite(y);
    c.v[2] = std::fabs(finite(radius));
}

void Graphics::drawEllipse(double x, double y, double width, double height) {
    Command& c = push(Op::Ellipse);
    c.v[0] = finite(x);
    c.v[1] = finite(y);
    c.v[2] = finite(width);
    c.v[3] = finite(height);
}

Rectangle Graphics::bounds() const {
    if (_boundsValid) return _bounds;
    Extent e;
    Point pen;
    Line line;
    bool filling = false;
    for (const Command& c : _commands) {
        const double* v = c.v;
        if (c.op == Op::LineStyle) {
            line = Line::from(c);
            continue;
        }
        if (c.op == Op::BeginFill || c.op == Op::BeginBitmapFill) {
            filling = c.op == Op::BeginFill || c.bitmap;
            continue;
        }
        if (c.op == Op::EndFill) {
            filling = false;
            continue;
        }
        if (c.op == Op::Tiles) {
            forEachTile(_batches[c.batch], [&](const TileRecord& r, const TileSource& s) {
                const double u0 = s.u, v0 = s.v, u1 = s.u + (s.x1 - s.x0), v1 = s.v + (s.y1 - s.y0);
                for (double u : {u0, u1})
                    for (double v : {v0, v1}) e.add(r.x + r.a * u + r.c * v, r.y + r.b * u + r.d * v, 0);
            });
            continue;
        }
        // Only what is filled or stroked counts; a stroke adds half its width.
        const bool drawn = filling || line.active();
        const double pad = line.active() ? line.width / 2 : 0;
        switch (c.op) {
            case Op::MoveTo: pen = Point(v[0], v[1]); break;
            case Op::LineTo:
                if (drawn) {
                    e.add(pen.x, pen.y, pad);
                    e.add(v[0], v[1], pad);
                }
                pen = Point(v[0], v[1]);
                break;
            case Op::CurveTo:
                if (drawn) {
                    e.add(pen.x, pen.y, pad);
                    e.add(v[2], v[3], pad);
                    double t;
                    auto at = [](double p0, double cc, double p1, double tt) {
                        return (1 - tt) * (1 - tt) * p0 + 2 * (1 - tt) * tt * cc + tt * tt * p1;
                    };
                    if (quadExtreme(pen.x, v[0], v[2], t)) e.add(at(pen.x, v[0], v[2], t), at(pen.y, v[1], v[3], t), pad);
                    if (quadExtreme(pen.y, v[1], v[3], t)) e.add(at(pen.x, v[0], v[2], t), at(pen.y, v[1], v[3], t), pad);
                }
                pen = Point(v[2], v[3]);
                break;
            case Op::Rect:
            case Op::RoundRect:
            case Op::Ellipse:
                if (drawn) e.addBox(v[0], v[1], v[2], v[3], pad);
                break;
            case Op::Circle:
                if (drawn) e.addBox(v[0] - v[2], v[1] - v[2], 2 * v[2], 2 * v[2], pad);
                break;
            default: break;
        }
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
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    HitSink sink{x, y};
    replay(g.commands(), cr, sink);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return sink.hit;
}

}  // namespace platform
