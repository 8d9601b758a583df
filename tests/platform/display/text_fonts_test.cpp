// Text in fonts other people made (Debian's font packages), and in fonts that lie.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/font.hpp"
#include "platform/display/text_field.hpp"
#include "platform/display/text_format.hpp"
#include "platform/display/text_layout.hpp"
#include "support/damaged_font.hpp"
#include "support/ink.hpp"
#include "support/memory_cap.hpp"
#include "support/pixel_probe.hpp"
#include "support/scratch_dir.hpp"
#include "support/system_fonts.hpp"

namespace {

using platform::BitmapData;
using platform::Font;
using platform::FontPtr;
using platform::Matrix;
using platform::TextField;
using platform::TextFormat;
using memory_cap::heapInUse;
using test_support::Face;
using test_support::SystemFont;
using test_support::systemFont;

constexpr int kBoxW = 800, kBoxH = 400;

FontPtr load(const std::string& path) {
    FontPtr f = Font::fromFile(path);
    if (!f) ADD_FAILURE() << "cannot load " << path;
    return f;
}

FontPtr load(const SystemFont& font) {
    if (font) return load(font.path);
    ADD_FAILURE() << "no font file holds " << font.wanted;
    return nullptr;
}

/// A field of `text` in the font (its face, as a Text sets it), white, in a kBoxW × kBoxH box.
std::shared_ptr<TextField> fieldIn(const FontPtr& font, const std::string& text, int size, bool bold = false) {
    auto f = std::make_shared<TextField>();
    f->setFace(font);
    TextFormat fmt(font->fontName, size, 0xFFFFFF);
    fmt.bold = bold;
    f->set_defaultTextFormat(fmt);
    f->set_width(kBoxW);
    f->set_height(kBoxH);
    f->set_text(text);
    return f;
}

/// The summed alpha of what the field draws.
long inkOf(const TextField& f) {
    BitmapData b(kBoxW, kBoxH, true, 0);
    b.draw(f);
    long n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) n += b.getPixel32(x, y) >> 24;
    return n;
}

/// How many pixels of `part` differ from those of `whole` it stands for, from column `dx`
/// of `whole` on (columns past `whole`'s right edge are not compared).
int differingPixels(const BitmapData& part, const BitmapData& whole, int dx = 0) {
    int n = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width() && dx + x < whole.width(); ++x)
            n += part.getPixel32(x, y) != whole.getPixel32(dx + x, y);
    return n;
}

// ---- every character drawn ----------------------------------------------------------

TEST(TextFonts, CombiningMarksDrawOnTheCharacterBefore) {
    FontPtr sans = load(systemFont<Face::DejaVuSans>());
    ASSERT_TRUE(sans);
    struct Case {
        const char* decomposed;
        const char* bare;
        const char* precomposed;
    };
    for (const Case& c : {Case{"Cre\xCC\x80me", "Creme", "Cr\xC3\xA8me"},
                          Case{"n\xCC\x83o\xCC\x88", "no", "\xC3\xB1\xC3\xB6"}}) {
        SCOPED_TRACE(c.bare);
        const long withMark = inkOf(*fieldIn(sans, c.decomposed, 40));
        const long without = inkOf(*fieldIn(sans, c.bare, 40));
        const long precomposed = inkOf(*fieldIn(sans, c.precomposed, 40));
        EXPECT_GT(withMark, without + without / 50);
        EXPECT_NEAR(static_cast<double>(withMark), static_cast<double>(precomposed), precomposed * 0.1);
        EXPECT_EQ(fieldIn(sans, c.decomposed, 40)->get_textWidth(), fieldIn(sans, c.bare, 40)->get_textWidth())
            << "a mark takes no room";
    }
}

// ---- faces ---------------------------------------------------------------------------

