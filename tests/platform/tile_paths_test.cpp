// The fast tile paths (whole-pixel offsets, pre-tinted tiles, kept images) against the
// general transform path, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/pixel_probe.hpp"
#include "platform/tile_cases.hpp"

namespace {

using platform::BitmapData;
using tile_cases::Case;
using tile_cases::Sheet;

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

TEST(TilePaths, AllCasesInOneBatchMatchTheGeneralPath) {
    // Each tile's images shared by shifted, turned, tinted and plain records of one batch.
    const Sheet sheet;
    Case all{"all", tile_cases::kFull, {}};
    for (const Case& c : tile_cases::cases())
        if (c.flags == tile_cases::kFull) all.records.insert(all.records.end(), c.records.begin(), c.records.end());
    EXPECT_TRUE(sameBytes(*sheet.render(all), *reference(sheet, all)));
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

}  // namespace
