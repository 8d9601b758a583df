/*
 * Tests Tilesheet and the tile batches it records in Graphics: how tiles are registered, how long
 * a record is for each flag word, how drawTiles copies whole records into a batch placed among the
 * vector commands, and the pixels produced when a sprite holding batches is drawn into a
 * BitmapData. A 4 × 2 sheet of four opaque colours lets expected rows be written as colour
 * constants; some tests build their own white or green bitmaps, and some draw edge-case records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/graphics.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/tilesheet.hpp"
#include "support/pixel_probe.hpp"

namespace {

using platform::BitmapData;
using platform::BitmapDataPtr;
using platform::Graphics;
using platform::Point;
using platform::Rectangle;
using platform::Sprite;
using platform::Tilesheet;
using pixel_probe::inkedPixels;
using pixel_probe::Probe;

// Opaque colours; each tile of Sheet uses only two of them, so any drawn pixel can be traced to
// its tile.
constexpr std::uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;
// kFull combines the matrix, colour and alpha bits: 11 values per record.
constexpr int kPlain = 0, kMatrix = Tilesheet::TRANS_2x2, kFull = 0x1C;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// A 4 × 2 sheet: tile 0 is the red-green left half, tile 1 the blue-white right half.
struct Sheet {
    // Declared before sheet so that sheet{bmp} is built from a bitmap that already exists.
    BitmapDataPtr bmp = std::make_shared<BitmapData>(4, 2, true, 0);
    Tilesheet sheet{bmp};
    Sheet() {
        const std::uint32_t px[2][4] = {{R, G, B, W}, {G, R, W, B}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) bmp->setPixel32(x, y, px[y][x]);
        // Tile 0 covers columns 0–1 (R G over G R), tile 1 covers columns 2–3 (B W over W B).
        sheet.addTileRect(Rectangle(0, 0, 2, 2));
        sheet.addTileRect(Rectangle(2, 0, 2, 2));
    }
    /// The records drawn on a sprite, rendered into a transparent w × h bitmap.
    std::unique_ptr<BitmapData> render(const std::vector<double>& data, int flags, bool smooth = false, int w = 12,
                                       int h = 12) const {
        Sprite s;
        sheet.drawTiles(s.graphics(), data, smooth, flags);
        auto out = std::make_unique<BitmapData>(w, h, true, 0);
        out->draw(s);
        return out;
    }
};

// Pixels of row y from x0 up to, but not including, x1.
std::vector<std::uint32_t> row(const BitmapData& b, int y, int x0, int x1) {
    std::vector<std::uint32_t> out;
    for (int x = x0; x < x1; ++x) out.push_back(b.getPixel32(x, y));
    return out;
}

TEST(TilesheetRecords, IndicesAreSequentialAndRecordLengthsFollowTheFlags) {
    Sheet s;
    // Two tiles exist already, so the next index is 2.
    EXPECT_EQ(s.sheet.addTileRect(Rectangle(0, 0, 1, 1)), 2);
    EXPECT_EQ(s.sheet.tileCount(), 3);
    const Point centre(3, 4);
    EXPECT_EQ(s.sheet.addTileRect(Rectangle(1, 1, 1, 1), &centre), 3);
    EXPECT_EQ(s.sheet.tile(3).centre.x, 3);
    EXPECT_EQ(s.sheet.tile(2).centre.x, 0);  // no centre: the top-left
    struct Case {
        int flags, length;
    };
    // A record has x, y and tile (3 values), plus 3 for flag 4, 1 for flag 8 and 4 for flag 16;
    // combined flags add up, e.g. 0x14 gives 3 + 3 + 4 = 10, and the higher bit in 0x1001C adds
    // nothing.
    for (const Case& c : {Case{0, 3}, Case{4, 6}, Case{8, 4}, Case{16, 7}, Case{0x1C, 11}, Case{0x18, 8},
                          Case{0x14, 10}, Case{0x1001C, 11}})
        EXPECT_EQ(Tilesheet::recordLength(c.flags), c.length) << c.flags;
}

TEST(TilesheetRecords, DrawTilesCopiesWholeRecordsOfTheCount) {
    Sheet s;
    Sprite sprite;
    Graphics& g = sprite.graphics();
    std::vector<double> data = {1, 2, 0, 3, 4, 1, 5, 6, 0};
    struct Case {
        int count;
        std::size_t values;  // copied
    };
    // A count is a number of values; what does not make a whole record is left out.
    for (const Case& c : {Case{6, 6}, Case{8, 6}, Case{-1, 9}, Case{100, 9}, Case{2, 0}, Case{0, 0}}) {
        g.clear();
        s.sheet.drawTiles(g, data, false, kPlain, c.count);
        if (c.values == 0) {
            EXPECT_TRUE(g.empty()) << c.count;
            continue;
        }
        ASSERT_EQ(g.tileBatchCount(), 1u) << c.count;
        EXPECT_EQ(g.tileBatch(0).values, std::vector<double>(data.begin(), data.begin() + c.values)) << c.count;
    }
    // The caller reuses its array at once: the batch keeps what was passed.
    g.clear();
    s.sheet.drawTiles(g, data, true, Tilesheet::BLEND_ADD, 6);
    data[0] = 99;
    EXPECT_EQ(g.tileBatch(0).values.size(), 6u);
    EXPECT_EQ(g.tileBatch(0).values[0], 1);
    // Smoothing and flags are stored with the batch as passed.
    EXPECT_TRUE(g.tileBatch(0).smooth);
    EXPECT_EQ(g.tileBatch(0).flags, Tilesheet::BLEND_ADD);
}

TEST(TilesheetRecords, BatchesFollowTheVectorCommandsAndClearKeepsTheirStorage) {
    Sheet s;
    Sprite sprite;
    Graphics& g = sprite.graphics();
    auto frame = [&] {
        g.clear();
        g.beginFill(0x00FF00);
        g.drawRect(0, 0, 1, 1);
        s.sheet.drawTiles(g, std::vector<double>{0, 0, 0, 2, 0, 1}, false, kPlain);
        s.sheet.drawTiles(g, std::vector<double>{4, 0, 1}, false, kPlain);
    };
    frame();
    // beginFill and drawRect make one command each, so the two tile calls are commands 2 and 3,
    // the second referring to batch 1.
    ASSERT_EQ(g.commands().size(), 4u);
    ASSERT_TRUE(std::holds_alternative<Graphics::Tiles>(g.commands()[2]));
    EXPECT_EQ(std::get<Graphics::Tiles>(g.commands()[3]).batch, 1u);
    const double* first = g.tileBatch(0).values.data();
    // After clear the batch count starts again at 2 instead of growing to 4, and batch 0 keeps the
    // same value buffer.
    frame();
    EXPECT_EQ(g.tileBatchCount(), 2u);
    EXPECT_EQ(g.tileBatch(0).values.data(), first);
    // Bounds take in the tiles.
    const Rectangle bounds = sprite.localBounds();
    // The rect covers x 0–1, and the tiles sit at x 0, 2 and 4, each 2 × 2, so the bounds run 6
    // wide and 2 tall.
    EXPECT_EQ(bounds, Rectangle(0, 0, 6, 2));
}

TEST(TilesheetPixels, UprightTilesAreExactWithoutBleeding) {
    Sheet s;
    struct Case {
        const char* what;
        std::vector<double> data;
        int flags;
        int y;
        std::vector<std::uint32_t> row;  // x 0 .. 7
    };
    const std::uint32_t o = 0;
    // Tile 1 at (3, 4) puts its top row B W at x 3 and 4; x 3.4 lands on pixel 3; scale 3 at x 1
    // repeats each column three times over x 1–6; scale −1 at x 5 mirrors tile 1 into x 3–4 as W
    // B.
    const std::vector<Case> cases = {
        {"tile 1 at (3, 4)", {3, 4, 1}, kPlain, 4, {o, o, o, B, W, o, o, o}},
        {"tile 0 at x 3.4 rounds to pixel centres", {3.4, 4, 0}, kPlain, 4, {o, o, o, R, G, o, o, o}},
        {"scale 3 nearest", {1, 0, 0, 3, 0, 0, 3}, kMatrix, 2, {o, R, R, R, G, G, G, o}},
        {"mirrored by a negative scale", {5, 0, 1, -1, 0, 0, 1}, kMatrix, 0, {o, o, o, W, B, o, o, o}},
        {"turned 90 degrees", {5, 0, 0, 0, 1, -1, 0}, kMatrix, 1, {o, o, o, R, G, o, o, o}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = s.render(c.data, c.flags);
        EXPECT_EQ(row(*out, c.y, 0, 8), c.row);
        // Nothing but the tile's pixels: no neighbouring tile leaks in.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const std::uint32_t p = out->getPixel32(x, y);
                // The tile index in data[2] decides which two colours may appear; any other value
                // would mean a neighbour's pixels or a blend.
                if (c.data[2] == 1) ASSERT_TRUE(p == 0 || p == B || p == W) << x << "," << y;
                else ASSERT_TRUE(p == 0 || p == R || p == G) << x << "," << y;
            }
    }
}

TEST(TilesheetPixels, CentreIsThePivot) {
    Sheet s;
    const Point centre(1, 1);
    // Same rect as tile 0 but with pivot (1, 1), so placing it at (5, 5) puts its top-left at (4,
    // 4).
    const int t = s.sheet.addTileRect(Rectangle(0, 0, 2, 2), &centre);
    auto out = s.render({5, 5, static_cast<double>(t)}, kPlain);
    pixel_probe::expectProbes(*out, {{4, 4, R}, {5, 4, G}, {4, 5, G}, {5, 5, R}, {6, 6, 0}, {3, 3, 0}});
    // Turned half a turn about the pivot.
    auto turned = s.render({5, 5, static_cast<double>(t), -1, 0, 0, -1}, kMatrix);
    // Tile 0's pattern is unchanged by a half turn, so the pixels match the upright ones: turning
    // about the pivot keeps the tile on (4, 4)–(5, 5).
    pixel_probe::expectProbes(*turned, {{5, 5, R}, {4, 5, G}, {5, 4, G}, {4, 4, R}});
}

TEST(TilesheetPixels, TintAlphaAndAdditiveBlend) {
    auto white = std::make_shared<BitmapData>(2, 2, true, 0xFFFFFFFF);
    Tilesheet sheet(white);
    sheet.addTileRect(Rectangle(0, 0, 2, 2));
    struct Case {
        const char* what;
        std::vector<double> data;
        int flags;
        std::uint32_t under, expected;
        int tol;
    };
    // White times the tint: 0.5 of 255 rounds to 0x80 and 0.25 to 0x40, within tolerance 1; 0.5
    // colour at 0.5 alpha over black gives about 0x40; adding 0x40 to 0x40 gives 0x80; the
    // alpha-only record has four values.
    const std::vector<Case> cases = {
        {"colour only", {0, 0, 0, 1, 0, 0, 1, 0.5, 0.25, 1, 1}, kFull, 0, 0xFF8040FF, 1},
        {"alpha only", {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0.5}, kFull, 0, 0x80FFFFFF, 1},
        {"colour and alpha over black", {0, 0, 0, 1, 0, 0, 1, 0.5, 0.5, 0.5, 0.5}, kFull, 0xFF000000, 0xFF404040, 1},
        {"black tint over white", {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1}, kFull, 0xFFFFFFFF, 0xFF000000, 0},
        {"values past 1 are clamped", {0, 0, 0, 1, 0, 0, 1, 2, 2, 2, 7}, kFull, 0, 0xFFFFFFFF, 0},
        {"additive", {0, 0, 0, 1, 0, 0, 1, 0.25, 0.25, 0.25, 1}, kFull | Tilesheet::BLEND_ADD, 0xFF404040,
         0xFF808080, 1},
        {"alpha without colour", {0, 0, 0, 0.5}, Tilesheet::ALPHA, 0xFF000000, 0xFF808080, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite s;
        sheet.drawTiles(s.graphics(), c.data, false, c.flags);
        BitmapData out(4, 4, true, c.under);
        out.draw(s);
        EXPECT_TRUE(pixel_probe::near(out.getPixel32(1, 1), c.expected, c.tol));
        // (3, 3) lies outside the 2 × 2 tile, so it keeps the ground.
        EXPECT_EQ(out.getPixel32(3, 3), c.under);
    }
}

TEST(TilesheetPixels, SmoothScalingStaysInsideTheTile) {
    Sheet s;
    // Tile 0 (red and green) scaled by 4: bilinear sampling must never reach blue or white.
    auto out = s.render({0, 0, 0, 4, 0, 0, 4}, kMatrix, true, 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const std::uint32_t p = out->getPixel32(x, y);
            // R and G have no blue while B and W do, so a blue byte of 0 inside shows no sample
            // came from tile 1.
            if (x >= 8 || y >= 8) ASSERT_EQ(p, 0u) << x << "," << y;
            else ASSERT_EQ(p & 0xFF, 0u) << pixel_probe::hex(p) << " at " << x << "," << y;
        }
    EXPECT_EQ(out->getPixel32(0, 0), R);
    EXPECT_NE(out->getPixel32(3, 0), R);  // blended towards green
}

TEST(TilesheetPixels, TheSheetReadsItsBitmapLive) {
    Sheet s;
    Sprite sprite;
    s.sheet.drawTiles(sprite.graphics(), std::vector<double>{0, 0, 0}, false, kPlain);
    BitmapData out(4, 4, true, 0);
    out.draw(sprite);
    EXPECT_EQ(out.getPixel32(0, 0), R);
    s.bmp->setPixel32(0, 0, 0xFF123456);  // redrawn in place after the batch was recorded
    out.fillRect(out.rect(), 0);
    out.draw(sprite);
    EXPECT_EQ(out.getPixel32(0, 0), 0xFF123456u);
    // A disposed bitmap draws nothing, and a batch outlives its sheet.
    auto sheet = std::make_unique<Sheet>();
    Sprite other;
    sheet->sheet.drawTiles(other.graphics(), std::vector<double>{0, 0, 1}, false, kPlain);
    // Destroying the Sheet drops its shared pointer, yet the batch still draws tile 1's B at (0,
    // 0), so the recorded batch keeps what it needs to draw.
    sheet.reset();
    out.fillRect(out.rect(), 0);
    out.draw(other);
    EXPECT_EQ(out.getPixel32(0, 0), B);
    s.bmp->dispose();
    out.fillRect(out.rect(), 0);
    out.draw(sprite);
    // The first sprite's batch refers to the disposed bitmap, and no pixel gets ink.
    EXPECT_EQ(inkedPixels(out), 0);
}

TEST(TilesheetPixels, BadRecordsAndTilesDrawNothingAndTheRestDraws) {
    Sheet s;
    const int past = s.sheet.addTileRect(Rectangle(3, 0, 4, 2));       // reaches past the right edge
    const int outside = s.sheet.addTileRect(Rectangle(10, 10, 2, 2));  // wholly outside
    const int empty = s.sheet.addTileRect(Rectangle(1, 1, -2, 0));
    const int nan = s.sheet.addTileRect(Rectangle(kNaN, 0, 2, 2));
    const std::vector<double> data = {
        0, 0, 5,                                     // not registered
        0, 0, -1,                                    // negative
        0, 0, 0.5,                                   // not a whole number
        kNaN, 0, 0,                                  // not finite
        0, std::numeric_limits<double>::infinity(), 0,
        0, 0, static_cast<double>(outside),
        0, 0, static_cast<double>(empty),
        0, 0, static_cast<double>(nan),
        8, 8, static_cast<double>(past),             // only its one column inside the bitmap
        0, 0, 1,                                     // a good one after the bad ones
    };
    auto out = s.render(data, kPlain);
    // Six pixels: the four of tile 1 at (0, 0), and the past tile's one column inside the bitmap,
    // x 3 (W over B), drawn at (8, 8) and (8, 9); (9, 8) stays empty.
    EXPECT_EQ(inkedPixels(*out), 6);
    pixel_probe::expectProbes(*out, {{0, 0, B}, {1, 0, W}, {0, 1, W}, {1, 1, B}, {8, 8, W}, {8, 9, B}, {9, 8, 0}});
}

TEST(TilesheetPixels, OnlyTheVisiblePartOfAHugeTileIsTouched) {
    auto big = std::make_shared<BitmapData>(64, 64, true, 0xFF00FF00);
    Tilesheet sheet(big);
    sheet.addTileRect(Rectangle(0, 0, 64, 64));
    Sprite s;
    // At −100, scaled by 10, the 64 px tile spans −100 to 540, covering the whole 8 × 8 output.
    sheet.drawTiles(s.graphics(), std::vector<double>{-100, -100, 0, 10, 0, 0, 10}, false, kMatrix);
    BitmapData out(8, 8, true, 0);
    out.draw(s);
    EXPECT_EQ(out.getPixel32(0, 0), 0xFF00FF00u);
    EXPECT_EQ(out.getPixel32(7, 7), 0xFF00FF00u);
}

TEST(TilesheetPixels, DrawingIntoTheSheetsOwnBitmapReadsTheOldPicture) {
    Sheet s;
    Sprite sprite;
    // Tile 0 drawn over the right half and tile 1 over the left: a swap, which only works
    // when both read the picture as it was.
    s.sheet.drawTiles(sprite.graphics(), std::vector<double>{2, 0, 0, 0, 0, 1}, false, kPlain);
    // The clone is drawn into while the source stays unchanged, so its row 1 is what a read of the
    // old picture produces.
    auto copy = s.bmp->clone();
    copy->draw(sprite);
    s.bmp->draw(sprite);
    // Row 0 reads B W R G: tile 0's R G moved right and tile 1's B W moved left, a swap that works
    // only if both tiles read before either wrote.
    EXPECT_EQ(row(*s.bmp, 0, 0, 4), (std::vector<std::uint32_t>{B, W, R, G}));
    EXPECT_EQ(row(*s.bmp, 1, 0, 4), row(*copy, 1, 0, 4));
}

TEST(TilesheetPixels, TilesLieBetweenTheVectorShapesDrawnBeforeAndAfter) {
    Sheet s;
    Sprite sprite;
    Graphics& g = sprite.graphics();
    g.beginFill(0x000000);
    g.drawRect(0, 0, 4, 4);
    s.sheet.drawTiles(g, std::vector<double>{0, 0, 0}, false, kPlain);
    g.drawRect(1, 1, 3, 3);  // the same fill goes on over the tile
    g.endFill();
    BitmapData out(4, 4, true, 0);
    out.draw(sprite);
    // The tile shows at (0, 0), (1, 0) and (0, 1) over the first black rect; (1, 1) is black again
    // because the second rect, drawn after the tile, covers it.
    pixel_probe::expectProbes(out, {{0, 0, R}, {1, 0, G}, {0, 1, G}, {1, 1, 0xFF000000}, {3, 3, 0xFF000000}});
}

}  // namespace
