#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/font.hpp"
#include "platform/display/text_format.hpp"

namespace platform {

/// Text layout as a pure function: measure the characters, break them into lines, place
/// the glyphs. Every printable character other than a space is placed at the pen, one
/// that does not advance it (a combining mark) too. It knows fonts only through
/// TextMeasure, so it runs without a display object or a loaded font.
///
/// The text is UTF-8 (malformed bytes are U+FFFD, see decodeUtf8). Lines break at "\n",
/// "\r\n" and "\r" and, with word wrap, at spaces so that each line fits the box width
/// less the gutter on each side; a word wider than its line breaks between characters.
/// Glyphs start at (kTextGutter, kTextGutter). Measures are whole pixels: a line is as
/// high as its largest ascent plus its largest descent, and `leading` goes between lines,
/// not after the last one.

constexpr int kTextGutter = 2;

/// The code point at s[i], advancing i past it. Malformed UTF-8 (overlong forms,
/// surrogates, code points past U+10FFFF, sequences cut short, stray bytes) is U+FFFD,
/// one for each maximal ill-formed subsequence, as Unicode recommends.
char32_t decodeUtf8(std::string_view s, std::size_t& i);
/// Appends the code point in UTF-8; one that is no character (a surrogate, past
/// U+10FFFF) is appended as U+FFFD.
void appendUtf8(std::string& s, char32_t codePoint);

enum class TextAlign { Left, Right, Center, Justify };

/// A run's format with every field decided. Character fields apply per character,
/// paragraph fields (align, margins, indent, leading) are read from the paragraph's first
/// character.
struct TextStyle {
    /// Without a font, characters measure 0 and draw nothing.
    bool hasFont = false;
    Font::Metrics metrics;
    bool underline = false;
    int letterSpacing = 0;
    TextAlign align = TextAlign::Left;
    int leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
};

/// The decided fields of a format (the defaults where unset); hasFont and metrics are the
/// caller's, who knows the fonts.
TextStyle textStyle(const TextFormat& format);

/// A stretch of text in one style: it runs from the previous run's end to `end` (bytes).
struct TextRun {
    std::size_t end;
    TextStyle style;
};

/// How wide characters are: the text field asks its fonts.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    /// The advance in whole pixels of a printable code point in run `run` (whose style has
    /// a font), letter spacing excluded.
    virtual int advance(std::size_t run, char32_t codePoint) const = 0;
};

struct TextBox {
    double width = 0;
    bool wordWrap = false;
};

/// A glyph in its place. A space is placed only to carry an underline on, over a gap
/// that justification may have widened; it has no glyph to draw.
struct PlacedGlyph {
    std::size_t run;
    char32_t codePoint;
    int x, baseline, advance;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    /// The widest line (margins and indent included, trailing spaces at a wrap excluded)
    /// and the lines' total height, both without the gutter; empty text is 0 × 0.
    int textWidth = 0, textHeight = 0;
    int lines = 0;
};

/// Lays `text` out in `box`. `runs` cover the text in order (the last one ends at its
/// size); empty text needs none.
TextLayout layoutText(std::string_view text, std::span<const TextRun> runs, const TextBox& box,
                      const TextMeasure& measure);
/// The same into `out`, whose storage is kept: laying out again allocates only to grow.
/// Main thread only (it keeps a scratch list between calls).
void layoutText(std::string_view text, std::span<const TextRun> runs, const TextBox& box, const TextMeasure& measure,
                TextLayout& out);

}  // namespace platform
