#include "platform/display/text_field.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/font.hpp"
#include "platform/display/text_layout.hpp"
#include "platform/internal/glyph_masks.hpp"
#include "platform/internal/raster_cache.hpp"
#include "platform/internal/render_context.hpp"

namespace platform {

namespace {

/// What a run draws with, beside its layout style.
struct Ink {
    const Font* font = nullptr;
    int size = 12;
    bool bold = false, italic = false;
    std::uint32_t color = 0;
};

/// Measures with the runs' fonts.
class FontMeasure : public TextMeasure {
public:
    explicit FontMeasure(const std::vector<Ink>& inks) : _inks(inks) {}
    int advance(std::size_t run, char32_t cp) const override {
        const Ink& k = _inks[run];
        return k.font->measure(cp, k.size, k.bold, k.italic).advance;
    }

private:
    const std::vector<Ink>& _inks;
};

}  // namespace

/// Glyphs are drawn in blocks of this many; a block whose ink misses the box is skipped
/// whole, so a frame visits what it shows, however long the text.
constexpr std::size_t kGlyphBlock = 32;

struct TextField::Layout {
    std::vector<Ink> inks;  // one per run
    std::vector<TextRun> runs;
    TextLayout text;
    /// The ink box of each block of glyphs (underlines included), made at the first draw.
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        void add(int l, int t, int r, int b) {
            if (r <= l || b <= t) return;
            if (x1 <= x0) {
                *this = Box{l, t, r, b};
                return;
            }
            x0 = std::min(x0, l), y0 = std::min(y0, t), x1 = std::max(x1, r), y1 = std::max(y1, b);
        }
        void add(const Box& b) { add(b.x0, b.y0, b.x1, b.y1); }
        bool meets(const View& v) const { return x1 > x0 && x1 > v.x0 && y1 > v.y0 && x0 < v.x1 && y0 < v.y1; }
    };
    std::vector<Box> blocks;
    bool valid = false;
    void measureBlocks();
};

namespace {

/// A box the placed glyph's ink stays within, known without rendering it.
TextField::Layout::Box inkBox(const PlacedGlyph& p, const Ink& ink) {
    const Font::Glyph g = ink.font->measure(p.codePoint, ink.size, ink.bold, ink.italic);
    TextField::Layout::Box box;
    box.add(p.x + g.left, p.baseline - g.top, p.x + g.left + g.width, p.baseline - g.top + g.height);
    return box;
}

/// Where the placed glyph's underline is drawn: along its advance, which runs left of the
/// pen when a negative letter spacing outweighs the glyph's own advance.
TextField::Layout::Box underlineBox(const PlacedGlyph& p, const TextStyle& style) {
    const int top = p.baseline + style.metrics.underlinePosition;
    return {std::min(p.x, p.x + p.advance), top, std::max(p.x, p.x + p.advance),
            top + style.metrics.underlineThickness};
}

/// Whether the placed glyph has ink that reaches the view: only those are rendered.
bool reachesView(const PlacedGlyph& p, const Ink& ink, const TextField::View& view) {
    return p.codePoint != U' ' && inkBox(p, ink).meets(view);
}

}  // namespace

void TextField::Layout::measureBlocks() {
    const std::vector<PlacedGlyph>& glyphs = text.glyphs;
    blocks.assign((glyphs.size() + kGlyphBlock - 1) / kGlyphBlock, Box{});
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const PlacedGlyph& p = glyphs[i];
        const Ink& ink = inks[p.run];
        const TextStyle& style = runs[p.run].style;
        Box& box = blocks[i / kGlyphBlock];
        if (style.underline) box.add(underlineBox(p, style));
        if (p.codePoint != U' ') box.add(inkBox(p, ink));
    }
}

VANTREL_DEFINE_CLASS(TextField, DisplayObject)

TextField::TextField() = default;
TextField::~TextField() = default;

void TextField::changed() {
    // Laid out again at the next use, in the same storage.
    if (_layout) _layout->valid = false;
}