TEST(TextFonts, AFieldKeepsItsFaceAndABoldFormatTakesTheRealBoldOnce) {
    FontPtr book = load(systemFont<Face::DejaVuSans>());
    ASSERT_TRUE(book);
    auto plain = fieldIn(book, "Keep your face", 30);
    const long bookInk = inkOf(*plain);
    FontPtr bold = load(systemFont<Face::DejaVuSansBold>());
    ASSERT_TRUE(bold);
    ASSERT_EQ(bold->fontName, book->fontName);
    plain->set_text("Keep your face");
    EXPECT_EQ(inkOf(*plain), bookInk) << "another face of the family loaded";

    const long boldInk = inkOf(*fieldIn(bold, "Keep your face", 30));
    EXPECT_GT(boldInk, bookInk * 5 / 4);
    EXPECT_EQ(inkOf(*fieldIn(book, "Keep your face", 30, true)), boldInk) << "bold asked: the real bold face";
    EXPECT_EQ(inkOf(*fieldIn(bold, "Keep your face", 30, true)), boldInk) << "a bold face is not emboldened again";
    // A face with a style not asked for never stands in; one with both styles does
    // when both are asked.
    FontPtr boldOblique = load(systemFont<Face::DejaVuSansBoldOblique>());
    ASSERT_TRUE(boldOblique);
    EXPECT_EQ(inkOf(*fieldIn(book, "Keep your face", 30, true)), boldInk);
    auto both = fieldIn(book, "Keep your face", 30, true);
    TextFormat italic;
    italic.italic = true;
    both->setTextFormat(italic);
    EXPECT_EQ(inkOf(*both), inkOf(*fieldIn(boldOblique, "Keep your face", 30)));
    // Without a face of its own, the family name gives the regular face, however the
    // faces were loaded.
    auto byFamily = std::make_shared<TextField>();
    byFamily->set_defaultTextFormat(TextFormat(book->fontName, 30, 0xFFFFFF));
    byFamily->set_width(kBoxW);
    byFamily->set_height(kBoxH);
    byFamily->set_text("Keep your face");
    EXPECT_EQ(inkOf(*byFamily), bookInk);
}

// ---- bitmap fonts --------------------------------------------------------------------

/// A BDF font of two letters with one 8-pixel strike, as a pixel artist might draw one.
/// (X11's own bitmap fonts are left out on purpose: installed, they give SDL's message
/// box a font, and a failed start then waits on a box nobody closes.)
constexpr const char* kBlockyBdf = R"(STARTFONT 2.1
FONT -test-blocky-medium-r-normal--8-80-75-75-c-60-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 6 8 0 -1
STARTPROPERTIES 6
FAMILY_NAME "Blocky"
FONT_ASCENT 7
FONT_DESCENT 1
PIXEL_SIZE 8
CHARSET_REGISTRY "ISO10646"
CHARSET_ENCODING "1"
ENDPROPERTIES
CHARS 2
STARTCHAR A
ENCODING 65
SWIDTH 750 0
DWIDTH 6 0
BBX 5 7 0 0
BITMAP
70
88
88
F8
88
88
88
ENDCHAR
STARTCHAR B
ENCODING 66
SWIDTH 750 0
DWIDTH 6 0
BBX 5 7 0 0
BITMAP
F0
88
88
F0
88
88
F0
ENDCHAR
ENDFONT
)";

