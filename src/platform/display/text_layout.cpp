#include "platform/display/text_layout.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "core/int_conv.hpp"

namespace platform {

char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    // The lead byte decides how many bytes follow and the range of the first of them,
    // which rules out overlong forms, surrogates and code points past U+10FFFF.
    int extra = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) extra = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF) extra = 2, lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    else if (b0 >= 0xF0 && b0 <= 0xF4) extra = 3, lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    else return 0xFFFD;
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k, lo = 0x80, hi = 0xBF) {
        // A malformed sequence ends before the first byte that cannot continue it: its
        // maximal valid prefix is one U+FFFD.
        if (i >= s.size()) return 0xFFFD;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < lo || b > hi) return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

void appendUtf8(std::string& s, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        s += static_cast<char>(c);
        return;
    }
    const int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    s += static_cast<char>(((0xFF00u >> (extra + 1)) & 0xFF) | (c >> (6 * extra)));
    for (int k = extra - 1; k >= 0; --k) s += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
}

TextStyle textStyle(const TextFormat& f) {
    TextStyle s;
    s.underline = f.underline.value_or(false);
    s.letterSpacing = f.letterSpacing.value_or(0);
    const std::string align = f.align.value_or("left");
    s.align = align == TextFormatAlign::RIGHT     ? TextAlign::Right
              : align == TextFormatAlign::CENTER  ? TextAlign::Center
              : align == TextFormatAlign::JUSTIFY ? TextAlign::Justify
                                                  : TextAlign::Left;
    s.leftMargin = f.leftMargin.value_or(0);
    s.rightMargin = f.rightMargin.value_or(0);
    s.indent = f.indent.value_or(0);
    s.leading = f.leading.value_or(0);
    return s;
}

namespace {

bool isSpace(char32_t c) { return c == ' ' || c == '\t'; }
bool isBreak(char32_t c) { return c == '\n' || c == '\r'; }
/// A character that measures (and, unless a space, draws): not a control.
bool printable(char32_t c) { return !isBreak(c) && (c >= 0x20 || c == '\t') && c != 0x7F; }

struct Char {
    char32_t cp;
    std::size_t run;
    int advance;
};

/// The text's characters with their runs and advances.
class Chars {
public:
    Chars(std::string_view text, std::span<const TextRun> runs, const TextMeasure& measure, std::vector<Char>& list)
        : _runs(runs), _list(list) {
        _list.clear();
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size();) {
            while (run + 1 < runs.size() && i >= runs[run].end) ++run;
            const char32_t cp = decodeUtf8(text, i);
            const TextStyle& s = runs[run].style;
            int advance = 0;
            if (s.hasFont && printable(cp))
                advance = measure.advance(run, cp == '\t' ? U' ' : cp) + s.letterSpacing;
            _list.push_back(Char{cp, run, advance});
        }
    }

    std::size_t size() const { return _list.size(); }
    const Char& operator[](std::size_t i) const { return _list[i]; }
    /// The style at character i; past the end, the last character's.
    const TextStyle& style(std::size_t i) const { return _runs[_list[std::min(i, _list.size() - 1)].run].style; }
    /// The advances of [b, e), clamped to int.
    int width(std::size_t b, std::size_t e) const {
        long long w = 0;
        for (std::size_t k = b; k < e; ++k) w += _list[k].advance;
        return static_cast<int>(std::clamp<long long>(w, INT_MIN, INT_MAX));
    }

private:
    std::span<const TextRun> _runs;
    std::vector<Char>& _list;
};

/// One line: characters [begin, end), `width` their advances less trailing spaces at a
/// wrap; `wrapped` when the paragraph goes on below, `first` for its first line.
struct LineSpan {
    std::size_t begin, end;
    int width;
    bool wrapped;
    bool first;
};

/// Places lines one below the other into the layout.
class LinePlacer {
public:
    LinePlacer(const Chars& chars, double innerWidth, TextLayout& out)
        : _chars(chars), _innerWidth(innerWidth), _out(out) {}