const std::string& TextField::set_text(const std::string& value) {
    _text = value;
    if (_text.empty()) {
        _runs.clear();
    } else {
        // One run in the default format, in the first run's storage: a text set again
        // copies its format (font name included) into the strings already there.
        _runs.resize(1);
        _runs[0].begin = 0;
        _runs[0].end = _text.size();
        _runs[0].format = _defaultFormat;
    }
    changed();
    return _text;
}

TextFormat TextField::set_defaultTextFormat(const TextFormat& format) {
    _defaultFormat = format;
    return _defaultFormat;
}

std::pair<std::size_t, std::size_t> TextField::range(int beginIndex, int endIndex) const {
    const std::size_t n = _text.size();
    if (beginIndex < 0 && endIndex < 0) return {0, n};
    std::size_t b = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, beginIndex)), n);
    std::size_t e;
    if (endIndex < 0) {
        e = b;
        if (e < n) decodeUtf8(_text, e);
    } else {
        e = std::min<std::size_t>(static_cast<std::size_t>(endIndex), n);
    }
    return {b, std::max(b, e)};
}

void TextField::splitAt(std::size_t pos) {
    for (std::size_t i = 0; i < _runs.size(); ++i) {
        Run& r = _runs[i];
        if (pos > r.begin && pos < r.end) {
            Run tail{pos, r.end, r.format};
            r.end = pos;
            _runs.insert(_runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return;
        }
    }
}

void TextField::setTextFormat(const TextFormat& format, int beginIndex, int endIndex) {
    auto [b, e] = range(beginIndex, endIndex);
    if (b >= e) return;
    splitAt(b);
    splitAt(e);
    for (Run& r : _runs)
        if (r.begin >= b && r.end <= e) r.format.merge(format);
    // Neighbours that ended up equal become one run again.
    std::vector<Run> merged;
    for (Run& r : _runs) {
        if (!merged.empty() && merged.back().format == r.format)
            merged.back().end = r.end;
        else
            merged.push_back(std::move(r));
    }
    _runs = std::move(merged);
    changed();
}

TextFormat TextField::getTextFormat(int beginIndex, int endIndex) const {
    auto [b, e] = range(beginIndex, endIndex);
    const TextFormat* first = nullptr;
    TextFormat out;
    for (const Run& r : _runs) {
        if (r.end <= b || r.begin >= e) continue;
        if (!first) {
            first = &r.format;
            out = r.format;
            continue;
        }
        TextFormat::eachField(out, r.format, [](auto& field, const auto& other) {
            if (field != other) field.reset();
        });
    }
    return first ? out : _defaultFormat;
}

void TextField::setFace(std::shared_ptr<const Font> face) {
    if (face != _face) {
        _face = std::move(face);
        changed();
    }
}

bool TextField::set_wordWrap(bool value) {
    if (value != _wordWrap) {
        _wordWrap = value;
        changed();
    }
    return _wordWrap;
}

namespace {
double boxSize(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
}  // namespace

double TextField::set_width(double w) {
    w = boxSize(w);
    if (w != _boxWidth) {
        _boxWidth = w;
        changed();
    }
    return get_width();
}

double TextField::set_height(double h) {
    h = boxSize(h);
    _boxHeight = h;  // the clip changes, the layout does not
    return get_height();
}

double TextField::get_textWidth() const { return layout().text.textWidth; }
double TextField::get_textHeight() const { return layout().text.textHeight; }
int TextField::get_numLines() const { return layout().text.lines; }

Rectangle TextField::localBounds() const { return Rectangle(0, 0, _boxWidth, _boxHeight); }

bool TextField::hitContent(double x, double y) const { return x >= 0 && y >= 0 && x < _boxWidth && y < _boxHeight; }

const TextField::Layout& TextField::layout() const {
    if (!_layout) _layout = std::make_unique<Layout>();
    Layout& out = *_layout;
    if (out.valid) return out;
    out.valid = true;
    out.inks.clear();
    out.runs.clear();
    out.blocks.clear();
    for (const Run& r : _runs) {
        const TextFormat& f = r.format;
        Ink& ink = out.inks.emplace_back();
        TextRun& run = out.runs.emplace_back(TextRun{r.end, textStyle(f)});
        if (f.font) {
            // The registry keeps every font for the life of the process.
            const Font::Face face = Font::select(*f.font, f.bold.value_or(false), f.italic.value_or(false), _face.get());
            ink.font = face.font;
            ink.bold = face.bold;
            ink.italic = face.italic;
        }
        ink.size = f.size.value_or(12);
        ink.color = static_cast<std::uint32_t>(f.color.value_or(0)) & 0xFFFFFFu;
        run.style.hasFont = ink.font != nullptr;
        if (ink.font) run.style.metrics = ink.font->metrics(ink.size, ink.bold, ink.italic);
    }
    layoutText(_text, out.runs, TextBox{_boxWidth, _wordWrap}, FontMeasure(out.inks), out.text);
    return out;
}

namespace {

bool referenceTextByDefault = false;

/// The byte cairo makes of a colour channel at an alpha: through its 16-bit value.
std::uint32_t cairoByte(double v) { return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v * 65535.0 + 0.5)) >> 8; }

/// The premultiplied pixel cairo composites for a solid colour (RenderContext::setSourceColor).
std::uint32_t solidPixel(std::uint32_t rgb, double alpha) {
    const double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0;
    auto channel = [&](int shift) { return cairoByte(((rgb >> shift) & 0xFF) / 255.0 * a) << shift; };
    return cairoByte(a) << 24 | channel(16) | channel(8) | channel(0);
}

/// A 1 × 1 repeating image: pixman reads it as a solid colour.
pixman_image_t* solidImage(std::uint32_t premul) {
    static std::uint32_t pixel = 0;
    static const PixmanImagePtr image = [] {
        PixmanImagePtr i = wrapPixels(&pixel, 1, 1, 4);
        pixman_image_set_repeat(i.get(), PIXMAN_REPEAT_NORMAL);
        return i;
    }();
    pixel = premul;
    return image.get();
}

/// The part of the w × h box that cairo's clip lets through, in the field's pixels, two
/// target pixels wider each side: a scaled mask's filter reaches up to a target pixel
/// past its glyph's ink box.
TextField::View cairoView(cairo_t* cr, double w, double h) {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    constexpr double kReach = 2;
    double ax = kReach, ay = 0, bx = 0, by = kReach;
    cairo_device_to_user_distance(cr, &ax, &ay);
    cairo_device_to_user_distance(cr, &bx, &by);
    const double mx = std::fabs(ax) + std::fabs(bx), my = std::fabs(ay) + std::fabs(by);
    return TextField::View{std::max(0.0, x0 - mx), std::max(0.0, y0 - my), std::min(w, x1 + mx), std::min(h, y1 + my)};
}

}  // namespace

