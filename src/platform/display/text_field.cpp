#include "platform/display/text_field.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/int_conv.hpp"
#include "platform/display/font.hpp"
#include "platform/internal/render_context.hpp"

namespace platform {

namespace {

constexpr int kGutter = 2;

/// The code point at s[i] (advancing i); a malformed byte is U+FFFD on its own.
char32_t decodeUtf8(const std::string& s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    const int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) {
        ++i;
        return b0;
    }
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t'; }
bool isBreak(char32_t c) { return c == '\n' || c == '\r'; }

enum class Align { Left, Right, Center, Justify };

/// A run's format with every field decided.
struct Resolved {
    const Font* font = nullptr;
    int size = 12;
    bool bold = false, italic = false, underline = false;
    std::uint32_t color = 0;
    int letterSpacing = 0;
    Align align = Align::Left;
    int leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    Font::Metrics metrics;
};

Resolved resolve(const TextFormat& f) {
    Resolved r;
    if (f.font) {
        // The registry keeps every font for the life of the process.
        if (FontPtr font = Font::byName(*f.font)) r.font = font.get();
    }
    r.size = f.size.value_or(12);
    r.bold = f.bold.value_or(false);
    r.italic = f.italic.value_or(false);
    r.underline = f.underline.value_or(false);
    r.color = static_cast<std::uint32_t>(f.color.value_or(0)) & 0xFFFFFFu;
    r.letterSpacing = f.letterSpacing.value_or(0);
    const std::string align = f.align.value_or("left");
    r.align = align == TextFormatAlign::RIGHT    ? Align::Right
              : align == TextFormatAlign::CENTER ? Align::Center
              : align == TextFormatAlign::JUSTIFY ? Align::Justify
                                                  : Align::Left;
    r.leftMargin = f.leftMargin.value_or(0);
    r.rightMargin = f.rightMargin.value_or(0);
    r.indent = f.indent.value_or(0);
    r.leading = f.leading.value_or(0);
    if (r.font) r.metrics = r.font->metrics(r.size, r.bold, r.italic);
    return r;
}

struct Char {
    char32_t cp;
    int run;
    int advance;
};

struct Placed {
    const Font* font;
    char32_t cp;
    int size;
    bool bold, italic, underline;
    std::uint32_t color;
    int x, baseline, advance;
    int underlinePos, underlineThickness;
};

struct LineSpan {
    std::size_t begin, end;  // chars
    int width;
    bool wrapped;
    bool first;
};

}  // namespace

struct TextField::Layout {
    std::vector<Placed> glyphs;
    int textWidth = 0, textHeight = 0, lines = 0;
};

VANTREL_DEFINE_CLASS(TextField, DisplayObject)

TextField::TextField() = default;
TextField::~TextField() = default;

void TextField::changed() { _layout.reset(); }

const std::string& TextField::set_text(const std::string& value) {
    _text = value;
    _runs.clear();
    if (!_text.empty()) _runs.push_back(Run{0, _text.size(), _defaultFormat});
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

double TextField::get_textWidth() const { return layout().textWidth; }
double TextField::get_textHeight() const { return layout().textHeight; }
int TextField::get_numLines() const { return layout().lines; }

Rectangle TextField::localBounds() const { return Rectangle(0, 0, _boxWidth, _boxHeight); }

bool TextField::hitContent(double x, double y) const { return x >= 0 && y >= 0 && x < _boxWidth && y < _boxHeight; }

const TextField::Layout& TextField::layout() const {
    if (_layout) return *_layout;
    _layout = std::make_unique<Layout>();
    Layout& out = *_layout;
    if (_text.empty()) return out;

    std::vector<Resolved> formats;
    formats.reserve(_runs.size());
    for (const Run& r : _runs) formats.push_back(resolve(r.format));
    const Resolved fallback = resolve(_defaultFormat);

    // Characters with their runs and advances.
    std::vector<Char> chars;
    chars.reserve(_text.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < _text.size();) {
        while (run + 1 < _runs.size() && i >= _runs[run].end) ++run;
        char32_t cp = decodeUtf8(_text, i);
        const Resolved& f = formats.empty() ? fallback : formats[run];
        int advance = 0;
        if (f.font && !isBreak(cp) && (cp >= 0x20 || cp == '\t') && cp != 0x7F) {
            advance = f.font->glyph(cp == '\t' ? U' ' : cp, f.size, f.bold, f.italic).advance + f.letterSpacing;
        }
        chars.push_back(Char{cp, formats.empty() ? -1 : static_cast<int>(run), advance});
    }
    auto formatOf = [&](std::size_t ci) -> const Resolved& {
        if (chars.empty()) return fallback;
        int r = chars[std::min(ci, chars.size() - 1)].run;
        return r < 0 ? fallback : formats[static_cast<std::size_t>(r)];
    };

    const double innerWidth = _boxWidth - 2 * kGutter;
    double top = kGutter;
    bool anyLine = false;
    int lastLeading = 0;
    auto sum = [&](std::size_t b, std::size_t e) {
        long long w = 0;
        for (std::size_t k = b; k < e; ++k) w += chars[k].advance;
        return static_cast<int>(std::clamp<long long>(w, INT_MIN, INT_MAX));
    };

    auto place = [&](const LineSpan& l, std::size_t paraStart) {
        const Resolved& para = formatOf(paraStart);
        int ascent = 0, descent = 0;
        if (l.begin == l.end) {
            ascent = formatOf(l.begin).metrics.ascent;
            descent = formatOf(l.begin).metrics.descent;
        }
        for (std::size_t k = l.begin; k < l.end; ++k) {
            const Resolved& f = formatOf(k);
            if (!f.font) continue;
            ascent = std::max(ascent, f.metrics.ascent);
            descent = std::max(descent, f.metrics.descent);
        }
        const int indent = l.first ? para.indent : 0;
        const double avail = innerWidth - para.leftMargin - para.rightMargin - indent;
        double offset = 0, perSpace = 0;
        std::size_t contentEnd = l.end;
        while (contentEnd > l.begin && isSpace(chars[contentEnd - 1].cp)) --contentEnd;
        const double slack = avail - l.width;
        if (para.align == Align::Right) {
            offset = std::max(0.0, slack);
        } else if (para.align == Align::Center) {
            offset = std::max(0.0, std::floor(slack / 2));
        } else if (para.align == Align::Justify && l.wrapped && slack > 0) {
            int spaces = 0;
            for (std::size_t k = l.begin; k < contentEnd; ++k) spaces += isSpace(chars[k].cp);
            if (spaces > 0) perSpace = slack / spaces;
        }
        if (anyLine) top += lastLeading;
        const int baseline = vantrel::toInt32(top) + ascent;
        double pen = kGutter + para.leftMargin + indent + offset;
        for (std::size_t k = l.begin; k < l.end; ++k) {
            const Resolved& f = formatOf(k);
            const Char& c = chars[k];
            if (f.font && c.advance != 0 && !isSpace(c.cp)) {
                out.glyphs.push_back(Placed{f.font, c.cp, f.size, f.bold, f.italic, f.underline, f.color,
                                            vantrel::toInt32(std::round(pen)), baseline, c.advance,
                                            f.metrics.underlinePosition, f.metrics.underlineThickness});
            } else if (f.font && f.underline && c.advance != 0 && k < contentEnd) {
                // Spaces inside an underlined run carry the line on, over any justified gap.
                const int x0 = vantrel::toInt32(std::round(pen));
                const int x1 = vantrel::toInt32(std::round(pen + c.advance + (isSpace(c.cp) ? perSpace : 0)));
                out.glyphs.push_back(Placed{f.font, U' ', f.size, f.bold, f.italic, true, f.color, x0, baseline,
                                            x1 - x0, f.metrics.underlinePosition, f.metrics.underlineThickness});
            }
            pen += c.advance + (isSpace(c.cp) && k < contentEnd ? perSpace : 0);
        }
        out.textWidth = std::max(out.textWidth, para.leftMargin + indent + l.width + para.rightMargin);
        top += ascent + descent;
        lastLeading = para.leading;
        anyLine = true;
        ++out.lines;
    };

    // Paragraphs, then lines.
    std::size_t ps = 0;
    while (true) {
        std::size_t pe = ps;
        while (pe < chars.size() && !isBreak(chars[pe].cp)) ++pe;
        const Resolved& para = formatOf(ps);
        auto availFor = [&](bool first) {
            return innerWidth - para.leftMargin - para.rightMargin - (first ? para.indent : 0);
        };
        std::size_t lineBegin = ps;
        bool first = true;
        int pen = 0, content = 0;
        for (std::size_t i = ps; i < pe;) {
            std::size_t w = i;
            while (w < pe && !isSpace(chars[w].cp)) ++w;
            std::size_t t = w;
            while (t < pe && isSpace(chars[t].cp)) ++t;
            const int wordW = sum(i, w), spaceW = sum(w, t);
            if (_wordWrap) {
                if (lineBegin < i && pen + wordW > availFor(first)) {
                    place(LineSpan{lineBegin, i, content, true, first}, ps);
                    lineBegin = i;
                    pen = content = 0;
                    first = false;
                }
                if (lineBegin == i && wordW > availFor(first)) {
                    // A word wider than the line: break it between characters.
                    std::size_t k = i;
                    while (true) {
                        int x = 0;
                        std::size_t j = k;
                        while (j < w && (j == k || x + chars[j].advance <= availFor(first))) x += chars[j++].advance;
                        if (j >= w) break;
                        place(LineSpan{k, j, x, true, first}, ps);
                        first = false;
                        k = j;
                    }
                    lineBegin = k;
                    pen = sum(k, w);
                    content = pen;
                    pen += spaceW;
                    i = t;
                    continue;
                }
            }
            content = pen + wordW;
            pen = content + spaceW;
            i = t;
        }
        place(LineSpan{lineBegin, pe, pen, false, first}, ps);
        if (pe >= chars.size()) break;
        // "\r\n" is one break.
        ps = pe + 1;
        if (chars[pe].cp == '\r' && ps < chars.size() && chars[ps].cp == '\n') ++ps;
    }
    out.textHeight = std::max(0, vantrel::toInt32(top) - kGutter);
    out.textWidth = std::max(0, out.textWidth);
    return out;
}

void TextField::renderContent(RenderContext& ctx) const {
    const Layout& l = layout();
    if (l.glyphs.empty() || !(_boxWidth > 0) || !(_boxHeight > 0)) return;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, _boxWidth, _boxHeight);
    cairo_clip(cr);
    std::uint32_t color = l.glyphs.front().color;
    ctx.setSourceColor(color, 1);
    for (const Placed& p : l.glyphs) {
        if (p.color != color) {
            color = p.color;
            ctx.setSourceColor(color, 1);
        }
        if (p.underline) {
            cairo_rectangle(cr, p.x, p.baseline + p.underlinePos, p.advance, p.underlineThickness);
            cairo_fill(cr);
        }
        if (p.cp == U' ') continue;
        // Each glyph's coverage masks the colour straight from the cache: nothing the
        // size of the field is allocated.
        Font::Glyph g = p.font->glyph(p.cp, p.size, p.bold, p.italic);
        if (!g.coverage) continue;
        cairo_surface_t* mask =
            cairo_image_surface_create_for_data(g.coverage, CAIRO_FORMAT_A8, g.width, g.height, g.stride);
        cairo_mask_surface(cr, mask, p.x + g.left, p.baseline - g.top);
        cairo_surface_destroy(mask);
    }
    cairo_restore(cr);
}

}  // namespace platform