TEST(TextFonts, BitmapFontsDrawAtEverySizeFromTheirNearestStrike) {
    test_support::ScratchDir dir("bitmap-font");
    const std::string bdf = (dir.path() / "blocky.bdf").string();
    std::ofstream(bdf) << kBlockyBdf;
    struct Case {
        SystemFont font;
        int own, asked;
        const char* text;
    };
    const SystemFont blocky{bdf, "the BDF written"};
    // A BDF, Terminus' OTB, and a colour font's strike (drawn in the text's colour).
    for (const Case& c : {Case{blocky, 8, 16, "ABBA"}, Case{blocky, 8, 24, "ABBA"},
                          Case{systemFont<Face::Terminus32>(), 32, 64, "Bitmap 42"},
                          Case{systemFont<Face::NotoColorEmoji>(), 109, 218, "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89"}}) {
        SCOPED_TRACE(c.font.path + " at " + std::to_string(c.asked));
        FontPtr font = load(c.font);
        ASSERT_TRUE(font);
        auto own = fieldIn(font, c.text, c.own);
        auto scaled = fieldIn(font, c.text, c.asked);
        const double k = static_cast<double>(c.asked) / c.own;
        ASSERT_GT(own->get_textWidth(), 0);
        EXPECT_NEAR(scaled->get_textWidth(), own->get_textWidth() * k, k);
        EXPECT_NEAR(scaled->get_textHeight(), own->get_textHeight() * k, 2 * k);
        // Whole-number scales repeat the strike's pixels: k² times the ink, edges as sharp.
        EXPECT_EQ(inkOf(*scaled), static_cast<long>(inkOf(*own) * k * k));
        BitmapData a(kBoxW, kBoxH, true, 0), b(kBoxW, kBoxH, true, 0);
        a.draw(*own);
        b.draw(*scaled);
        EXPECT_NEAR(ink::bounds(b).width(), ink::bounds(a).width() * k, k) << "it measures what it draws";
    }
    // Between strikes the nearest one is scaled, and draws.
    FontPtr terminus = load(systemFont<Face::Terminus32>());
    ASSERT_TRUE(terminus);
    EXPECT_GT(inkOf(*fieldIn(terminus, "Bitmap 42", 13)), 0);
    EXPECT_GT(fieldIn(terminus, "Bitmap 42", 13)->get_textWidth(), 0);
}

// ---- fonts that lie ------------------------------------------------------------------

TEST(TextFonts, ADamagedFontCostsWhatItsTextShows) {
    test_support::ScratchDir dir("damaged-font");
    struct Case {
        test_support::FontDamage damage;
        const char* file;
        bool blank;
    };
    for (const Case& c : {Case{test_support::FontDamage::Metrics, "metrics.ttf", false},
                          Case{test_support::FontDamage::TinyEm, "tiny-em.ttf", true}}) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir.path() / c.file).string();
        ASSERT_TRUE(test_support::writeDamagedFont(path, c.damage));
        FontPtr font = load(path);
        ASSERT_TRUE(font);
        constexpr int kSize = 40;
        ::testing::internal::CaptureStderr();
        auto f = fieldIn(font, "fifteen letters", kSize);
        const long ink = inkOf(*f);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_LE(f->get_textWidth(), 15 * Font::kMaxAdvanceEm * kSize);
        EXPECT_LE(f->get_textHeight(), 2 * Font::kMaxLineEm * kSize);
        const Font::Metrics m = font->metrics(kSize, false, false);
        EXPECT_LE(m.ascent, Font::kMaxLineEm * kSize);
        EXPECT_LE(m.descent, Font::kMaxLineEm * kSize);
        if (c.blank) {
            EXPECT_EQ(ink, 0) << "glyphs far larger than their size draw blank";
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(path), std::string::npos) << err;
            EXPECT_LT(Font::glyphCacheBytes(), Font::kGlyphCacheBudget);
        } else {
            EXPECT_GT(ink, 0);
            EXPECT_EQ(err, "");
            // An advance the file claims past 32 768 px (32 em at 1100 px) renders still.
            EXPECT_GT(font->glyph(U'f', 1100, false, false).width, 0);
        }
    }
}

// ---- the glyph budget ----------------------------------------------------------------

