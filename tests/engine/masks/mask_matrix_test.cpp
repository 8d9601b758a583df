// Every pair of shapes through the dispatch: which pairs test something (and with whose
// test), which always answer false.
#include <array>
#include <memory>
#include <string>

#include "engine/masks/circle.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/masklist.hpp"
#include "engine/masks/pixelmask.hpp"
#include "engine/masks/polygon.hpp"
#include "engine/masks/sloped_grid.hpp"
#include "mask_kit.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using MaskMatrix = MaskTest;

enum Kind { kMask, kHitbox, kCircle, kGrid, kSloped, kPolygon, kPixel, kList, kKinds };
const char* const kNames[kKinds] = {"Mask", "Hitbox", "Circle", "Grid", "SlopedGrid", "Polygon", "Pixelmask",
                                    "Masklist"};

/// Each shape covers the square (0, 0)-(10, 10) from its entity's position: a circle
/// inscribed in it, every other shape filling it.
EntityPtr shapeAt(Kind kind, double x, double y) {
    switch (kind) {
        case kMask: return plainBox(x, y, 10, 10);
        case kHitbox: return carrying(std::make_shared<Hitbox>(10, 10), x, y);
        case kCircle: return carrying(std::make_shared<Circle>(5), x, y);
        case kGrid: {
            auto g = std::make_shared<Grid>(10, 10, 5, 5);
            g->setRect(0, 0, 2, 2);
            return carrying(g, x, y);
        }
        case kSloped: {
            auto g = std::make_shared<SlopedGrid>(10, 10, 10, 10);
            g->setTile(0, 0, TileType::Solid);
            return carrying(g, x, y);
        }
        case kPolygon:
            return carrying(std::make_shared<Polygon>(std::make_shared<Polygon::Points>(
                                Polygon::Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}})),
                            x, y);
        case kPixel: return carrying(std::make_shared<Pixelmask>(filled(10, 10)), x, y);
        case kList: return carrying(std::make_shared<Masklist>(std::make_shared<Hitbox>(10, 10)), x, y);
        default: return nullptr;
    }
}

// Whether a.collide(b) runs a test at all (the matrix's "false" and "answers false" cells
// are the pairs that never collide): pixel masks only test each other, a sloped grid only
// plain masks, hitboxes and circles.
bool tests(Kind a, Kind b) {
    if (a == kList) return tests(kHitbox, b);
    if (b == kList) return tests(a, kHitbox);
    if (a == kPixel || b == kPixel) return a == kPixel && b == kPixel;
    if (a == kSloped || b == kSloped) {
        const Kind other = a == kSloped ? b : a;
        return other == kMask || other == kHitbox || other == kCircle;
    }
    return true;
}

/// A subclass of a shape under its own name.
class Box2 : public Hitbox {
    VANTREL_OBJECT("test.Box2")
public:
    Box2() : Hitbox(10, 10) {}
};
/// A plain mask that carries the circle's class name.
class Impostor : public Mask {
    VANTREL_OBJECT("com.vantrel.masks.Circle")
};
VANTREL_DEFINE_CLASS(Box2, Hitbox)
VANTREL_DEFINE_CLASS(Impostor, Mask)

TEST_F(MaskMatrix, EveryPairBothWays) {
    // Placements of the second entity: overlapping by 7 px; corners overlapping by 1 px
    // (a box test hits, a true circle test misses); and apart by more than a tile.
    struct Placement {
        const char* name;
        double x, y;
    };
    const Placement placements[] = {{"overlapping", 3, 0}, {"corners", 9, 9}, {"apart", 25, 0}};
    for (int ia = 0; ia < kKinds; ++ia)
        for (int ib = 0; ib < kKinds; ++ib)
            for (const Placement& p : placements) {
                const Kind a = static_cast<Kind>(ia), b = static_cast<Kind>(ib);
                SCOPED_TRACE(std::string(kNames[a]) + " vs " + kNames[b] + ", " + p.name);
                bool expected = tests(a, b);
                if (p.x == 25) expected = false;
                if (p.x == 9 && (a == kCircle || b == kCircle)) expected = false;
                EntityPtr ea = shapeAt(a, 0, 0), eb = shapeAt(b, p.x, p.y);
                TraceCapture trace;
                EXPECT_EQ(maskOf(*ea).collide(maskOf(*eb)), expected);
                EXPECT_EQ(maskOf(*eb).collide(maskOf(*ea)), expected);
                // Only a grid tested against a pixel mask speaks, once per test.
                const bool warns = (a == kGrid && b == kPixel) || (a == kPixel && b == kGrid);
                EXPECT_EQ(trace.lines.size(), warns ? 2u : 0u);
            }
}

TEST_F(MaskMatrix, EntitiesMeetThroughTheirMasks) {
    // The entity-level test runs the box pre-test and then the same dispatch.
    for (int ia = 0; ia < kKinds; ++ia)
        for (int ib = 0; ib < kKinds; ++ib) {
            const Kind a = static_cast<Kind>(ia), b = static_cast<Kind>(ib);
            SCOPED_TRACE(std::string(kNames[a]) + " vs " + kNames[b]);
            EntityPtr ea = shapeAt(a, 0, 0), eb = shapeAt(b, 3, 0);
            TraceCapture quiet;
            EXPECT_EQ(ea->collideWith(*eb, 0, 0) != nullptr, tests(a, b));
            EXPECT_EQ(ea->collideWith(*eb, 30, 0), nullptr);
        }
}

TEST_F(MaskMatrix, DerivedShapesMatchNothingUnderTheirOwnName) {
    // A subclass keeps its base's entries, but no table knows its own name.
    auto a = std::make_shared<Box2>(), b = std::make_shared<Box2>();
    EntityPtr ea = carrying(a), eb = carrying(b, 3, 0), plain = plainBox(3, 0, 10, 10);
    EXPECT_FALSE(a->collide(*b));
    EXPECT_TRUE(a->collide(plain->HITBOX)) << "its own table still answers for plain masks";
}

TEST_F(MaskMatrix, AShapeNamedLikeAnotherIsAnInvalidCastNotAReinterpretation) {
    // A mask that carries a shape's class name without being that shape reaches the
    // shape's test through the table; the checked cast refuses it.
    auto circle = std::make_shared<Circle>(5);
    auto fake = std::make_shared<Impostor>();
    EntityPtr ec = carrying(circle), ef = carrying(fake);
    EXPECT_EQ(failureOf([&] { circle->collide(*fake); }), "Invalid Cast");
    EXPECT_EQ(failureOf([&] { fake->collide(*circle); }), "Invalid Cast");
}

}  // namespace
