/*
 * Tests layoutText with a measure that makes every character 10 px wide and a style with ascent 8
 * and descent 2, so every position and height can be written as a literal. The helper lay puts the
 * text in one run inside a box whose width adds the gutter on both sides, and placed flattens the
 * laid-out glyphs into "char@x,baseline" strings for whole-vector comparison. The tests cover word
 * wrapping, line breaks, alignment and justification, leading, per-run metrics, zero-advance marks
 * with letter spacing, and UTF-8 decoding and encoding, including malformed input.
 */
#include "platform/display/text_layout.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using platform::layoutText;
using platform::PlacedGlyph;
using platform::TextAlign;
using platform::TextBox;
using platform::TextLayout;
using platform::TextRun;
using platform::TextStyle;

// kLine is one line of the default style, 8 + 2 = 10 px; the first line's baseline lies at the
// gutter plus 8, and each later line's baseline lies 10 px lower.
constexpr int kAdvance = 10, kAscent = 8, kDescent = 2, kLine = kAscent + kDescent;
// Left-aligned text starts at x == kG, so the literal x values below (2, 12, 32 ...) hold only for
// a gutter of 2.
constexpr int kG = platform::kTextGutter;

/// Every character 10 px wide, whatever its run.
struct FixedMeasure : platform::TextMeasure {
    // Ignores both the run index and the code point, so widths are just 10 times the number of
    // characters.
    int advance(std::size_t, char32_t) const override { return kAdvance; }
};

// hasFont must be set: a default TextStyle without it measures 0 and places no glyph, as
// RunsMeasureAndStandOnTheirOwn shows.
TextStyle style(TextAlign align = TextAlign::Left, int leading = 0) {
    TextStyle s;
    s.hasFont = true;
    s.metrics.ascent = kAscent;
    s.metrics.descent = kDescent;
    s.align = align;
    s.leading = leading;
    return s;
}

/// `text` in one run of `s`, in a box whose inner width (gutters left out) is `inner`.
TextLayout lay(const std::string& text, double inner, bool wrap, const TextStyle& s = style()) {
    // A run's first field is the offset where it ends, so text.size() makes this one run cover the
    // whole text.
    const std::vector<TextRun> runs{TextRun{text.size(), s}};
    // The box is inner + 2 * kG wide: inner 50 leaves exactly 50 px, five characters, between the
    // gutters.
    return layoutText(text, runs, TextBox{inner + 2 * kG, wrap}, FixedMeasure{});
}

/// The glyphs as "c@x,baseline" for compact comparison.
std::vector<std::string> placed(const TextLayout& l) {
    std::vector<std::string> out;
    // The code point is cast to char, so these strings read correctly only for ASCII glyphs.
    for (const PlacedGlyph& g : l.glyphs)
        out.push_back(std::string(1, static_cast<char>(g.codePoint)) + "@" + std::to_string(g.x) + "," +
                      std::to_string(g.baseline));
    return out;
}

TEST(TextLayout, WrapsAtSpacesAndBreaksWordsWiderThanTheLine) {
    const int top = kG + kAscent, second = top + kLine;
    // "aa bb" is exactly 50 px and fits, so the break falls at the following space; no glyph is
    // listed for a space, which is why b starts at 32, after the 10 px space at 22.
    TextLayout l = lay("aa bb cc", 50, true);
    EXPECT_EQ(l.lines, 2);
    EXPECT_EQ(placed(l), (std::vector<std::string>{"a@2,10", "a@12,10", "b@32,10", "b@42,10", "c@2,20", "c@12,20"}));
    EXPECT_EQ(l.glyphs[4].baseline, second);
    EXPECT_EQ(l.textWidth, 50) << "the trailing space at the wrap is left out";
    EXPECT_EQ(l.textHeight, 2 * kLine);

    EXPECT_EQ(lay("aa bb cc", 50, false).lines, 1) << "no wrapping without word wrap";
    EXPECT_EQ(lay("aa bb cc", 50, false).textWidth, 80);

    // At inner 25 two characters (20 px) fit and a third (30 px) does not, so the unbroken word is
    // cut into ab, cd, ef.
    TextLayout word = lay("abcdef", 25, true);
    EXPECT_EQ(word.lines, 3) << "two characters fit a line";
    EXPECT_EQ(placed(word)[2], "c@2,20");
}

