/*
 * Checks font loading, TextFormat reflection and merging, and TextField layout and drawing, using
 * the fonts under VANTREL_BIN_DIR. Font tests go through Assets, which hands back the same Font
 * for a repeated identifier and registers its family name for Font::byName. The field helper
 * builds a white field in the story font whose default format is set before its text, so the text
 * takes that format. Layout tests read the field's measurements. Drawing tests rasterise into a
 * transparent bitmap and then inspect the inked area, compare draws pixel by pixel, or compare
 * against the reference text path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "core/reflect.hpp"
#include "platform/assets.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/font.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/text_field.hpp"
#include "platform/display/text_format.hpp"
#include "support/ink.hpp"
#include "support/pixel_probe.hpp"

namespace {

using platform::Assets;
using platform::BitmapData;
using platform::Font;
using platform::TextField;
using platform::TextFormat;

// The story font is loaded by this relative identifier. A TextFormat names it by its registered
// family name, not by this path.
constexpr const char* kStoryFont = "font/PetitaMedium.ttf";
constexpr const char* kDefaultFont = "font/04B_03__.ttf";

// Sets the asset root before each lookup, so the helper works whichever test runs first. A font
// that fails to load gives an empty name.
std::string storyFontName() {
    Assets::setRoot(VANTREL_BIN_DIR);
    auto f = Assets::getFont(kStoryFont);
    return f ? f->fontName : "";
}

/// A field in the story font at `size` (white), box w × h.
std::shared_ptr<TextField> field(const std::string& text, int size = 20, double w = 400, double h = 200,
                                 const char* align = "left") {
    auto f = std::make_shared<TextField>();
    TextFormat fmt(storyFontName(), size, 0xFFFFFF);
    fmt.align = align;
    // Order matters: the default format is applied to text when the text is set. Setting it after
    // set_text would leave the text in the old format, as DefaultFormatIsACopyAndNewTextTakesIt
    // shows.
    f->set_defaultTextFormat(fmt);
    f->set_width(w);
    f->set_height(h);
    f->set_text(text);
    return f;
}

std::shared_ptr<BitmapData> drawn(const TextField& f, int w, int h) {
    // Starting from zero pixels means ink::bounds sees only what the field drew.
    auto b = std::make_shared<BitmapData>(w, h, true, 0);
    b->draw(f);
    return b;
}

// ---- fonts ------------------------------------------------------------------------

TEST(Font, AssetsLoadByIdentifierAndRegisterTheFamilyName) {
    Assets::setRoot(VANTREL_BIN_DIR);
    auto story = Assets::getFont(kStoryFont);
    auto engine = Assets::getFont(kDefaultFont);
    ASSERT_TRUE(story && engine);
    EXPECT_EQ(story->fontName, "DejaVu Sans");
    EXPECT_EQ(engine->fontName, "DejaVu Sans Mono");
    EXPECT_EQ(Assets::getFont(kStoryFont), story) << "a file loads once";
    // byName finds a loaded font by the family name read from the file, and an unknown family
    // gives null.
    EXPECT_EQ(Font::byName("DejaVu Sans"), story);
    EXPECT_EQ(Font::byName("No Such Family"), nullptr);
}

TEST(Font, MissingOrUnreadableFontsGiveNullAndOneDiagnostic) {
    Assets::setRoot(VANTREL_BIN_DIR);
    // A missing file and a PNG that is not a font must each give null and write exactly one stderr
    // line naming the identifier.
    for (const char* id : {"font/none.ttf", "graphics/bg.png"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Assets::getFont(id), nullptr) << id;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(id), std::string::npos) << err;
    }
    std::string why;
    // fromFile takes a full path, not an asset identifier, and reports why it failed through its
    // out-parameter.
    EXPECT_EQ(Font::fromFile(std::string(VANTREL_BIN_DIR) + "/graphics/bg.png", &why), nullptr);
    EXPECT_FALSE(why.empty());
}

// ---- formats ----------------------------------------------------------------------

TEST(TextFormat, FieldsByNameWithNullUnsetting) {
    TextFormat f;
    using vantrel::Value;
    EXPECT_TRUE(vantrel::reflect::set(f, "size", Value(24)));
    // A double is accepted for the integer colour and truncated, so 255.9 becomes 255.
    EXPECT_TRUE(vantrel::reflect::set(f, "color", Value(255.9)));
    EXPECT_TRUE(vantrel::reflect::set(f, "align", Value(std::string("right"))));
    EXPECT_TRUE(vantrel::reflect::set(f, "bold", Value(true)));
    EXPECT_EQ(f.size, 24);
    EXPECT_EQ(f.color, 255);
    EXPECT_EQ(f.align, "right");
    EXPECT_EQ(f.bold, true);
    // An unset field reads back as an empty Value (monostate). Setting an empty Value unsets size
    // again.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*vantrel::reflect::get(f, "leading")));
    EXPECT_TRUE(vantrel::reflect::set(f, "size", Value()));
    EXPECT_FALSE(f.size.has_value());
    // set reports false for a name TextFormat does not have, such as resizable.
    EXPECT_FALSE(vantrel::reflect::set(f, "resizable", Value(true)));
    for (const char* name : {"font", "size", "color", "bold", "italic", "underline", "align", "leftMargin",
                             "rightMargin", "indent", "leading", "letterSpacing"})
        EXPECT_TRUE(TextFormat::hasField(name)) << name;
    EXPECT_FALSE(TextFormat::hasField("wordWrap"));
}

TEST(TextFormat, MergeTakesOnlySetFields) {
    TextFormat base("A", 10, 0x111111);
    TextFormat over;
    over.size = 30;
    // Only fields set in over are copied, so size 30 replaces 10 while the font and colour stay.
    base.merge(over);
    EXPECT_EQ(base, TextFormat("A", 30, 0x111111));
}

// ---- measuring and layout ---------------------------------------------------------

TEST(TextField, DefaultsAndEmptyText) {
    TextField f;
    // A new field's box is 100×100 before any width or height is set, and it measures zero with no
    // text. An empty string set through the helper also gives zero lines.
    EXPECT_EQ(f.boxWidth(), 100);
    EXPECT_EQ(f.boxHeight(), 100);
    EXPECT_FALSE(f.get_wordWrap());
    EXPECT_TRUE(f.selectable);
    EXPECT_EQ(f.get_textWidth(), 0);
    EXPECT_EQ(f.get_textHeight(), 0);
    auto e = field("");
    EXPECT_EQ(e->get_textWidth(), 0);
    EXPECT_EQ(e->get_textHeight(), 0);
    EXPECT_EQ(e->get_numLines(), 0);
}

TEST(TextField, DefaultFormatIsACopyAndNewTextTakesIt) {
    auto f = field("abc");
    // Changing the copy has no effect on the field until it is set back.
    TextFormat fmt = f->get_defaultTextFormat();
    fmt.size = 40;
    EXPECT_EQ(f->get_defaultTextFormat().size, 20) << "the getter hands out a copy";
    f->set_defaultTextFormat(fmt);
    EXPECT_EQ(f->getTextFormat().size, 20) << "the current text keeps its format";
    f->set_text("abc");
    EXPECT_EQ(f->getTextFormat().size, 40);
}

TEST(TextField, LinesBreakAtNewlinesAndLeadingGoesBetweenThem) {
    auto one = field("Ab");
    auto two = field("Ab\nAbcd");
    auto crlf = field("Ab\r\nAbcd");
    // "Ab\n" counts two lines, the second one empty. "\r\n" counts as one break, so crlf has the
    // same height as "\n".
    auto trailing = field("Ab\n");
    EXPECT_GT(one->get_textHeight(), 0);
    EXPECT_EQ(two->get_numLines(), 2);
    // Two lines in one format are exactly twice one line's height, so no gap is added without
    // leading.
    EXPECT_EQ(two->get_textHeight(), 2 * one->get_textHeight());
    EXPECT_EQ(crlf->get_textHeight(), two->get_textHeight());
    EXPECT_EQ(two->get_textWidth(), field("Abcd")->get_textWidth()) << "the widest line";
    EXPECT_EQ(trailing->get_numLines(), 2);
    TextFormat leading;
    leading.leading = 5;
    // Leading 5 adds 5 once, between the two lines, not after the last.
    two->setTextFormat(leading);
    EXPECT_EQ(two->get_textHeight(), 2 * one->get_textHeight() + 5);
}

TEST(TextField, WordWrapFitsTheBoxLessTheGutterAndFollowsWidthChanges) {
    const std::string text = "one two three four five six seven eight nine ten";
    // A 1000-wide box keeps the whole text on one line, so single is its unwrapped width.
    auto f = field(text, 20, 1000);
    const double single = f->get_textWidth();
    EXPECT_EQ(f->get_numLines(), 1);
    f->set_wordWrap(true);
    EXPECT_EQ(f->get_numLines(), 1) << "it fits";
    f->set_width(single / 2);
    EXPECT_GT(f->get_numLines(), 1);
    // Wrapped lines fit within the box less a 2-pixel gutter on each side, hence single/2 − 4.
    EXPECT_LE(f->get_textWidth(), single / 2 - 4);
    const int lines = f->get_numLines();
    f->set_width(single / 4);
    EXPECT_GT(f->get_numLines(), lines) << "a narrower box wraps again";
    f->set_width(1);
    // In a 1-pixel box every word breaks between its characters and spaces make no lines of their
    // own. The count therefore equals the text's 39 non-space characters.
    EXPECT_EQ(f->get_numLines(), static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; })))
        << "one character per line when nothing fits";
}

TEST(TextField, MixedSizesAndRangesAreClamped) {
    auto plain = field("abcdef");
    auto mixed = field("abcdef");
    TextFormat big;
    big.size = 40;
    // Ranges are byte offsets, begin inclusive and end exclusive, so 3..6 makes "def" size 40 and
    // 0..3 stays 20.
    mixed->setTextFormat(big, 3, 6);
    EXPECT_GT(mixed->get_textHeight(), plain->get_textHeight());
    EXPECT_GT(mixed->get_textWidth(), plain->get_textWidth());
    EXPECT_EQ(mixed->getTextFormat(0, 3).size, 20);
    EXPECT_EQ(mixed->getTextFormat(3, 6).size, 40);
    EXPECT_FALSE(mixed->getTextFormat().size.has_value()) << "not shared by the whole text";
    // Ranges past either end are clamped; empty or inverted ones change nothing.
    auto clamped = field("abcdef");
    // −7..1000 clamps to the whole text 0..6, so the whole-text query then finds one shared size.
    clamped->setTextFormat(big, -7, 1000);
    EXPECT_EQ(clamped->getTextFormat().size, 40);
    auto inverted = field("abcdef");
    inverted->setTextFormat(big, 5, 2);
    inverted->setTextFormat(big, 100, 200);
    EXPECT_EQ(inverted->getTextFormat().size, 20);
    // A begin alone formats the one character there, all of its bytes.
    auto note = field("a\u266Ab");
    note->setTextFormat(big, 1);
    // The note takes three bytes in UTF-8, 1..3, so a begin of 1 alone formats bytes 1..4, and 'b'
    // at byte 4 keeps size 20.
    EXPECT_EQ(note->getTextFormat(1, 4).size, 40);
    EXPECT_EQ(note->getTextFormat(4, 5).size, 20);
}

TEST(TextField, UnknownFontsDrawNothingAndMeasureZero) {
    auto f = std::make_shared<TextField>();
    f->set_defaultTextFormat(TextFormat(std::string("No Such Family"), 20, 0xFFFFFF));
    // A family that is not registered measures 0 and draws no ink, and so does a field whose
    // format names no font at all.
    f->set_text("abc");
    EXPECT_EQ(f->get_textWidth(), 0);
    EXPECT_TRUE(ink::bounds(*drawn(*f, 100, 100)).empty());
    auto unset = std::make_shared<TextField>();
    unset->set_text("abc");
    EXPECT_EQ(unset->get_textWidth(), 0);
}

// ---- drawing ----------------------------------------------------------------------

TEST(TextField, InkStartsAtTheGutterAndSpansTheMeasuredWidth) {
    auto f = field("Hamburgefonstiv", 24);
    auto b = drawn(*f, 400, 100);
    ink::Box box = ink::bounds(*b);
    ASSERT_FALSE(box.empty());
    // The first ink starts 2 to 5 pixels from the left: the 2-pixel gutter plus whatever space the
    // first glyph leaves. The ink's width matches textWidth within 3, and its bottom stays within
    // the gutter plus textHeight.
    EXPECT_GE(box.x0, 2);
    EXPECT_LE(box.x0, 5);
    EXPECT_GE(box.y0, 2);
    EXPECT_NEAR(box.width(), f->get_textWidth(), 3);
    EXPECT_LE(box.y1, 2 + f->get_textHeight());
    pixel_probe::keepOnFailure(*b, "textfield_gutter");
}

TEST(TextField, AlignmentMovesTheInkWithinTheBox) {
    const int w = 300;
    // Each alignment is drawn in a 300-wide box. Left ink starts within 5 pixels of 0. Right ink
    // ends within 5 of 300 but inside the box. Centred ink's midpoint is within 3 of 150. The same
    // word's ink width is equal whatever the alignment.
    auto left = ink::bounds(*drawn(*field("Center", 20, w, 100, "left"), w, 100));
    auto right = ink::bounds(*drawn(*field("Center", 20, w, 100, "right"), w, 100));
    auto center = ink::bounds(*drawn(*field("Center", 20, w, 100, "center"), w, 100));
    EXPECT_LE(left.x0, 5);
    EXPECT_GE(right.x1, w - 5);
    EXPECT_LE(right.x1, w - 1);
    EXPECT_NEAR((center.x0 + center.x1) / 2.0, w / 2.0, 3);
    EXPECT_EQ(left.width(), right.width());
    // Justify spreads a wrapped line to the box; the paragraph's last line stays left.
    auto just = field("aaa bbb ccc ddd eee fff ggg", 20, 200, 200, "justify");
    just->set_wordWrap(true);
    auto spread = field("aaa bbb ccc ddd eee fff ggg", 20, 200, 200, "left");
    spread->set_wordWrap(true);
    ASSERT_GT(just->get_numLines(), 1);
    auto jb = drawn(*just, 200, 200), lb = drawn(*spread, 200, 200);
    // Line height is the total height split evenly over the lines, which holds since one size is
    // used throughout. The band copied from y = 2, below the top gutter, holds just the first line
    // of each field.
    const int lineH = just->get_textHeight() / just->get_numLines();
    BitmapData firstJ(200, lineH, true, 0), firstL(200, lineH, true, 0);
    firstJ.copyPixels(*jb, platform::Rectangle(0, 2, 200, lineH), platform::Point());
    firstL.copyPixels(*lb, platform::Rectangle(0, 2, 200, lineH), platform::Point());
    // The justified first line ends past the left-aligned one and within 6 pixels of the box's
    // right edge.
    EXPECT_GT(ink::bounds(firstJ).x1, ink::bounds(firstL).x1);
    EXPECT_GE(ink::bounds(firstJ).x1, 200 - 6);
}

TEST(TextField, DrawingIsClippedToTheBox) {
    // Size-30 text in a 60×20 box is drawn into a 200×100 bitmap, so any ink past the box would
    // have room to show.
    auto f = field("Wide text that overflows", 30, 60, 20);
    auto b = drawn(*f, 200, 100);
    ink::Box box = ink::bounds(*b);
    ASSERT_FALSE(box.empty());
    EXPECT_LE(box.x1, 60);
    EXPECT_LE(box.y1, 20);
}

TEST(TextField, ALongLineDrawsWhatTheSameLineCutToTheBoxDraws) {
    // Glyphs beyond the box are passed over rather than drawn and clipped: no pixel changes.
    std::string words;
    // Words of 1 to 7 repeated letters cycle through the alphabet until the text passes 100000
    // bytes, far more than the box can show.
    for (int i = 0; words.size() < 100000; ++i) words += std::string(1 + i % 7, static_cast<char>('a' + i % 26)) + ' ';
    const std::string shown = words.substr(0, words.find(' ', 120));  // well past the box's 300 px
    struct Case {
        const char* name;
        bool wrap;
        std::string full, cut;
    };
    // In each case full and cut must draw identically. The wrapped cut keeps the text up to the
    // first space past byte 600, and the test expects every line after that to fall outside the
    // 70-high box.
    const Case cases[] = {
        {"one line", false, words, shown},
        {"two lines in two colours", false, words + "\n" + words, shown + "\n" + shown},
        {"wrapped", true, words, words.substr(0, words.find(' ', 600))},
    };
    auto draw = [](const std::string& text, bool wrap) {
        auto f = field(text, 20, 300, 70);
        f->set_wordWrap(wrap);
        TextFormat underlined;
        underlined.underline = true;
        underlined.color = 0xFF8040;
        // Bytes 10..60 are underlined orange, so the cut passes through a formatted range. A
        // second line, when present, is blue to the end, so a range after the newline is exercised
        // too.
        f->setTextFormat(underlined, 10, 60);
        if (const std::size_t second = text.find('\n'); second != std::string::npos) {
            TextFormat blue;
            blue.color = 0x4080FF;
            f->setTextFormat(blue, static_cast<int>(second) + 1, static_cast<int>(text.size()));
        }
        // Each field is drawn twice, and both draws are compared with the cut text's first draw,
        // so a repeated draw of the same field must match its first.
        return std::make_pair(drawn(*f, 320, 90), drawn(*f, 320, 90));
    };
    for (const Case& c : cases) {
        const auto [full, fullAgain] = draw(c.full, c.wrap);
        const auto [cut, cutAgain] = draw(c.cut, c.wrap);
        ASSERT_FALSE(ink::bounds(*cut).empty()) << c.name;
        int differing = 0;
        for (int i = 0; i < 320 * 90; ++i)
            differing += (full->pixels()[i] != cut->pixels()[i]) + (fullAgain->pixels()[i] != cut->pixels()[i]);
        EXPECT_EQ(differing, 0) << c.name;
        if (differing) pixel_probe::keepOnFailure(*full, "textfield_long_line");
    }
}

TEST(TextField, WholePixelTextMatchesCairoByteForByte) {
    // Fields at whole pixels composite each glyph straight; cairo draws every other case
    // and is the reference.
    struct Case {
        const char* name;
        double x, y, alpha;
        bool underline;
    };
    const Case cases[] = {
        {"plain", 0, 0, 1, false},          {"placed", 7, 5, 1, false},      {"translucent", 3, 4, 0.55, false},
        {"underlined", 2, 1, 1, true},      {"cut by the edges", -9, -6, 0.8, true},
    };
    for (const Case& c : cases) {
        auto render = [&](bool reference) {
            // true sends text through the reference path. It is reset to false before returning,
            // so the next draw, and other tests, use the whole-pixel path again.
            platform::setReferenceTextPath(reference);
            auto f = field("Mixed Wjg, text_ 0123 gqy", 22, 150, 26);
            TextFormat ranges;
            ranges.color = 0x3080FF;
            ranges.underline = c.underline;
            f->setTextFormat(ranges, 6, 14);
            f->x = c.x;
            f->y = c.y;
            f->alpha = c.alpha;
            platform::Sprite root;
            root.addChild(f);
            // A translucent, non-zero background means glyphs are composited over existing colour,
            // not only over transparency.
            auto b = std::make_shared<BitmapData>(140, 30, true, 0x40806040);
            b->draw(root);
            platform::setReferenceTextPath(false);
            return b;
        };
        // fast and ref differ only in the text path. inked counts pixels unlike the background's,
        // which guards against two equal but blank images.
        const auto fast = render(false), ref = render(true);
        int differing = 0;
        for (int i = 0; i < 140 * 30; ++i) differing += fast->pixels()[i] != ref->pixels()[i];
        EXPECT_EQ(differing, 0) << c.name;
        int inked = 0;
        for (int i = 0; i < 140 * 30; ++i) inked += ref->pixels()[i] != ref->pixels()[0];
        EXPECT_GT(inked, 100) << c.name;
    }
}

TEST(TextField, RangesKeepTheirColours) {
    auto f = field("MMMM", 30);
    TextFormat red, blue;
    red.color = 0xFF0000;
    blue.color = 0x0000FF;
    f->setTextFormat(red, 0, 2);
    f->setTextFormat(blue, 2, 4);
    auto b = drawn(*f, 300, 60);
    // split is the 2-pixel gutter plus half the measured width of four equal glyphs. A red pixel
    // right of it, or a blue one left of it, subtracts 1000, so a single misplaced pixel fails the
    // check.
    int reds = 0, blues = 0, split = 2 + f->get_textWidth() / 2;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) {
            std::uint32_t p = b->getPixel32(x, y);
            // Only pixels with alpha 200 or more are counted, so faint edge pixels are ignored.
            if ((p >> 24) < 200) continue;
            if ((p & 0xFFFFFF) == 0xFF0000) reds += x < split ? 1 : -1000;
            if ((p & 0xFFFFFF) == 0x0000FF) blues += x >= split ? 1 : -1000;
        }
    EXPECT_GT(reds, 20);
    EXPECT_GT(blues, 20);
    pixel_probe::keepOnFailure(*b, "textfield_colours");
}

TEST(TextField, TheMusicNoteRendersInTheStoryFont) {
    auto note = field("\u266A", 40);
    // U+10FFFD is a code point the test expects the font to lack. More than 20 differing pixels
    // show that the note drew a real glyph rather than the missing-glyph box.
    auto missing = field("\U0010FFFD", 40);
    EXPECT_GT(note->get_textWidth(), 0);
    auto nb = drawn(*note, 100, 100), mb = drawn(*missing, 100, 100);
    ink::Box box = ink::bounds(*nb);
    EXPECT_GT(box.width(), 10);
    EXPECT_GT(box.height(), 10);
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) differing += nb->getPixel32(x, y) != mb->getPixel32(x, y);
    EXPECT_GT(differing, 20) << "not the missing-glyph box";
    pixel_probe::keepOnFailure(*nb, "textfield_note");
}

TEST(TextField, RedrawsAfterChanges) {
    auto f = field("a", 20);
    // Changing the text or the box width must change the next draw with no explicit refresh. The
    // longer line's ink must be over 50 pixels wider, and a 40-wide box must keep the ink at x ≤
    // 40.
    auto before = ink::bounds(*drawn(*f, 300, 100));
    f->set_text("a much longer line");
    auto after = ink::bounds(*drawn(*f, 300, 100));
    EXPECT_GT(after.width(), before.width() + 50);
    f->set_width(40);
    EXPECT_LE(ink::bounds(*drawn(*f, 300, 100)).x1, 40);
}

}  // namespace
