// The fast tile paths (whole-pixel offsets, pre-tinted tiles, kept images) against the
// general transform path, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "support/pixel_probe.hpp"
#include "platform/display/tile_cases.hpp"
#include "platform/internal/row_paths.hpp"

namespace {

using platform::BitmapData;
using tile_cases::Case;
using tile_cases::Sheet;
using tile_cases::operator+;

/// Renders through the general path while alive.
struct ReferencePath {
    ReferencePath() { platform::setReferenceTilePath(true); }
    ~ReferencePath() { platform::setReferenceTilePath(false); }
};

std::unique_ptr<BitmapData> reference(const Sheet& s, const Case& c) {
    ReferencePath on;
    return s.render(c);
}

/// The first pixel where the two differ, or success.
::testing::AssertionResult sameBytes(const BitmapData& fast, const BitmapData& ref) {
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const std::uint32_t f = fast.pixels()[y * ref.width() + x], r = ref.pixels()[y * ref.width() + x];
            if (f != r)
                return ::testing::AssertionFailure()
                       << "at (" << x << ", " << y << "): " << pixel_probe::hex(f) << " against " << pixel_probe::hex(r);
        }
    return ::testing::AssertionSuccess();
}

TEST(TilePaths, EveryKindOfRecordMatchesTheGeneralPath) {
    const Sheet sheet;
    for (const Case& c : tile_cases::cases()) {
        const auto ref = reference(sheet, c);
        // Twice: the first frame fills the caches, the second reads them.
        for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(sameBytes(*sheet.render(c), *ref)) << c.name << ", frame " << frame;
    }
}

TEST(TilePaths, EveryKindOfRecordMatchesTheGeneralPathOnEveryRowPath) {
    // The one-pass tinted rows on each instruction set this machine runs.
    const Sheet sheet;
    for (platform::RowPath path : row_paths::here()) {
        const row_paths::On on(path);
        for (const Case& c : tile_cases::cases())
            EXPECT_TRUE(sameBytes(*sheet.render(c), *reference(sheet, c))) << c.name << ", " << row_paths::name(path);
    }
}

TEST(TilePaths, AllCasesInOneBatchMatchTheGeneralPath) {
    // Each tile's images shared by shifted, turned, tinted and plain records of one batch.
    const Sheet sheet;
    Case all{"all", tile_cases::kFull, {}};
    for (const Case& c : tile_cases::cases())
        if (c.flags == tile_cases::kFull) all.records.insert(all.records.end(), c.records.begin(), c.records.end());
    EXPECT_TRUE(sameBytes(*sheet.render(all), *reference(sheet, all)));
}

TEST(TilePaths, TurnedTilesMatchTheGeneralPathOverManyPlacements) {
    // Turned, scaled, flipped and tinted records at random, many across an edge; through
    // every instruction set the rows run on here.
    const Sheet sheet;
    const auto paths = row_paths::here();
    std::uint32_t seed = 5;
    auto next = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    for (int i = 0; i < 400; ++i) {
        Case c{"random", tile_cases::kFull, {}};
        for (int k = 0; k < 3; ++k)
            c.records = c.records + tile_cases::full(next(5200) / 100.0 - 6, next(4400) / 100.0 - 6, next(3),
                                                     (next(2) ? -1 : 1) * (0.4 + next(300) / 100.0),
                                                     (next(2) ? -1 : 1) * (0.4 + next(300) / 100.0), next(3600) / 10.0,
                                                     next(101) / 100.0, next(101) / 100.0, 1, 0.2 + next(81) / 100.0);
        const platform::RowPath p = paths[i % paths.size()];
        const row_paths::On path(p);
        EXPECT_TRUE(sameBytes(*sheet.render(c), *reference(sheet, c))) << "case " << i << ", " << row_paths::name(p);
    }
}

TEST(TilePaths, TheCachesFollowASheetWhoseBitmapChanges) {
    const Sheet sheet;
    const auto cases = tile_cases::cases();
    for (const Case& c : cases) sheet.render(c);  // every tinted tile cached
    const auto before = sheet.render(cases[7]);
    // Changed by a pixel call, then by drawing into it.
    sheet.paint(1);
    for (const Case& c : cases) EXPECT_TRUE(sameBytes(*sheet.render(c), *reference(sheet, c))) << c.name;
    BitmapData stamp(4, 4, true, 0xFF00FF00);
    const platform::Matrix at(1, 0, 0, 1, 3, 2);
    sheet.bitmap->draw(stamp, &at);
    for (const Case& c : cases) EXPECT_TRUE(sameBytes(*sheet.render(c), *reference(sheet, c))) << c.name;
    EXPECT_FALSE(sameBytes(*sheet.render(cases[7]), *before));  // the change shows
}