TEST(TextLayout, LineBreaks) {
    struct Case {
        const char* text;
        int lines;
    };
    // \r\n counts as one break, not two; a trailing \n still opens an empty last line, and two
    // breaks in a row leave an empty line between them.
    for (const Case& c : {Case{"a\nb", 2}, Case{"a\r\nb", 2}, Case{"a\rb", 2}, Case{"a\n", 2}, Case{"a\n\nb", 3}}) {
        SCOPED_TRACE(c.text);
        TextLayout l = lay(c.text, 100, false);
        EXPECT_EQ(l.lines, c.lines);
        EXPECT_EQ(l.textHeight, c.lines * kLine) << "an empty line takes its style's height";
        // Every case starts with 'a' on the first line, so front() exists and sits on the first
        // baseline.
        EXPECT_EQ(l.glyphs.front().baseline, kG + kAscent);
    }
    // Empty text has no lines at all, unlike "a\n", whose empty last line still counts.
    EXPECT_EQ(lay("", 100, false).lines, 0);
    EXPECT_EQ(lay("", 100, false).textHeight, 0);
}

TEST(TextLayout, Alignment) {
    struct Case {
        TextAlign align;
        int x;
    };
    // "ab" is 20 px in a 100 px line: right alignment leaves 80 px before it and centring half of
    // that, 40; a single unwrapped line justifies like left.
    for (const Case& c : {Case{TextAlign::Left, kG}, Case{TextAlign::Right, kG + 80}, Case{TextAlign::Center, kG + 40},
                          Case{TextAlign::Justify, kG}}) {
        SCOPED_TRACE(static_cast<int>(c.align));
        EXPECT_EQ(lay("ab", 100, false, style(c.align)).glyphs.front().x, c.x);
    }
    // Justified: a wrapped line spreads its spaces to the full width, the last line does not.
    TextLayout j = lay("a b c", 40, true, style(TextAlign::Justify));
    // "a b c" (50 px) wraps after "a b" (30 px); justifying widens that line's one space by the
    // missing 10 px, putting b at 2 + 30 = 32, while c on the last line stays at the left.
    EXPECT_EQ(placed(j), (std::vector<std::string>{"a@2,10", "b@32,10", "c@2,20"}));
}

TEST(TextLayout, LeadingGoesBetweenLinesOnly) {
    TextLayout two = lay("a\nb", 100, false, style(TextAlign::Left, 5));
    // 2 + 10 + 5 + 8 = 25: the leading of 5 sits between the first line's descent and the second
    // line's ascent.
    EXPECT_EQ(two.glyphs[1].baseline, kG + kLine + 5 + kAscent);
    EXPECT_EQ(two.textHeight, 2 * kLine + 5);
    // With one line there is no gap between lines, so the leading adds nothing.
    EXPECT_EQ(lay("a", 100, false, style(TextAlign::Left, 5)).textHeight, kLine);
}

TEST(TextLayout, RunsMeasureAndStandOnTheirOwn) {
    // A taller run raises the whole line; a run without a font measures 0 and draws nothing.
    TextStyle tall = style();
    tall.metrics.ascent = 20;
    TextStyle none;
    const std::string text = "abcd";
    // Runs end at offsets 1 to 4, so each covers one character: a and d plain, b tall, c in a
    // style without a font.
    const std::vector<TextRun> runs{TextRun{1, style()}, TextRun{2, tall}, TextRun{3, none}, TextRun{4, style()}};
    TextLayout l = layoutText(text, runs, TextBox{100, false}, FixedMeasure{});
    // The tall run's ascent of 20 puts every glyph on baseline 2 + 20 = 22; c takes no room and
    // gets no glyph, so d follows b directly at 22.
    EXPECT_EQ(placed(l), (std::vector<std::string>{"a@2,22", "b@12,22", "d@22,22"}));
    // Each glyph keeps the index of the run it came from; b is in run 1.
    EXPECT_EQ(l.glyphs[1].run, 1u);
    EXPECT_EQ(l.textWidth, 30);
    // The line height comes from the tallest ascent (20) plus the descent (2).
    EXPECT_EQ(l.textHeight, 20 + kDescent);
}