    void place(const LineSpan& l, std::size_t paraStart) {
        const TextStyle& para = _chars.style(paraStart);
        const int indent = l.first ? para.indent : 0;
        std::size_t contentEnd = l.end;
        while (contentEnd > l.begin && isSpace(_chars[contentEnd - 1].cp)) --contentEnd;
        double offset = 0, perSpace = 0;
        alignment(l, para, indent, contentEnd, offset, perSpace);

        int ascent = 0, descent = 0;
        extent(l, ascent, descent);
        if (_anyLine) _top += _lastLeading;
        const int baseline = vantrel::toInt32(_top) + ascent;
        double pen = kTextGutter + para.leftMargin + indent + offset;
        for (std::size_t k = l.begin; k < l.end; ++k) {
            const TextStyle& s = _chars.style(k);
            const Char& c = _chars[k];
            // Every character draws at the pen, a mark that does not advance it too (over
            // the character before, as an unshaped renderer does).
            if (s.hasFont && printable(c.cp) && !isSpace(c.cp)) {
                _out.glyphs.push_back(PlacedGlyph{c.run, c.cp, vantrel::toInt32(std::round(pen)), baseline, c.advance});
            } else if (s.hasFont && s.underline && c.advance != 0 && k < contentEnd) {
                // Spaces inside an underlined run carry the line on, over any justified gap.
                const int x0 = vantrel::toInt32(std::round(pen));
                const int x1 = vantrel::toInt32(std::round(pen + c.advance + (isSpace(c.cp) ? perSpace : 0)));
                _out.glyphs.push_back(PlacedGlyph{c.run, U' ', x0, baseline, x1 - x0});
            }
            pen += c.advance + (isSpace(c.cp) && k < contentEnd ? perSpace : 0);
        }
        _out.textWidth = std::max(_out.textWidth, para.leftMargin + indent + l.width + para.rightMargin);
        _top += ascent + descent;
        _lastLeading = para.leading;
        _anyLine = true;
        ++_out.lines;
    }

    void finish() {
        _out.textHeight = std::max(0, vantrel::toInt32(_top) - kTextGutter);
        _out.textWidth = std::max(0, _out.textWidth);
    }

private:
    /// The line's largest ascent and descent; an empty line takes its style's.
    void extent(const LineSpan& l, int& ascent, int& descent) const {
        if (l.begin == l.end) {
            ascent = _chars.style(l.begin).metrics.ascent;
            descent = _chars.style(l.begin).metrics.descent;
        }
        for (std::size_t k = l.begin; k < l.end; ++k) {
            const TextStyle& s = _chars.style(k);
            if (!s.hasFont) continue;
            ascent = std::max(ascent, s.metrics.ascent);
            descent = std::max(descent, s.metrics.descent);
        }
    }

    /// The line's shift and, when justified, the extra width of each space.
    void alignment(const LineSpan& l, const TextStyle& para, int indent, std::size_t contentEnd, double& offset,
                   double& perSpace) const {
        const double slack = _innerWidth - para.leftMargin - para.rightMargin - indent - l.width;
        if (para.align == TextAlign::Right) {
            offset = std::max(0.0, slack);
        } else if (para.align == TextAlign::Center) {
            offset = std::max(0.0, std::floor(slack / 2));
        } else if (para.align == TextAlign::Justify && l.wrapped && slack > 0) {
            int spaces = 0;
            for (std::size_t k = l.begin; k < contentEnd; ++k) spaces += isSpace(_chars[k].cp);
            if (spaces > 0) perSpace = slack / spaces;
        }
    }

    const Chars& _chars;
    double _innerWidth;
    TextLayout& _out;
    double _top = kTextGutter;
    bool _anyLine = false;
    int _lastLeading = 0;
};

/// Breaks the paragraph [begin, end) into lines and places them.
class ParagraphBreaker {
public:
    ParagraphBreaker(const Chars& chars, double innerWidth, bool wordWrap, LinePlacer& placer)
        : _chars(chars), _innerWidth(innerWidth), _wordWrap(wordWrap), _placer(placer) {}