TEST(TilePaths, TintedCopiesPastTheirMemoryBoundAreDroppedAndMadeAgain) {
    // 48 tints of a 256 × 256 tile hold more pixels than the cache keeps.
    auto bitmap = std::make_shared<BitmapData>(256, 256, true, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            bitmap->setPixel32(x, y, static_cast<std::uint32_t>(x) * 0x01020304u + static_cast<std::uint32_t>(y) * 0x8Fu);
    Case many{"many tints", tile_cases::kFull, {}};
    for (int i = 0; i < 48; ++i)
        many.records = many.records + tile_cases::full(-220 + i % 6, -230 + i / 6, 0, 1, 1, 0, i / 48.0, 0.5, 1 - i / 48.0, 0.9);
    platform::Tilesheet big(bitmap);
    big.addTileRect(platform::Rectangle(0, 0, 256, 256));
    auto render = [&] {
        platform::Sprite s;
        big.drawTiles(s.graphics(), many.records, false, many.flags);
        auto out = std::make_unique<BitmapData>(tile_cases::kW, tile_cases::kH, true, 0x80402010);
        out->draw(s);
        return out;
    };
    std::unique_ptr<BitmapData> ref;
    {
        ReferencePath on;
        ref = render();
    }
    for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(sameBytes(*render(), *ref)) << "frame " << frame;
}

/// More distinct tints of one tile than the copies' budget holds, record i scaled by
/// scale(i), drawn in the same order for a few frames: the general path's pixels each
/// time, the copies within their budget.
void drawCyclicTints(double (*scale)(int)) {
    constexpr int kSide = 48, kDrawn = kSide * 3 / 2;
    auto bitmap = std::make_shared<BitmapData>(kSide, kSide, true, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            bitmap->setPixel32(x, y, (x + y) % 7 == 0 ? 0 : 0xC0000000u | static_cast<std::uint32_t>(x * 5 << 16 | y * 5 << 8 | 0x40));
    platform::Tilesheet sheet(bitmap);
    sheet.addTileRect(platform::Rectangle(0, 0, kSide, kSide));
    const int tints = static_cast<int>(platform::Tilesheet::tintedCopyBudget() / (kSide * kSide)) * 3 / 2;
    Case many{"cyclic tints", tile_cases::kFull, {}};
    for (int i = 0; i < tints; ++i)
        many.records = many.records + tile_cases::full(i % 40 * 3, i / 40 * 3, 0, scale(i), scale(i), 0,
                                                       (i % 97) / 96.0, (i / 97) / 15.0, 0.5, 0.9);
    auto render = [&] {
        platform::Sprite s;
        sheet.drawTiles(s.graphics(), many.records, false, many.flags);
        // Every record whole on the bitmap: one cut away would not take a copy.
        auto out = std::make_unique<BitmapData>(kDrawn + 40 * 3, kDrawn + tints / 40 * 3 + 3, true, 0x80402010);
        out->draw(s);
        return out;
    };
    std::unique_ptr<BitmapData> ref;
    {
        ReferencePath on;
        ref = render();
    }
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(sameBytes(*render(), *ref)) << "frame " << frame;
        EXPECT_GT(sheet.tintedCopyPixels(), 0u);
        EXPECT_LE(sheet.tintedCopyPixels(), platform::Tilesheet::tintedCopyBudget());
    }
}

TEST(TilePaths, MoreTintsThanTheCopiesHoldDrawRightAndStayInBudget) {
    // Upright scaled records take tinted copies, the unscaled ones between them are drawn
    // in one pass.
    drawCyclicTints([](int i) { return 1 + i % 2 * 0.5; });
}

TEST(TilePaths, MoreTintsOfScaledTilesThanTheCopiesHoldDrawRightAndStayInBudget) {
    // Every record would take a copy, each pushing out the one the next needs: the rest
    // are drawn without one.
    drawCyclicTints([](int) { return 1.5; });
}

}  // namespace
