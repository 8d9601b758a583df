#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ios>
#include <limits>
#include <memory>
#include <string>

#include "engine/masks/geometry.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/masklist.hpp"
#include "engine/masks/pixelmask.hpp"
#include "engine/zod.hpp"
#include "mask_kit.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using PixelmaskPairs = MaskTest;
using PixelmaskSource = MaskTest;
using PixelmaskScan = MaskTest;

TEST_F(PixelmaskPairs, OpaqueSquaresByOffset) {
    struct Case {
        const char* name;
        double dx, dy;
        bool aHitsB, bHitsA;
    };
    // Two opaque 10 × 10 masks; b sits at (dx, dy) from a.
    const Case cases[] = {
        {"9 apart: one column overlaps", 9, 0, true, true},
        {"10 apart: touching", 10, 0, false, false},
        {"9 below", 0, 9, true, true},
        {"10 below", 0, 10, false, false},
        {"corners overlapping by a pixel", 9, 9, true, true},
        {"8.5 apart", 8.5, 0, true, true},
        // Half a pixel of overlap: the scan reads b at floor(x - dx), which is -1 under a's
        // last column, while from b's side a's first column lies under b's last one.
        {"9.5 apart", 9.5, 0, false, true},
        {"far apart", 300, -300, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = std::make_shared<Pixelmask>(filled(10, 10)), b = std::make_shared<Pixelmask>(filled(10, 10));
        EntityPtr ea = carrying(a, 50, 50), eb = carrying(b, 50 + c.dx, 50 + c.dy);
        EXPECT_EQ(a->collide(*b), c.aHitsB);
        EXPECT_EQ(b->collide(*a), c.bHitsA);
    }
}

TEST_F(PixelmaskPairs, SolidWhereAlphaIsAboveZero) {
    // The overlap is transparent in one of them: no collision, one column more: collision.
    auto half = filled(10, 10, 0);
    half->fillRect(platform::Rectangle(0, 0, 5, 10), 0xFF00FF00);
    auto a = std::make_shared<Pixelmask>(half), b = std::make_shared<Pixelmask>(filled(10, 10));
    EntityPtr ea = carrying(a), eb = carrying(b, 5, 0);
    EXPECT_FALSE(a->collide(*b));
    eb->x = 4;
    EXPECT_TRUE(a->collide(*b));

    struct Case {
        std::uint32_t argb;
        bool solid;
    };
    for (Case c : {Case{0x00FFFFFF, false}, Case{0x00000000, false}, Case{0x01000000, true}, Case{0x01FFFFFF, true},
                   Case{0xFF123456, true}}) {
        auto p = std::make_shared<Pixelmask>(filled(1, 1, c.argb)), q = std::make_shared<Pixelmask>(filled(1, 1));
        EntityPtr ep = carrying(p, 3, 3), eq = carrying(q, 3, 3);
        EXPECT_EQ(p->collide(*q), c.solid) << std::hex << c.argb;
    }

    // No box test on this platform: never against plain masks or hitboxes, however close;
    // nor without an entity on either side.
    EntityPtr plain = plainBox(0, 0, 10, 10);
    EntityPtr hb = carrying(std::make_shared<Hitbox>(10, 10));
    EXPECT_FALSE(b->collide(plain->HITBOX));
    EXPECT_FALSE(plain->HITBOX.collide(*b));
    EXPECT_FALSE(b->collide(*hb->get_mask()));
    Pixelmask loose(filled(10, 10));
    EXPECT_FALSE(b->collidePixelmask(loose));
}

TEST_F(PixelmaskSource, BitmapsNamesAndReplacement) {
    const std::string invalid = "Invalid Pixelmask source image.";
    EXPECT_EQ(failureOf([] { Pixelmask p{platform::BitmapDataPtr()}; }), invalid);
    EXPECT_EQ(failureOf([] { Pixelmask p(std::string("no/such/image.png")); }), invalid);

    // By name through the engine's bitmap cache: the cached bitmap itself.
    auto cached = filled(6, 4);
    ZOD::_bitmap["cached.png"] = cached;
    auto p = std::make_shared<Pixelmask>(std::string("cached.png"), 2, 3);
    EXPECT_EQ(p->get_data(), cached);
    EXPECT_EQ(p->threshold, 1);
    EntityPtr e = carrying(p, 10, 10);
    EXPECT_EQ(e->width, 6);
    EXPECT_EQ(e->height, 4);
    EXPECT_EQ(e->originX, -2);

    // A new bitmap resizes the box and updates the entity, or the list that holds the mask.
    p->set_data(filled(12, 8));
    EXPECT_EQ(e->width, 12);
    EXPECT_EQ(e->height, 8);
    EXPECT_EQ(failureOf([&] { p->set_data(nullptr); }), invalid);
    EXPECT_EQ(p->get_width(), 12) << "a refused bitmap changes nothing";

    auto inList = std::make_shared<Pixelmask>(filled(5, 5), 20, 0);
    auto list = std::make_shared<Masklist>(inList);
    EntityPtr le = carrying(list);
    EXPECT_EQ(le->width, 25);
    inList->set_data(filled(15, 5));
    EXPECT_EQ(le->width, 35);
}

/// The scan rule read literally, through the bounds-checked pixel reads.
bool scanReference(const platform::BitmapData& a, const platform::BitmapData& b, double px, double py) {
    const platform::Rectangle i =
        platform::Rectangle(0, 0, a.width(), a.height()).intersection(platform::Rectangle(px, py, b.width(), b.height()));
    if (i.isEmpty()) return false;
    for (int x = floorInt32(i.x); x <= floorInt32(i.x + i.width); ++x)
        for (int y = floorInt32(i.y); y <= floorInt32(i.y + i.height); ++y)
            if ((a.getPixel32(x, y) >> 24) > 0 && (b.getPixel32(floorInt32(x - px), floorInt32(y - py)) >> 24) > 0)
                return true;
    return false;
}

TEST_F(PixelmaskScan, AgreesWithTheRuleAndStaysInBounds) {
    // Sparse patterns, so that most offsets miss and the whole overlap is scanned.
    auto a = filled(7, 5, 0), b = filled(4, 6, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            if ((x * 5 + y * 3) % 11 == 0) a->setPixel32(x, y, 0x80FFFFFF);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            if ((x + y * 2) % 7 == 3) b->setPixel32(x, y, 0x01000000);
    int hits = 0;
    for (double px = -8; px <= 8; px += 0.25)
        for (double py = -8; py <= 8; py += 0.25) {
            const bool expected = scanReference(*a, *b, px, py);
            hits += expected;
            ASSERT_EQ(geometry::alphaOverlap(*a, *b, {px, py}), expected) << px << ", " << py;
        }
    EXPECT_GT(hits, 0);

    // Offsets no pixel can reach, and a disposed bitmap, read nothing.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    for (double v : {1e12, -1e12, inf, -inf, nan, 2147483647.0, -2147483648.0}) {
        EXPECT_FALSE(geometry::alphaOverlap(*a, *b, {v, 0})) << v;
        EXPECT_FALSE(geometry::alphaOverlap(*a, *b, {0.5, v})) << v;
    }
    auto gone = filled(10, 10);
    gone->dispose();
    EXPECT_FALSE(geometry::alphaOverlap(*gone, *a, {}));
    EXPECT_FALSE(geometry::alphaOverlap(*a, *gone, {}));
}

}  // namespace
