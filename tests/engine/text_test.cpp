/*
 * Checks graphics Text on an offscreen engine. The areas covered are default options, the size of
 * the bitmap (the text's measure plus a 4 px gutter, which only grows), line layout, colour,
 * rich-text style tags built through StyleType, font loading and fallback, atlas region lifetime
 * in hardware mode, and fonts with damaged metrics. The fixture starts the engine in BUFFER mode,
 * and a test can call start again for HARDWARE. Assertions read internals such as _source, _field,
 * _format and _region directly, and inkOf counts pixels of a colour as a fingerprint of what was
 * drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>

#include "core/failure.hpp"
#include "core/reflect.hpp"
#include "engine/engine.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "engine/graphics/style_type.hpp"
#include "engine/graphics/text.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/display/font.hpp"
#include "support/damaged_font.hpp"
#include "support/ink.hpp"
#include "support/scratch_dir.hpp"
#include "support/harness.hpp"
#include "support/system_fonts.hpp"

namespace {

using namespace vantrel;
using graphics::StyleFields;
using graphics::StyleType;
using graphics::Text;
using graphics::TextOptions;
using graphics::atlas::AtlasData;
using graphics::atlas::AtlasDataPtr;
using testing_support::OffscreenTest;

// Loads a face whose family name, DejaVu Sans, is what set_font returns.
constexpr const char* kStoryFont = "font/PetitaMedium.ttf";

/// An engine on the offscreen backend in the given render mode.
struct TextTest : OffscreenTest {
    std::shared_ptr<Engine> engine;
    // Calling start again inside a test replaces the engine, so a later Text uses the new render
    // mode.
    void start(RenderMode mode) {
        testing_support::startOffscreen([&] { engine = Engine::create<Engine>(0, 0, 60, false, mode); });
    }
    void SetUp() override { start(RenderMode::BUFFER); }
};

// Options with only the font and size set; all other fields are left for Text to fill in.
TextOptions story(std::int32_t size = 24) {
    TextOptions o;
    o.font = kStoryFont;
    o.size = size;
    return o;
}

/// Pixels of the text's source bitmap whose colour is mostly `rgb` (alpha above 200).
int inkOf(const Text& t, std::uint32_t rgb) {
    // The top byte of the pixel is alpha and the low 24 bits are the colour, so 0xE6FF0000 counts
    // for 0xFF0000 (alpha 230). Antialiased edges with an off colour do not count.
    int n = 0;
    for (int y = 0; y < t._source->height(); ++y)
        for (int x = 0; x < t._source->width(); ++x) {
            std::uint32_t p = t._source->getPixel32(x, y);
            n += (p >> 24) > 200 && (p & 0xFFFFFF) == rgb;
        }
    return n;
}

// Text writes the seven missing defaults back into the options it is given. Empty text measures 0,
// so the bitmap is only the 4 px gutter: 0 + 4 = 4.
TEST_F(TextTest, EmptyTextWithoutOptionsGetsTheSevenDefaultsAndAFourPixelSquare) {
    TextOptions o;
    auto t = std::make_shared<Text>("", 0, 0, 0, 0, &o);
    EXPECT_EQ(o.font, "font/04B_03__.ttf");
    EXPECT_EQ(o.size, 16);
    EXPECT_EQ(o.align, "left");
    EXPECT_EQ(o.color, 0xFFFFFF);
    EXPECT_EQ(o.resizable, true);
    EXPECT_EQ(o.wordWrap, false);
    EXPECT_EQ(o.leading, 0);
    EXPECT_EQ(t->get_width(), 4);
    EXPECT_EQ(t->get_height(), 4);
    EXPECT_EQ(t->_source->width(), 4);
    EXPECT_EQ(t->textWidth, 4);
    EXPECT_TRUE(t->blit);
    EXPECT_EQ(t->toString(), "com.vantrel.graphics.Text");
    // Given options stay; only the missing ones are added.
    TextOptions partial;
    partial.size = 30;
    partial.wordWrap = true;
    Text u("x", 0, 0, 0, 0, &partial);
    EXPECT_EQ(partial.size, 30);
    EXPECT_EQ(partial.wordWrap, true);
    EXPECT_EQ(partial.leading, 0);
    // The properties read unset until their setters run.
    EXPECT_FALSE(u.get_font().has_value());
    EXPECT_EQ(u.get_size(), 0);
    // Through reflection, an align that was never set reads as an empty variant, not an empty
    // string.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*reflect::get(u, "align")));
}

TEST_F(TextTest, TheBitmapIsTheMeasurePlusTheGutterAndOnlyGrows) {
    TextOptions o = story();
    Text t("Hello there", 5, 6, 0, 0, &o);
    EXPECT_EQ(t.x, 5);
    EXPECT_EQ(t.y, 6);
    // textWidth is the field's measured width plus the 4 px gutter.
    EXPECT_EQ(t.textWidth, static_cast<int>(t._field->get_textWidth()) + 4);
    EXPECT_EQ(t.get_width(), t.textWidth);
    EXPECT_EQ(t.get_height(), t.textHeight);
    EXPECT_EQ(t._source->width(), t.get_width());
    const int width = t.get_width();
    auto bitmap = t._source;

    t.set_text("Hi");
    EXPECT_LT(t.textWidth, width);
    EXPECT_EQ(t.get_width(), width) << "a shorter text keeps the size";
    EXPECT_EQ(t._source, bitmap) << "and the bitmap, cleared and redrawn";
    // Clearing before the redraw means no pixel of the longer, older text stays past the new
    // width.
    EXPECT_LE(ink::bounds(*t._source).x1, t.textWidth);

    t.set_text("Hello there, a longer line");
    EXPECT_GT(t.get_width(), width);
    EXPECT_EQ(t.get_width(), t.textWidth);
    EXPECT_NE(t._source, bitmap);
    EXPECT_EQ(t._buffer->width(), t.get_width()) << "a new buffer with it";

    // Given sizes are kept when not resizable; a negative one is measured.
    TextOptions fixed = story();
    fixed.resizable = false;
    Text f("A long line of text", 0, 0, 30, 10, &fixed);
    EXPECT_EQ(f.get_width(), 30);
    EXPECT_EQ(f.get_height(), 10);
    // With resizable off, the display size stays as given, but textWidth is still measured.
    EXPECT_GT(f.textWidth, 30);
    TextOptions neg = story();
    // Negative sizes are treated like zero and replaced by the measure.
    Text n("Abc", 0, 0, -50, -50, &neg);
    EXPECT_EQ(n.get_width(), n.textWidth);
    EXPECT_GT(n.get_height(), 4);
}

// A newline makes two lines. Leading of 10 adds one gap of 10 px between them. Word wrap breaks
// the text at the given 60 px width.
TEST_F(TextTest, WrappingNewlinesAndAlignmentReachTheField) {
    TextOptions o = story(20);
    Text t("one\ntwo three", 0, 0, 0, 0, &o);
    EXPECT_EQ(t._field->get_numLines(), 2);
    const int twoLines = t.textHeight;
    t.set_leading(10);
    EXPECT_EQ(t.textHeight, twoLines + 10);
    TextOptions w = story(20);
    w.wordWrap = true;
    Text wrapped("alpha beta gamma delta", 0, 0, 60, 0, &w);
    EXPECT_GT(wrapped._field->get_numLines(), 1);
    EXPECT_LE(wrapped.textWidth, 60);
}

TEST_F(TextTest, ColourReachesTheGlyphsAndTheChannelsStayWhite) {
    TextOptions o = story(30);
    o.color = 0xFF0000;
    Text t("MM", 0, 0, 0, 0, &o);
    EXPECT_EQ(t.get_color(), 0xFF0000);
    EXPECT_GT(inkOf(t, 0xFF0000), 20) << "laid out in the option's colour at once";
    // The top byte of the colour is dropped: 0x1200FF00 becomes 0x00FF00, and the old red glyphs
    // are all redrawn.
    EXPECT_EQ(t.set_color(0x1200FF00), 0x00FF00);
    EXPECT_GT(inkOf(t, 0x00FF00), 20);
    EXPECT_EQ(inkOf(t, 0xFF0000), 0);
    // Colour is drawn into the glyphs, so the colour-transform channels stay at 1.
    EXPECT_EQ(t._red, 1);
    EXPECT_EQ(t._green, 1);
    EXPECT_EQ(t._blue, 1);
}

// A tag with a style added through addStyle formats its span. A tag with no style, such as i, is
// just removed. "bold" covers indices 0 to 4 and gets size 40 and red, while " and it" keeps the
// default size 24.
TEST_F(TextTest, StyleTagsFormatTheirSpans) {
    TextOptions o = story();
    Text t("", 0, 0, 0, 0, &o);
    t.addStyle("b", StyleFields{{"color", Value(0xFF0000)}, {"size", Value(40)}});
    t.set_richText("<b>bold</b> and <i>it</i>");
    EXPECT_EQ(t.get_text(), "bold and it");
    EXPECT_EQ(t._field->get_text(), "bold and it");
    EXPECT_EQ(t.get_richText(), "<b>bold</b> and <i>it</i>");
    EXPECT_EQ(t._field->getTextFormat(0, 4).size, 40);
    EXPECT_EQ(t._field->getTextFormat(0, 4).color, 0xFF0000);
    EXPECT_EQ(t._field->getTextFormat(4, 11).size, 24) << "i has no style: its tags just go";
    EXPECT_GT(inkOf(t, 0xFF0000), 20);

    struct Case {
        const char* rich;
        const char* text;
    };
    // As these cases show, a slash or a parenthesis inside a span leaves that pair of tags in the
    // text literally, while a later valid pair is still parsed. A mismatched closing tag is still
    // removed.
    for (Case c : {Case{"<b>a/b</b>", "<b>a/b</b>"}, Case{"<b>a(b)</b> <b>ok</b>", "<b>a(b)</b> ok"},
                   Case{"<b>x</i>", "x"}}) {
        t.set_richText(c.rich);
        EXPECT_EQ(t.get_text(), c.text) << c.rich;
    }
}

// With nested tags, only the inner pair is parsed. The field keeps the outer tags as text, so x
// sits at index 3 after the three characters of "<a>", and the inner format applies there.
TEST_F(TextTest, NestedTagsPartTheTextFromTheFieldButStayInRange) {
    TextOptions o = story();
    Text t("", 0, 0, 0, 0, &o);
    t.addStyle("a", StyleFields{{"size", Value(40)}});
    t.addStyle("b", StyleFields{{"color", Value(0x00FF00)}});
    t.set_richText("<a><b>x</b></a>");
    EXPECT_EQ(t.get_text(), "x");
    EXPECT_EQ(t._field->get_text(), "<a>x</a>");
    EXPECT_EQ(t._field->getTextFormat(3, 4).color, 0x00FF00);
    EXPECT_GT(t.textWidth, 4);
}

TEST_F(TextTest, RichModeComesAndGoes) {
    TextOptions o = story();
    Text t("plain", 0, 0, 0, 0, &o);
    t.set_richText("<q>tag</q>ged");
    EXPECT_EQ(t.get_text(), "tagged");
    t.set_richText("");
    EXPECT_EQ(t.get_text(), "");
    EXPECT_EQ(t._field->get_text(), "");
    // Setting richText to an empty value through reflection leaves rich mode entirely, so text is
    // then set as plain.
    EXPECT_TRUE(reflect::set(t, "richText", Value()));
    EXPECT_FALSE(t._richText.has_value());
    EXPECT_TRUE(reflect::set(t, "text", Value(std::string("again"))));
    EXPECT_EQ(t._field->get_text(), "again");
    // Alpha in rich mode tints alpha only.
    t.set_richText("<q>x</q>");
    // In rich mode, alpha goes to the tint's alpha multiplier only; the colour multipliers stay at
    // 1.
    t.set_alpha(0.5);
    ASSERT_NE(t._tint, nullptr);
    EXPECT_EQ(t._tint->alphaMultiplier, 0.5);
    EXPECT_EQ(t._tint->redMultiplier, 1);
}

// Building a StyleType from fields or from TextOptions throws on any name a TextFormat lacks, with
// the exact message shown. wordWrap counts as such a name. A StyleType built from a TextFormat
// hands back that same pointer. Options holding only format fields convert, keeping align.
TEST(StyleType, CopiesByNameAndFailsOnFieldsATextFormatLacks) {
    struct Case {
        std::function<StyleType()> make;
        const char* message;
    };
    TextOptions wrap;
    wrap.size = 20;
    wrap.wordWrap = true;
    const Case cases[] = {
        {[] { return StyleType(StyleFields{{"size", Value(10)}, {"bogus", Value(1)}}); },
         "\"bogus\" is not a TextFormat property"},
        {[&] { return StyleType(wrap); }, "\"wordWrap\" is not a TextFormat property"},
    };
    for (const Case& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), c.message);
        }
    }
    auto format = std::make_shared<platform::TextFormat>();
    EXPECT_EQ(StyleType(format).toTextformat(), format) << "a text format is the style itself";
    TextOptions fine;
    fine.size = 12;
    fine.align = "right";
    EXPECT_EQ(StyleType(fine).toTextformat()->align, "right");
}

TEST_F(TextTest, SettersLayOutAndFontHoldsTheLoadedName) {
    TextOptions o = story();
    Text t("Size", 0, 0, 0, 0, &o);
    const int w24 = t.textWidth;
    EXPECT_TRUE(reflect::set(t, "size", Value(48)));
    EXPECT_GT(t.textWidth, w24);
    EXPECT_EQ(t.get_size(), 48);
    // set_font takes a path but returns the family name of the face it loaded.
    EXPECT_EQ(t.set_font(kStoryFont), "DejaVu Sans");
    const auto version = t._source->version();
    EXPECT_EQ(t.set_font(kStoryFont), "DejaVu Sans");
    // Setting the same path again still reloads the font and redraws, which raises the bitmap's
    // version.
    EXPECT_GT(t._source->version(), version) << "the same path loads and lays out again";
    EXPECT_EQ(t.set_align("center"), "center");
    EXPECT_EQ(t._format.align, "center");
}

// An unknown font logs one line and falls back to the default font, whose family is DejaVu Sans
// Mono. When the default is missing too, the font stays unset, the text draws no pixels, and the
// width is only the gutter.
TEST_F(TextTest, AMissingFontFallsBackToTheDefaultThenDrawsNothing) {
    TextOptions o;
    o.font = "font/none.ttf";
    ::testing::internal::CaptureStderr();
    Text t("abc", 0, 0, 0, 0, &o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(t._format.font, "DejaVu Sans Mono");
    EXPECT_GT(t.textWidth, 4);

    ZOD::defaultFont = "font/also-none.ttf";
    ::testing::internal::CaptureStderr();
    Text none("abc", 0, 0, 0, 0, &o);
    none.set_font("font/none.ttf");
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(none._format.font.has_value());
    EXPECT_EQ(none.get_width(), 4);
    EXPECT_TRUE(ink::bounds(*none._source).empty());
}

// In hardware mode, each Text holds a region in its own atlas with a reference count of 1. Growing
// past the region moves the Text to a new atlas and releases the old one, which drops to 0 and
// leaves AtlasData::_atlases. A second destroy and the final reset must not release anything
// again.
TEST_F(TextTest, HardwareGrowthReleasesTheOldRegionExactlyOnce) {
    start(RenderMode::HARDWARE);
    TextOptions o = story();
    auto t = std::make_shared<Text>("a", 0, 0, 0, 0, &o);
    EXPECT_FALSE(t->blit);
    ASSERT_TRUE(t->_region);
    ASSERT_TRUE(t->_buffer) << "software parts exist in both modes";
    auto firstRegion = t->_region;
    AtlasDataPtr first = firstRegion->_parent;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->_refCount, 1);

    t->set_text("");
    EXPECT_EQ(t->_region, firstRegion) << "a shorter text keeps its region";
    t->set_text("a much longer text than before");
    ASSERT_NE(t->_region, firstRegion);
    AtlasDataPtr second = t->_region->_parent;
    EXPECT_EQ(first->_refCount, 0);
    EXPECT_EQ(std::count(AtlasData::_atlases.begin(), AtlasData::_atlases.end(), first.get()), 0);
    EXPECT_EQ(second->_refCount, 1);
    EXPECT_EQ(second->width, t->get_width());

    t->destroy();
    t->destroy();
    t.reset();
    EXPECT_EQ(first->_refCount, 0);
    EXPECT_EQ(second->_refCount, 0);
    EXPECT_EQ(std::count(AtlasData::_atlases.begin(), AtlasData::_atlases.end(), second.get()), 0);
}

// Loading the bold face of the same family from its file must not change the glyphs of an existing
// or new Text using the story font. The ink count before and after serves as the check.
TEST_F(TextTest, ATextKeepsTheFaceOfItsFileWhenAnotherFaceOfTheFamilyLoads) {
    TextOptions o = story(30);
    Text t("Keep your face", 0, 0, 0, 0, &o);
    const int before = inkOf(t, 0xFFFFFF);
    ASSERT_GT(before, 0);
    const test_support::SystemFont& bold = test_support::systemFont<test_support::Face::DejaVuSansBold>();
    ASSERT_TRUE(platform::Font::fromFile(bold.path)) << "looked for " << bold.wanted << ", found \"" << bold.path << '"';
    // Two text changes force two new layouts after the bold face has loaded.
    t.set_text("Keep your face!");
    t.set_text("Keep your face");
    EXPECT_EQ(inkOf(t, 0xFFFFFF), before);
    Text later("Keep your face", 0, 0, 0, 0, &o);
    EXPECT_EQ(inkOf(later, 0xFFFFFF), before);
    EXPECT_EQ(t.set_font(kStoryFont), "DejaVu Sans") << "the property reads the family name";
    EXPECT_EQ(inkOf(t, 0xFFFFFF), before);
}

TEST_F(TextTest, ADamagedFontsTextStaysTheSizeOfItsText) {
    test_support::ScratchDir dir("damaged-text");
    ASSERT_TRUE(test_support::writeDamagedFont(dir.path() / "damaged.ttf", test_support::FontDamage::Metrics));
    {
        std::ofstream manifest(dir.path() / "manifest");
        manifest << "font font/damaged.ttf damaged.ttf\n";
    }
    // The asset root points at the scratch manifest only while the Text is built, and is restored
    // right after.
    platform::Assets::setRoot(dir.path().string());
    TextOptions o;
    o.font = "font/damaged.ttf";
    o.size = 40;
    Text t("fifteen letters", 0, 0, 0, 0, &o);
    platform::Assets::setRoot(VANTREL_BIN_DIR);
    EXPECT_EQ(t._format.font, "Damaged Fnt");
    EXPECT_GT(inkOf(t, 0xFFFFFF), 0);
    // Metrics are capped: 15 letters × the maximum advance in em × size 40, plus the 4 px gutter,
    // bounds the width. Two lines of the maximum line height bound the height.
    EXPECT_LE(t.get_width(), 15 * platform::Font::kMaxAdvanceEm * 40 + 4);
    EXPECT_LE(t.get_height(), 2 * platform::Font::kMaxLineEm * 40 + 4);
}

}  // namespace