TEST(TextFonts, TheGlyphCacheKeepsToItsBudgetInBytes) {
    FontPtr sans = load(systemFont<Face::DejaVuSans>());
    ASSERT_TRUE(sans);
    constexpr std::size_t kBudget = std::size_t{4} << 20;
    const std::size_t previous = Font::setGlyphCacheBudget(kBudget);
    auto first = fieldIn(sans, "ABCDEFGHIJKLM", 120);
    BitmapData firstDraw(kBoxW, kBoxH, true, 0);
    firstDraw.draw(*first);
    const std::size_t heldBefore = mallinfo2().uordblks;
    std::size_t peak = 0;
    // Many sizes and characters: far more glyphs than the budget holds.
    for (int size = 60; size <= 300; size += 8) {
        auto f = fieldIn(sans, "NOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz", size);
        BitmapData b(kBoxW, kBoxH, true, 0);
        b.draw(*f);
        peak = std::max(peak, Font::glyphCacheBytes());
    }
    EXPECT_LE(peak, kBudget);
    const std::size_t heldAfter = mallinfo2().uordblks;
    EXPECT_LT(heldAfter, heldBefore + kBudget + (std::size_t{1} << 20)) << "bytes held after the fields are gone";
    // Dropped glyphs draw again as they drew before.
    BitmapData again(kBoxW, kBoxH, true, 0);
    again.draw(*first);
    EXPECT_EQ(differingPixels(again, firstDraw), 0);
    Font::setGlyphCacheBudget(previous);
}

/// Another glyph budget for a test's span, the cache emptied first; the previous after.
struct GlyphBudget {
    std::size_t previous;
    explicit GlyphBudget(std::size_t bytes) : previous(Font::setGlyphCacheBudget(0)) {
        Font::setGlyphCacheBudget(bytes);
    }
    ~GlyphBudget() { Font::setGlyphCacheBudget(previous); }
    GlyphBudget(const GlyphBudget&) = delete;
    GlyphBudget& operator=(const GlyphBudget&) = delete;
};

TEST(TextFonts, EmptyingTheGlyphCacheGivesBackWhatItCountedOnEitherPath) {
    FontPtr sans = load(systemFont<Face::DejaVuSans>());
    ASSERT_TRUE(sans);
    constexpr std::size_t kBudget = std::size_t{4} << 20;
    struct Case {
        const char* path;
        Matrix at;
    };
    for (const Case& c : {Case{"whole pixels", Matrix()}, Case{"half a pixel off, through cairo", Matrix(1, 0, 0, 1, 0.5, 0.5)}}) {
        SCOPED_TRACE(c.path);
        GlyphBudget budget(kBudget);
        // Pages of small glyphs at 10 to 17 px, as a log shows them: far more than the
        // budget holds, each glyph with its own bookkeeping and wrappers.
        BitmapData page(kBoxW, 40, true, 0);
        for (int size = 10; size <= 17; ++size)
            for (char32_t first = 0x100; first < 0x900; first += 40) {
                std::string text;
                for (char32_t k = first; k < first + 40; ++k) platform::appendUtf8(text, k);
                page.draw(*fieldIn(sans, text, size), &c.at);
            }
        const std::size_t counted = Font::glyphCacheBytes();
        const long long held = heapInUse();
        EXPECT_LE(counted, kBudget);
        Font::setGlyphCacheBudget(0);
        const std::size_t dropped = counted - Font::glyphCacheBytes();
        const long long givenBack = held - heapInUse();
        if (memory_cap::kSanitized) continue;
        EXPECT_LE(givenBack, static_cast<long long>(kBudget + kBudget / 10));
        EXPECT_NEAR(static_cast<double>(givenBack), static_cast<double>(dropped), dropped * 0.1)
            << "the heap given back against what the cache counted";
    }
}