void setReferenceTextPath(bool on) { referenceTextByDefault = on; }

template <class C, class F>
void TextField::forEachShownGlyph(const View& view, C&& colourChange, F&& f) const {
    layout();
    Layout& l = *_layout;
    const std::vector<PlacedGlyph>& glyphs = l.text.glyphs;
    if (l.blocks.empty()) l.measureBlocks();
    bool colourSet = false;
    std::uint32_t colour = 0;
    for (std::size_t block = 0; block < l.blocks.size(); ++block) {
        // What the target does not show is clipped away: not visited at all.
        if (!l.blocks[block].meets(view)) continue;
        const std::size_t end = std::min(glyphs.size(), (block + 1) * kGlyphBlock);
        for (std::size_t i = block * kGlyphBlock; i < end; ++i) {
            const PlacedGlyph& p = glyphs[i];
            const Ink& ink = l.inks[p.run];
            if (!colourSet || ink.color != colour) {
                colour = ink.color;
                colourSet = true;
                colourChange(colour);
            }
            f(p, ink, l.runs[p.run].style);
        }
    }
}

void TextField::renderContent(RenderContext& ctx) const {
    if (layout().text.glyphs.empty() || !(_boxWidth > 0) || !(_boxHeight > 0)) return;
    PixelTarget t;
    if (!referenceTextByDefault && _boxWidth == std::floor(_boxWidth) && _boxHeight == std::floor(_boxHeight) &&
        _boxWidth < 1 << 24 && _boxHeight < 1 << 24 && ctx.wholePixelTarget(t)) {
        drawWholePixels(ctx, t);
        return;
    }
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, _boxWidth, _boxHeight);
    cairo_clip(cr);
    const View view = cairoView(cr, _boxWidth, _boxHeight);
    const auto setColour = [&](std::uint32_t color) { ctx.setSourceColor(color, 1); };
    forEachShownGlyph(view, setColour, [&](const PlacedGlyph& p, const Ink& ink, const TextStyle& style) {
        if (style.underline) {
            const Layout::Box u = underlineBox(p, style);
            cairo_rectangle(cr, u.x0, u.y0, u.x1 - u.x0, u.y1 - u.y0);
            cairo_fill(cr);
        }
        if (!reachesView(p, ink, view)) return;
        // Each glyph's coverage masks the colour straight from the font's cache.
        Font::Glyph g;
        if (cairo_surface_t* mask = GlyphMasks::mask(*ink.font, p.codePoint, ink.size, ink.bold, ink.italic, g))
            cairo_mask_surface(cr, mask, p.x + g.left, p.baseline - g.top);
    });
    cairo_restore(cr);
}