/// Combining marks (U+0300–U+036F) take no room, as a font gives them.
struct MarkMeasure : platform::TextMeasure {
    int advance(std::size_t, char32_t c) const override { return c >= 0x300 && c <= 0x36F ? 0 : kAdvance; }
};

TEST(TextLayout, CharactersThatDoNotAdvanceStillDrawAtThePen) {
    struct Case {
        int letterSpacing;
        std::vector<int> xs;  // of e, the grave, m
    };
    // Letter spacing follows every character, the zero-width mark included: with spacing 3 the
    // mark sits at 10 + 3 and m at 10 + 3 + 0 + 3, and the width becomes 20 + 3 × 3 = 29.
    for (const Case& c : {Case{0, {kG, kG + 10, kG + 10}}, Case{3, {kG, kG + 13, kG + 16}}}) {
        SCOPED_TRACE(c.letterSpacing);
        TextStyle s = style();
        s.letterSpacing = c.letterSpacing;
        // The two bytes after e are the UTF-8 encoding of U+0300, the code point checked below.
        const std::string text = "e\xCC\x80m";
        const std::vector<TextRun> runs{TextRun{text.size(), s}};
        TextLayout l = layoutText(text, runs, TextBox{100, false}, MarkMeasure{});
        ASSERT_EQ(l.glyphs.size(), 3u);
        EXPECT_EQ(l.glyphs[1].codePoint, U'\u0300');
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(l.glyphs[i].x, c.xs[i]) << i;
        EXPECT_EQ(l.textWidth, 20 + 3 * c.letterSpacing);
    }
}

TEST(TextLayout, MalformedUtf8IsOneReplacementPerMaximalBadSequence) {
    // U+FFFD is the Unicode replacement character.
    constexpr char32_t R = 0xFFFD;
    struct Case {
        std::string bytes;
        std::u32string chars;
    };
    // A lead byte followed by too few continuation bytes yields one replacement for the whole
    // prefix, while bytes that cannot begin or continue a valid sequence each yield their own; the
    // last case holds only valid sequences, up to U+10FFFF.
    const Case cases[] = {
        {"a\xC0\x8A" "b", {U'a', R, R, U'b'}},            // overlong line feed
        {"\xE0\x80\x80", {R, R, R}},                       // overlong, three bytes
        {"\xED\xA0\x80", {R, R, R}},                       // a surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},                // past U+10FFFF
        {"\xF5\x80", {R, R}},                              // no such lead byte
        {"\xE2\x82" "x", {R, U'x'}},                       // cut short: one for the prefix
        {"\xF0\x9F\x98", {R}},                             // cut short at the end
        {"\x80\xBF", {R, R}},                              // lone continuations
        {"\xC3\xA8\xEF\xBF\xBF\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", {U'è', 0xFFFF, 0x1F600, 0x10FFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::u32string got;
        // decodeUtf8 reads one character at i and moves i past the bytes it consumed, so each case
        // checks how far each bad sequence reaches as well as the characters produced.
        for (std::size_t i = 0; i < c.bytes.size();) got += platform::decodeUtf8(c.bytes, i);
        EXPECT_EQ(got, c.chars);
    }
    // Written back, each character comes out as it went in; no character is U+FFFD.
    for (const char32_t c : {U'a', U'è', U'\u0800', U'\uFFFF', U'\U0001F600', U'\U0010FFFF'}) {
        std::string bytes;
        platform::appendUtf8(bytes, c);
        std::size_t i = 0;
        EXPECT_EQ(platform::decodeUtf8(bytes, i), c);
        // i ends at the size: decoding consumed exactly the bytes that appendUtf8 wrote.
        EXPECT_EQ(i, bytes.size());
    }
    std::string surrogate;
    platform::appendUtf8(surrogate, 0xD800);
    // A lone surrogate has no UTF-8 form, so appendUtf8 writes the three bytes of U+FFFD instead.
    EXPECT_EQ(surrogate, "\xEF\xBF\xBD");
    TextLayout l = lay("a\xC0\x8A" "b", 100, false);
    EXPECT_EQ(l.lines, 1) << "an overlong line feed breaks no line";
    // The overlong bytes decode to two replacements, not a line feed, so a, two U+FFFD and b make
    // four glyphs on one line.
    EXPECT_EQ(l.glyphs.size(), 4u);
}

}  // namespace