TEST(TextFonts, FacesRenderingAGlyphAtTheLargestSizeKeepNoBitmapOutsideTheCache) {
    // Twenty faces, one large glyph each: no face may keep its last rendered bitmap once
    // the cache has the coverage. Copies of a face no other test draws: each file its own
    // face, and whichever holds the family name draws the same.
    test_support::ScratchDir dir("twenty-faces");
    const SystemFont& serif = systemFont<Face::DejaVuSerif>();
    ASSERT_TRUE(serif) << "no font file holds " << serif.wanted;
    std::vector<FontPtr> faces;
    for (int i = 0; i < 20; ++i) {
        const std::filesystem::path copy = dir.path() / ("serif-" + std::to_string(i) + ".ttf");
        std::filesystem::copy_file(serif.path, copy);
        faces.push_back(load(copy.string()));
        ASSERT_TRUE(faces.back());
        faces.back()->measure(U'x', Font::kMaxPixelSize, false, false);  // its size and hinting set up
    }
    GlyphBudget budget(Font::kGlyphCacheBudget);
    const long long before = heapInUse();
    for (const FontPtr& f : faces) EXPECT_GT(f->glyph(U'o', Font::kMaxPixelSize, false, false).width, 500);
    Font::setGlyphCacheBudget(0);
    if (memory_cap::kSanitized) return;
    EXPECT_LT(heapInUse() - before, static_cast<long long>(Font::glyphCacheBytes()) + (1 << 20))
        << "beyond the one glyph the cache keeps";
}

TEST(TextFonts, AFieldRendersOnlyTheGlyphsItsTargetShows) {
    FontPtr sans = load(systemFont<Face::DejaVuSans>());
    ASSERT_TRUE(sans);
    // Sixty Cyrillic letters in a box 100 000 px wide, of which a target shows about
    // 400 px (six or so glyphs), reached through either drawing path.
    std::string line;
    for (char32_t c = 0x410; c < 0x410 + 60; ++c) platform::appendUtf8(line, c);
    struct Case {
        const char* how;
        int size, windowWidth;
        Matrix at;
        /// Whether a shift of whole target pixels moves the samples by whole glyph pixels.
        bool shiftable;
    };
    Matrix turned(1, 0, 0, 1, -1500, 0);
    turned.rotate(0.1);
    // Each at its own size, so that none finds its glyphs rendered already.
    for (const Case& c : {Case{"whole pixels", 101, 400, Matrix(1, 0, 0, 1, -1500, 0), true},
                          Case{"half a pixel off", 102, 400, Matrix(1, 0, 0, 1, -1500.5, 0.5), true},
                          Case{"scaled by half", 103, 200, Matrix(0.5, 0, 0, 0.5, -750, 0), true},
                          Case{"half a turn", 104, 400, Matrix(-1, 0, 0, -1, 1900, 2 * 104), true},
                          Case{"turned a little", 105, 400, turned, false}}) {
        SCOPED_TRACE(c.how);
        auto f = std::make_shared<TextField>();
        f->setFace(sans);
        f->set_defaultTextFormat(TextFormat(sans->fontName, c.size, 0xFFFFFF));
        f->set_width(100000);
        f->set_height(2 * c.size);
        f->set_text(line);
        ASSERT_GT(f->get_textWidth(), 50 * c.size / 2) << "every glyph measured";
        const std::size_t before = Font::glyphCacheBytes();
        BitmapData window(c.windowWidth, 2 * c.size, true, 0);
        window.draw(*f, &c.at);
        const std::size_t shown = Font::glyphCacheBytes() - before;
        EXPECT_GT(ink::bounds(window).width(), c.windowWidth / 2);
        if (c.shiftable) {
            // The same view with room around it, where every glyph near it is rendered:
            // the window's pixels are the same.
            constexpr int kRoom = 1000;
            Matrix roomy = c.at;
            roomy.translate(kRoom, 0);
            BitmapData around(c.windowWidth + 2 * kRoom, 2 * c.size, true, 0);
            around.draw(*f, &roomy);
            EXPECT_EQ(differingPixels(window, around, kRoom), 0);
        }
        BitmapData all(static_cast<int>(f->get_textWidth()) + 8, 2 * c.size, true, 0);
        all.draw(*f);
        const std::size_t every = Font::glyphCacheBytes() - before;
        EXPECT_LT(shown * 5, every) << "the window shows about six glyphs of sixty";
    }
}