void TextField::drawWholePixels(const RenderContext& ctx, const PixelTarget& t) const {
    // What cairo does on whole pixels, without a pattern or an image made per glyph:
    // the colour through each glyph's coverage, OVER, inside the box.
    const int bx0 = std::max(t.x0, t.dx), by0 = std::max(t.y0, t.dy);
    const int bx1 = std::min(t.x1, t.dx + static_cast<int>(_boxWidth)), by1 = std::min(t.y1, t.dy + static_cast<int>(_boxHeight));
    if (bx1 <= bx0 || by1 <= by0) return;
    pixman_image_t* colour = nullptr;
    auto composite = [&](pixman_image_t* mask, int x, int y, int w, int h) {
        const int x0 = std::max(x, bx0), y0 = std::max(y, by0), x1 = std::min(x + w, bx1), y1 = std::min(y + h, by1);
        if (x1 > x0 && y1 > y0)
            pixman_image_composite32(PIXMAN_OP_OVER, colour, mask, t.image, 0, 0, x0 - x, y0 - y, x0, y0,
                                     x1 - x0, y1 - y0);
    };
    cairo_surface_flush(t.surface);
    const auto setColour = [&](std::uint32_t color) { colour = solidImage(solidPixel(color, ctx.alpha())); };
    const View view{static_cast<double>(bx0 - t.dx), static_cast<double>(by0 - t.dy), static_cast<double>(bx1 - t.dx),
                    static_cast<double>(by1 - t.dy)};
    forEachShownGlyph(view, setColour, [&](const PlacedGlyph& p, const Ink& ink, const TextStyle& style) {
        if (style.underline) {
            const Layout::Box u = underlineBox(p, style);
            composite(nullptr, t.dx + u.x0, t.dy + u.y0, u.x1 - u.x0, u.y1 - u.y0);
        }
        if (!reachesView(p, ink, view)) return;
        Font::Glyph g;
        if (pixman_image_t* mask = GlyphMasks::image(*ink.font, p.codePoint, ink.size, ink.bold, ink.italic, g))
            composite(mask, t.dx + p.x + g.left, t.dy + p.baseline - g.top, g.width, g.height);
    });
    cairo_surface_mark_dirty(t.surface);
}

}  // namespace platform