    void run(std::size_t begin, std::size_t end) {
        _para = begin;
        _lineBegin = begin;
        _first = true;
        _pen = _content = 0;
        for (std::size_t i = begin; i < end;) {
            std::size_t w = i;
            while (w < end && !isSpace(_chars[w].cp)) ++w;
            std::size_t t = w;
            while (t < end && isSpace(_chars[t].cp)) ++t;
            word(i, w, t);
            i = t;
        }
        _placer.place(LineSpan{_lineBegin, end, _pen, false, _first}, _para);
    }

private:
    /// Adds the word [i, w) and its trailing spaces [w, t) to the line, breaking first
    /// when it does not fit.
    void word(std::size_t i, std::size_t w, std::size_t t) {
        const int wordW = _chars.width(i, w), spaceW = _chars.width(w, t);
        if (_wordWrap) {
            if (_lineBegin < i && _pen + wordW > avail()) emit(i, _content);
            if (_lineBegin == i && wordW > avail()) {
                splitWord(i, w);
                _content = _pen = _chars.width(_lineBegin, w);
                _pen += spaceW;
                return;
            }
        }
        _content = _pen + wordW;
        _pen = _content + spaceW;
    }

    /// A word wider than the line: whole lines of it between characters, the rest begins
    /// the next line.
    void splitWord(std::size_t i, std::size_t w) {
        std::size_t k = i;
        while (true) {
            int x = 0;
            std::size_t j = k;
            while (j < w && (j == k || x + _chars[j].advance <= avail())) x += _chars[j++].advance;
            if (j >= w) break;
            _placer.place(LineSpan{k, j, x, true, _first}, _para);
            _first = false;
            k = j;
        }
        _lineBegin = k;
    }

    /// Ends the line before character `next`.
    void emit(std::size_t next, int width) {
        _placer.place(LineSpan{_lineBegin, next, width, true, _first}, _para);
        _lineBegin = next;
        _pen = _content = 0;
        _first = false;
    }

    double avail() const {
        const TextStyle& para = _chars.style(_para);
        return _innerWidth - para.leftMargin - para.rightMargin - (_first ? para.indent : 0);
    }

    const Chars& _chars;
    double _innerWidth;
    bool _wordWrap;
    LinePlacer& _placer;
    std::size_t _para = 0, _lineBegin = 0;
    bool _first = true;
    int _pen = 0, _content = 0;
};

}  // namespace

TextLayout layoutText(std::string_view text, std::span<const TextRun> runs, const TextBox& box,
                      const TextMeasure& measure) {
    TextLayout out;
    layoutText(text, runs, box, measure, out);
    return out;
}

void layoutText(std::string_view text, std::span<const TextRun> runs, const TextBox& box, const TextMeasure& measure,
                TextLayout& out) {
    out.glyphs.clear();
    out.textWidth = out.textHeight = out.lines = 0;
    if (text.empty() || runs.empty()) return;
    // Kept, so that a field laid out again allocates nothing; a very long text's is let go.
    static std::vector<Char> scratch;
    constexpr std::size_t kKept = std::size_t{1} << 16;
    const Chars chars(text, runs, measure, scratch);
    const double innerWidth = box.width - 2 * kTextGutter;
    LinePlacer placer(chars, innerWidth, out);
    ParagraphBreaker breaker(chars, innerWidth, box.wordWrap, placer);
    std::size_t ps = 0;
    while (true) {
        std::size_t pe = ps;
        while (pe < chars.size() && !isBreak(chars[pe].cp)) ++pe;
        breaker.run(ps, pe);
        if (pe >= chars.size()) break;
        // "\r\n" is one break.
        ps = pe + 1;
        if (chars[pe].cp == '\r' && ps < chars.size() && chars[ps].cp == '\n') ++ps;
    }
    placer.finish();
    if (scratch.capacity() > kKept) std::vector<Char>().swap(scratch);
}

}  // namespace platform