TEST(TextFonts, AnUnderlineRunningBackwardsShowsThroughEveryWindowOntoIt) {
    FontPtr sans = load(systemFont<Face::DejaVuSans>());
    ASSERT_TRUE(sans);
    // A spacing far below the advance runs the pen backwards: each letter's underline
    // reaches past its ink to the left, the last one's past every letter's, and a block
    // of letters may show only its underline.
    constexpr int kSize = 12, kLetters = 64, kSpacing = -40, kMargin = 2500, kW = 3000, kH = 30;
    auto f = std::make_shared<TextField>();
    f->setFace(sans);
    TextFormat format(sans->fontName, kSize, 0xFFFFFF);
    format.underline = true;
    format.letterSpacing = kSpacing;
    format.leftMargin = kMargin;
    f->set_defaultTextFormat(format);
    f->set_width(kW);
    f->set_height(kH);
    f->set_text(std::string(kLetters, 'W'));
    const int step = sans->measure(U'W', kSize, false, false).advance + kSpacing;
    ASSERT_LT(step, 0);
    const int penEnd = platform::kTextGutter + kMargin + kLetters * step;
    struct Case {
        const char* how;
        double scale, offset;
    };
    for (const Case& c : {Case{"whole pixels", 1, 0}, Case{"half a pixel off", 1, 0.5}, Case{"scaled by two", 2, 0}}) {
        SCOPED_TRACE(c.how);
        const Matrix at(c.scale, 0, 0, c.scale, c.offset, c.offset);
        const int w = static_cast<int>(std::ceil(kW * c.scale + c.offset));
        const int h = static_cast<int>(std::ceil(kH * c.scale + c.offset));
        BitmapData whole(w, h, true, 0);
        whole.draw(*f, &at);
        EXPECT_EQ(ink::bounds(whole).x0, static_cast<int>(std::floor(penEnd * c.scale + c.offset)))
            << "the underline runs to where the pen ends";
        // Windows narrower than a letter's stretch of bare underline, side by side.
        constexpr int kWindow = 16;
        int differ = 0;
        for (int x0 = 0; x0 < w; x0 += kWindow) {
            Matrix shifted = at;
            shifted.translate(-x0, 0);
            BitmapData window(kWindow, h, true, 0);
            window.draw(*f, &shifted);
            differ += differingPixels(window, whole, x0);
        }
        EXPECT_EQ(differ, 0) << "pixels the windows show unlike the whole field";
    }
}

TEST(TextFonts, LayoutMeasuresEveryGlyphButRendersOnlyThoseTheBoxShows) {
    FontPtr sans = load(systemFont<Face::DejaVuSans>());
    ASSERT_TRUE(sans);
    // Thirty Cyrillic letters no other test draws, at sizes no other test uses.
    std::string line;
    for (char32_t c = 0x410; c < 0x410 + 30; ++c) platform::appendUtf8(line, c);
    auto grown = [&](int size, double width) {
        auto f = std::make_shared<TextField>();
        f->setFace(sans);
        f->set_defaultTextFormat(TextFormat(sans->fontName, size, 0xFFFFFF));
        f->set_width(width);
        f->set_height(size * 2);
        f->set_text(line);
        const std::size_t before = Font::glyphCacheBytes();
        EXPECT_GT(f->get_textWidth(), 20 * size) << "every glyph measured";
        BitmapData b(static_cast<int>(width), size * 2, true, 0);
        b.draw(*f);
        return Font::glyphCacheBytes() - before;
    };
    const std::size_t all = grown(151, 60 * 151), few = grown(152, 2 * 152);
    EXPECT_LT(few * 5, all) << "two or three of thirty glyphs reach the box";
}

}  // namespace
