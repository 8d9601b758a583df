/*
 * Tests of platform::BitmapData as a caller sees it. Each test builds small bitmaps with known
 * pixels, runs one operation and reads single pixels back, either directly or through
 * pixel_probe's expectProbes and near. The operations covered are construction, fillRect, pixel
 * access, copyPixels (with merging and alpha bitmaps), draw through a matrix, colour transform,
 * blend mode and clip, colorTransform, the version counter, dispose, clone, and PNG save and load.
 * Several tests run a table of cases through one loop, with SCOPED_TRACE naming the failing row;
 * the PNG tests write into a ScratchDir so nothing outlives the run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/sprite.hpp"
#include "support/file_size_limit.hpp"
#include "platform/internal/stored_png.hpp"
#include "support/pixel_probe.hpp"
#include "support/scratch_dir.hpp"

namespace {

using platform::BitmapData;
using platform::BlendMode;
using platform::ColorTransform;
using platform::Matrix;
using platform::Point;
using platform::Rectangle;
using pixel_probe::near;
using pixel_probe::Probe;

// Opaque blue, used as the starting fill of the copyPixels and alpha-bitmap destinations so that
// any pixel left untouched is easy to tell apart.
constexpr std::uint32_t kBlue = 0xFF0000FF;

// Width 0 and height -3 both clamp to 1, giving a 1 × 1 bitmap; an opaque bitmap forces the alpha
// byte, so 0x00123456 reads 0xFF123456, while a transparent one keeps 0x7F as given.
TEST(BitmapData, SizesBelowOneBecomeOneAndOpaqueForcesAlpha) {
    BitmapData b(0, -3, false, 0x00123456);
    EXPECT_EQ(b.width(), 1);
    EXPECT_EQ(b.height(), 1);
    EXPECT_EQ(b.getPixel32(0, 0), 0xFF123456u);
    BitmapData t(2, 1, true, 0x7F000000);
    EXPECT_EQ(t.getPixel32(1, 0), 0x7F000000u);
}

// One fillRect on a fresh 4 × 4 bitmap: transparent cases start at 0 and opaque ones at
// 0xFF000000, and each probe gives a pixel with the colour it should then hold.
struct FillCase {
    const char* name;
    bool transparent;
    Rectangle rect;
    std::uint32_t color;
    std::vector<Probe> probes;
};

// In "fractions truncate" every field truncates on its own: x 1.9 → 1 and width 1.5 → 1 give
// column 1 only, and y 0.5 → 0 and height 1.9 → 1 give row 0 only, so (2, 0) and (1, 1) stay 0.
TEST(BitmapData, FillRectClipsTruncatesAndKeepsTheAlphaByte) {
    const std::vector<FillCase> cases = {
        {"clipped at the top left", true, {-2, -2, 4, 4}, 0xFF00FF00,
         {{0, 0, 0xFF00FF00}, {1, 1, 0xFF00FF00}, {2, 2, 0}, {2, 0, 0}}},
        {"clipped at the bottom right", true, {3, 3, 100, 100}, 0xFF00FF00, {{3, 3, 0xFF00FF00}, {2, 3, 0}}},
        {"alpha byte exact", true, {0, 0, 4, 4}, 0x7F000000, {{0, 0, 0x7F000000}, {3, 3, 0x7F000000}}},
        {"opaque forces alpha", false, {1, 1, 1, 1}, 0x00112233, {{1, 1, 0xFF112233}, {0, 0, 0xFF000000}}},
        {"fractions truncate", true, {1.9, 0.5, 1.5, 1.9}, 0xFFFFFFFF, {{1, 0, 0xFFFFFFFF}, {2, 0, 0}, {1, 1, 0}}},
        {"negative size draws nothing", true, {2, 2, -2, -2}, 0xFFFFFFFF, {{1, 1, 0}, {2, 2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData b(4, 4, c.transparent, c.transparent ? 0 : 0xFF000000);
        b.fillRect(c.rect, c.color);
        pixel_probe::expectProbes(b, c.probes);
    }
}

TEST(BitmapData, PixelsRoundTripAndOutsideIsZero) {
    const std::uint32_t colors[] = {0x000000, 0xFFFFFF, 0x123456, 0xFE0102, 0x80FF7F};
    BitmapData opaque(3, 3, false);
    for (std::uint32_t c : colors) {
        opaque.setPixel(1, 2, c);
        EXPECT_EQ(opaque.getPixel(1, 2), c);
        EXPECT_EQ(opaque.getPixel32(1, 2), 0xFF000000u | c);
        opaque.setPixel32(1, 2, 0x10000000u | c);  // alpha ignored on an opaque bitmap
        EXPECT_EQ(opaque.getPixel32(1, 2), 0xFF000000u | c);
    }
    BitmapData t(3, 3, true, 0);
    t.setPixel32(0, 0, 0xFF123456);
    EXPECT_EQ(t.getPixel32(0, 0), 0xFF123456u);
    t.setPixel32(1, 1, 0x80FF8040);
    // At alpha 0x80 the stored colour may come back a step off, so this pixel is compared with
    // near at a tolerance of 2, while fully opaque pixels are compared exactly.
    EXPECT_TRUE(near(t.getPixel32(1, 1), 0x80FF8040, 2));
    // setPixel keeps the pixel's alpha.
    t.setPixel(1, 1, 0x0000FF);
    EXPECT_TRUE(near(t.getPixel32(1, 1), 0x800000FF, 2));

    // Writes outside the 3 × 3 bitmap are ignored and reads outside it give 0; the check of (2, 2)
    // below shows that none of these writes wrapped onto an inside pixel.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}}) {
        t.setPixel32(x, y, 0xFFFFFFFF);
        EXPECT_EQ(t.getPixel32(x, y), 0u);
        EXPECT_EQ(t.getPixel(x, y), 0u);
    }
    EXPECT_EQ(t.getPixel32(2, 2), 0u);
}

/// 4 × 4: opaque pixels encode their position; (3, 0) is half transparent red and (3, 1)
/// fully transparent.
std::shared_ptr<BitmapData> positionSource() {
    // Red is 0x10 + 0x20·x and green is 0x10 + 0x20·y, so (2, 1) holds 0xFF503000 and every opaque
    // pixel tells where it came from.
    auto s = std::make_shared<BitmapData>(4, 4, true, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            s->setPixel32(x, y, 0xFF000000u | ((0x10u + x * 0x20u) << 16) | ((0x10u + y * 0x20u) << 8));
    s->setPixel32(3, 0, 0x80FF0000);
    s->setPixel32(3, 1, 0);
    return s;
}

// The same formula as positionSource, for the opaque pixels only; (3, 0) and (3, 1) are
// overwritten there and must be probed by value.
std::uint32_t at(int x, int y) { return 0xFF000000u | ((0x10u + x * 0x20u) << 16) | ((0x10u + y * 0x20u) << 8); }

// Each case copies from positionSource into a 6 × 6 destination filled with kBlue, which is
// transparent unless opaqueDest is set.
struct CopyCase {
    const char* name;
    Rectangle src;
    Point dst;
    bool merge;
    bool opaqueDest;
    std::vector<Probe> probes;
};

// Worked case: the destination (-1.7, 0.9) truncates to (-1, 0), so source column 1 lands at x 0
// and column 2 at x 1, leaving (2, 0) blue. A source rectangle starting at (-2, -2) shifts the
// copied pixels by the same 2, so source (0, 0) lands at (2, 2). Merging 0x80FF0000 over blue
// gives red ≈ 0x80 and blue ≈ 0x7F.
TEST(BitmapData, CopyPixelsClipsTruncatesAndMerges) {
    const std::vector<CopyCase> cases = {
        {"block", {1, 1, 2, 2}, {3, 3}, false, false,
         {{3, 3, at(1, 1)}, {4, 4, at(2, 2)}, {2, 2, kBlue}, {5, 5, kBlue}}},
        {"negative fractional destination truncates toward zero", {0, 0, 3, 3}, {-1.7, 0.9}, false, false,
         {{0, 0, at(1, 0)}, {1, 2, at(2, 2)}, {2, 0, kBlue}, {0, 3, kBlue}}},
        {"source rectangle beyond the source", {-2, -2, 10, 10}, {0, 0}, false, false,
         {{2, 2, at(0, 0)}, {4, 5, at(2, 3)}, {1, 1, kBlue}, {1, 4, kBlue}}},
        {"exact copy keeps alpha", {3, 0, 1, 2}, {0, 0}, false, false, {{0, 0, 0x80FF0000}, {0, 1, 0}}},
        {"merge composites over", {3, 0, 1, 2}, {0, 0}, true, false, {{0, 0, 0xFF80007F}, {0, 1, kBlue}}},
        {"exact copy into an opaque bitmap", {3, 0, 1, 2}, {0, 0}, false, true,
         {{0, 0, 0xFFFF0000}, {0, 1, 0xFF000000}}},
    };
    auto src = positionSource();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData d(6, 6, !c.opaqueDest, kBlue);
        d.copyPixels(*src, c.src, c.dst, nullptr, nullptr, c.merge);
        // The tolerance of 1 absorbs rounding in the merged case, such as 0x7F against 0x80.
        pixel_probe::expectProbes(d, c.probes, 1);
    }
}

// Shifting four pixels one step right within the same row: a copy that read pixels it had already
// written would smear 1 across the row, so 1, 1, 2, 3, 4 shows the original was read.
TEST(BitmapData, CopyPixelsFromItselfReadsTheOriginal) {
    BitmapData b(5, 1, false);
    for (int x = 0; x < 5; ++x) b.setPixel(x, 0, x + 1);
    b.copyPixels(b, Rectangle(0, 0, 4, 1), Point(1, 0));
    std::vector<std::uint32_t> row;
    for (int x = 0; x < 5; ++x) row.push_back(b.getPixel(x, 0));
    EXPECT_EQ(row, (std::vector<std::uint32_t>{1, 1, 2, 3, 4}));
}

TEST(BitmapData, CopyPixelsThroughAnAlphaBitmap) {
    BitmapData red(2, 1, false, 0xFFFF0000);
    BitmapData alpha(3, 1, true, 0);
    alpha.setPixel32(1, 0, 0xFF000000);  // alpha point (1, 0): the first source pixel is kept
    BitmapData d(2, 1, false, kBlue);
    Point ap(1, 0);
    // Each source pixel takes its alpha from the alpha bitmap at its own position plus the alpha
    // point, so source pixel 1 reads alpha pixel (2, 0), which is 0, and the blue below it stays.
    d.copyPixels(red, red.rect(), Point(), &alpha, &ap, true);
    EXPECT_EQ(d.getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(d.getPixel32(1, 0), kBlue);
}

struct MatrixCase {
    const char* name;
    Matrix m;
    const Rectangle* clip;
    std::vector<Probe> probes;
};

// With Matrix(2, 0, 0, 2, 1, 1) destination pixels 1–2 come from source column 0 and 3–4 from
// column 1, with each texel picked whole. With the quarter turn, x' = 2 − y and y' = x, so source
// (0, 1) covers destination (0, 0). The clip leftHalf keeps only columns 0–2, so (3, 1) stays
// background.
TEST(BitmapData, DrawMapsSourceThroughTheMatrixNearestNeighbour) {
    BitmapData src(2, 2, false);
    const std::uint32_t p00 = 0xFFFF0000, p10 = 0xFF00FF00, p01 = 0xFF0000FF, p11 = 0xFFFFFF00;
    src.setPixel32(0, 0, p00);
    src.setPixel32(1, 0, p10);
    src.setPixel32(0, 1, p01);
    src.setPixel32(1, 1, p11);
    const Rectangle leftHalf(0, 0, 3, 6);
    const std::uint32_t bg = 0xFF000000;
    const std::vector<MatrixCase> cases = {
        {"scale 2 then move (1, 1)", Matrix(2, 0, 0, 2, 1, 1), nullptr,
         {{1, 1, p00}, {2, 2, p00}, {3, 1, p10}, {4, 2, p10}, {1, 3, p01}, {4, 4, p11}, {0, 0, bg}, {5, 5, bg}, {5, 1, bg}}},
        {"clipped", Matrix(2, 0, 0, 2, 1, 1), &leftHalf, {{2, 2, p00}, {3, 1, bg}, {4, 4, bg}}},
        {"quarter turn", Matrix(0, 1, -1, 0, 2, 0), nullptr, {{1, 0, p00}, {1, 1, p10}, {0, 0, p01}, {0, 1, p11}, {2, 0, bg}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData d(6, 6, false, bg);
        d.draw(src, &c.m, nullptr, BlendMode::NORMAL, c.clip, false);
        pixel_probe::expectProbes(d, c.probes);
    }
}

struct TintCase {
    const char* name;
    ColorTransform ct;
    std::uint32_t src, dst, expected;
};

// Worked cases: red at alpha 0.5 over black gives 0x80; 0x80C0FF times (0.5, 1, 0) gives 0x40C000
// at alpha ≈ 0x7F; offsets of +0x20 and −0x20 turn 0x102030 into 0x300030.
TEST(BitmapData, DrawAppliesTheColourTransformToTheSource) {
    const std::vector<TintCase> cases = {
        {"half alpha over black", ColorTransform(1, 1, 1, 0.5), 0xFFFF0000, 0xFF000000, 0xFF800000},
        {"multipliers into a transparent bitmap", ColorTransform(0.5, 1, 0, 0.5), 0xFF80C0FF, 0, 0x7F40C000},
        {"offsets", ColorTransform(1, 1, 1, 1, 0x20, -0x20, 0), 0xFF102030, 0xFF000000, 0xFF300030},
        {"zero alpha draws nothing", ColorTransform(1, 1, 1, 0), 0xFFFFFFFF, 0xFF123456, 0xFF123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData src(2, 2, false, c.src);
        BitmapData d(2, 2, true, c.dst);
        d.draw(src, nullptr, &c.ct);
        EXPECT_TRUE(near(d.getPixel32(1, 1), c.expected, 2));
    }
}

struct BlendCase {
    BlendMode mode;
    std::uint32_t dst, src, expected;
};

// The 2 × 2 source is moved by (1, 1), so it covers (1, 1)–(2, 2) only. Worked channels: SUBTRACT
// gives 0x80 − 0x30 = 0x50 and clamps 0x40 − 0x50 to 0; MULTIPLY gives 0x80 × 0x80 / 0xFF ≈ 0x40;
// SCREEN of 0x80 with 0x80 gives 0xC0; INVERT turns 0x20 into 0xDF.
TEST(BitmapData, DrawBlendModes) {
    const std::vector<BlendCase> cases = {
        {BlendMode::ADD, 0xFF404040, 0xFF302010, 0xFF706050},
        {BlendMode::MULTIPLY, 0xFF808080, 0xFFFF8000, 0xFF804000},
        {BlendMode::SCREEN, 0xFF808080, 0xFF808080, 0xFFC0C0C0},
        {BlendMode::ERASE, 0xFF00FF00, 0xFFFFFFFF, 0x00000000},
        {BlendMode::ALPHA, 0xFF00FF00, 0x80000000, 0x8000FF00},
        {BlendMode::INVERT, 0xFF204060, 0xFF123456, 0xFFDFBF9F},
        {BlendMode::SUBTRACT, 0xFF806040, 0xFF304050, 0xFF502000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        BitmapData src(2, 2, true, c.src);
        BitmapData d(4, 4, true, c.dst);
        Matrix m(1, 0, 0, 1, 1, 1);
        d.draw(src, &m, nullptr, c.mode);
        EXPECT_TRUE(near(d.getPixel32(1, 1), c.expected, 2)) << "inside";
        EXPECT_TRUE(near(d.getPixel32(2, 2), c.expected, 2)) << "inside";
        EXPECT_EQ(d.getPixel32(0, 0), c.dst) << "outside the source stays";
        EXPECT_EQ(d.getPixel32(3, 3), c.dst) << "outside the source stays";
    }
}

// Drawing a bitmap into itself shifted by one must read the pixels from before the draw: (2, 0)
// gets b, not the a just written to (1, 0).
TEST(BitmapData, DrawIntoItselfReadsTheOriginal) {
    const std::uint32_t a = 0xFF102030, b = 0xFF405060, c = 0xFF708090;
    auto row = [&] {
        auto bmp = std::make_unique<BitmapData>(3, 1, false);
        bmp->setPixel32(0, 0, a);
        bmp->setPixel32(1, 0, b);
        bmp->setPixel32(2, 0, c);
        return bmp;
    };
    Matrix shift(1, 0, 0, 1, 1, 0);
    auto normal = row();
    normal->draw(*normal, &shift);
    EXPECT_EQ(normal->getPixel32(1, 0), a);
    EXPECT_EQ(normal->getPixel32(2, 0), b);

    auto inverted = row();
    inverted->draw(*inverted, &shift, nullptr, BlendMode::INVERT);
    EXPECT_EQ(inverted->getPixel32(0, 0), a);
    // INVERT flips the destination under each source pixel, so b (0x405060) becomes 0xBFAF9F and c
    // becomes 0x8F7F6F, while (0, 0), outside the shifted source, keeps a.
    EXPECT_EQ(inverted->getPixel32(1, 0), 0xFFBFAF9Fu);
    EXPECT_EQ(inverted->getPixel32(2, 0), 0xFF8F7F6Fu);
}

TEST(BitmapData, ColorTransformCoversOnlyTheRectangle) {
    BitmapData b(3, 1, true, 0xFF804020);
    // Only pixel (1, 0) is changed: red 0x80 × 2 clamps to 0xFF, green 0x40 × 0.5 gives 0x20, and
    // blue 0x20 + 0x10 gives 0x30.
    b.colorTransform(Rectangle(1, 0, 1, 1), ColorTransform(2, 0.5, 1, 1, 0, 0, 0x10));
    EXPECT_EQ(b.getPixel32(0, 0), 0xFF804020u);
    EXPECT_EQ(b.getPixel32(1, 0), 0xFFFF2030u);
    EXPECT_EQ(b.getPixel32(2, 0), 0xFF804020u);
    BitmapData opaque(1, 1, false, 0xFFFFFFFF);
    // An alpha multiplier of 0 leaves an opaque bitmap's alpha at 0xFF.
    opaque.colorTransform(opaque.rect(), ColorTransform(1, 1, 1, 0));
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFFFFFFFFu);
}

// Each operation that changes pixels must raise version(), while a read such as getPixel32 must
// leave it as it was.
TEST(BitmapData, EveryPixelChangeBumpsTheVersion) {
    BitmapData src(2, 2, true, 0xFFFFFFFF);
    const std::vector<std::pair<const char*, std::function<void(BitmapData&)>>> changes = {
        {"fillRect", [](BitmapData& b) { b.fillRect(b.rect(), 0); }},
        {"setPixel", [](BitmapData& b) { b.setPixel(0, 0, 1); }},
        {"setPixel32", [](BitmapData& b) { b.setPixel32(0, 0, 1); }},
        {"copyPixels", [&](BitmapData& b) { b.copyPixels(src, src.rect(), Point()); }},
        {"draw", [&](BitmapData& b) { b.draw(src); }},
        {"colorTransform", [](BitmapData& b) { b.colorTransform(b.rect(), ColorTransform(0.5)); }},
        {"dispose", [](BitmapData& b) { b.dispose(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        BitmapData b(2, 2);
        auto before = b.version();
        (void)b.getPixel32(0, 0);
        EXPECT_EQ(b.version(), before);
        change(b);
        EXPECT_GT(b.version(), before);
    }
}

// After dispose the size is 0, reads give 0 and every write, draw or second dispose does nothing
// without failing; clone yields another disposed bitmap and savePng fails.
TEST(BitmapData, DisposedBitmapIsSafeEverywhere) {
    auto live = std::make_shared<BitmapData>(2, 2, true, 0xFF00FF00);
    BitmapData gone(4, 4, true, 0xFFFFFFFF);
    gone.dispose();
    EXPECT_TRUE(gone.disposed());
    EXPECT_EQ(gone.width(), 0);
    EXPECT_EQ(gone.height(), 0);
    EXPECT_TRUE(gone.rect().isEmpty());
    gone.setPixel(0, 0, 1);
    gone.setPixel32(0, 0, 1);
    EXPECT_EQ(gone.getPixel32(0, 0), 0u);
    gone.fillRect(Rectangle(0, 0, 4, 4), 0xFFFFFFFF);
    gone.copyPixels(*live, live->rect(), Point());
    gone.draw(*live);
    gone.colorTransform(Rectangle(0, 0, 4, 4), ColorTransform(0.5));
    platform::Sprite s;
    s.graphics().beginFill(0xFF0000);
    s.graphics().drawRect(0, 0, 4, 4);
    gone.draw(s);
    gone.dispose();
    EXPECT_EQ(gone.getPixel32(0, 0), 0u);
    EXPECT_TRUE(gone.clone()->disposed());
    const test_support::ScratchDir dir;
    EXPECT_FALSE(gone.savePng((dir / "gone.png").string()));

    // A disposed source draws nothing.
    live->copyPixels(gone, Rectangle(0, 0, 4, 4), Point());
    live->draw(gone);
    EXPECT_EQ(live->getPixel32(1, 1), 0xFF00FF00u);
}

TEST(BitmapData, CloneIsIndependent) {
    BitmapData b(2, 1, false, 0xFF112233);
    // Changing the clone's pixel leaves the original's untouched, and the clone keeps the
    // original's opaque setting.
    auto c = b.clone();
    c->setPixel(0, 0, 0x445566);
    EXPECT_EQ(b.getPixel(0, 0), 0x112233u);
    EXPECT_EQ(c->getPixel(0, 0), 0x445566u);
    EXPECT_FALSE(c->transparent());
}

TEST(BitmapData, PngSaveAndLoadRoundTrip) {
    const test_support::ScratchDir dir;
    const std::string path = (dir / "bitmap_data_round_trip.png").string();
    // Wider than one stored block's worth of rows, so the stored data spans blocks.
    BitmapData b(300, 60, true, 0);
    const std::uint32_t px[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FF8040, 0x00000000, 0x01FFFFFF};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) b.setPixel32(x, y, px[(x + 3 * y) % 6] ^ static_cast<std::uint32_t>(x * y));
    // Both PNG forms must load back pixel for pixel, transparent flag included.
    for (auto data : {BitmapData::PngData::Compressed, BitmapData::PngData::Stored}) {
        SCOPED_TRACE(static_cast<int>(data));
        ASSERT_TRUE(b.savePng(path, data));
        auto loaded = BitmapData::fromFile(path);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->width(), b.width());
        ASSERT_EQ(loaded->height(), b.height());
        EXPECT_TRUE(loaded->transparent());
        int wrong = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) wrong += loaded->getPixel32(x, y) != b.getPixel32(x, y);
        EXPECT_EQ(wrong, 0);
    }

    // An RGB PNG: three bytes a pixel, which the loader's surface keeps and the bitmap
    // converts.
    const std::string rgb = (dir / "bitmap_data_rgb.png").string();
    {
        // A PNG is built by hand: the signature, then chunks each made of a big-endian length, the
        // type, the data and a CRC-32 over the type and data.
        std::string out("\x89PNG\r\n\x1a\n", 8);
        auto be32 = [](std::string& s, std::uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
        };
        auto chunk = [&](const char* type, const std::string& data) {
            be32(out, static_cast<std::uint32_t>(data.size()));
            const std::string body = type + data;
            out += body;
            be32(out, platform::png::crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
        };
        std::string header;
        // Width 2 and height 2 as big-endian words, followed by the five header bytes.
        be32(header, 2);
        be32(header, 2);
        header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
        // Rows unfiltered: red, green; #102030, white.
        const std::string raw("\0\xFF\0\0\0\xFF\0\0\x10\x20\x30\xFF\xFF\xFF", 14);
        // An Adler-32 over the raw rows (two sums modulo 65521), stored big-endian after the
        // deflate data as zlib requires.
        std::uint32_t a = 1, b2 = 0;
        for (unsigned char c : raw) {
            a = (a + c) % 65521;
            b2 = (b2 + a) % 65521;
        }
        std::string z("\x78\x01\x01\x0E\x00\xF1\xFF", 7);  // one stored block of 14 bytes
        // Each row is a filter byte followed by two RGB triples: 7 bytes a row, 14 in all.
        z += raw;
        be32(z, b2 << 16 | a);
        chunk("IHDR", header);
        chunk("IDAT", z);
        chunk("IEND", "");
        std::ofstream(rgb, std::ios::binary) << out;
    }
    auto bgr = BitmapData::fromFile(rgb);
    ASSERT_NE(bgr, nullptr);
    // Three stored bytes come out as 0xFFRRGGBB, so the channel order survives the conversion and
    // the alpha is opaque.
    EXPECT_EQ(bgr->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(bgr->getPixel32(1, 0), 0xFF00FF00u);
    EXPECT_EQ(bgr->getPixel32(0, 1), 0xFF102030u);
    EXPECT_EQ(bgr->getPixel32(1, 1), 0xFFFFFFFFu);

    // A missing file, a file that is not an image, and a save into a directory that does not exist
    // all fail rather than yielding a bitmap or a file.
    EXPECT_EQ(BitmapData::fromFile((dir / "no_such_image.png").string()), nullptr);
    const std::string junk = (dir / "not_an_image.png").string();
    std::ofstream(junk) << "definitely not a picture";
    EXPECT_EQ(BitmapData::fromFile(junk), nullptr);
    EXPECT_FALSE(b.savePng((dir / "no_such_dir" / "x.png").string()));
}

// A PNG cut short by a size limit (a full disk or a quota fails the same way) is not
// saved, in either form, and leaves no cut file that a later load would take for the
// picture.
TEST(BitmapData, APngThatCannotBeWrittenWholeLeavesNoFile) {
    const test_support::ScratchDir dir;
    const std::string path = (dir / "cut.png").string();
    // Noise: compressed, the file is about as large as stored, 16 KiB.
    BitmapData b(64, 64, true, 0);
    std::mt19937 noise(7);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) b.setPixel32(x, y, static_cast<std::uint32_t>(noise()));
    for (auto data : {BitmapData::PngData::Compressed, BitmapData::PngData::Stored}) {
        SCOPED_TRACE(data == BitmapData::PngData::Stored ? "stored" : "compressed");
        // file_size_limit::under caps the size of files written while the callback runs, so the
        // save fails partway through.
        const bool saved = file_size_limit::under(4096, [&] { return b.savePng(path, data); });
        EXPECT_FALSE(saved);
        // No partial file may be left for a later fromFile to read.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

}  // namespace
