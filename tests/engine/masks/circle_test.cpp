/*
 * Tests the Circle mask: how its radius and offsets shape the parent's box, how it answers against
 * circles, boxes, grids and sloped grids, and how it draws. It then tests the masks::geometry
 * functions on bare numbers. The mask_kit helpers put each mask on an entity, and circleAt places
 * a circle by its centre. Most pairs are asked from both sides, so an answer must not depend on
 * which mask starts the dispatch.
 */
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/reflect.hpp"
#include "engine/masks/circle.hpp"
#include "engine/masks/geometry.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/sloped_grid.hpp"
#include "engine/zod.hpp"
#include "mask_kit.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using CircleShape = MaskTest;
using CircleTests = MaskTest;
using CircleGrids = MaskTest;

/// A circle of the radius on an entity placed so that its centre is at (cx, cy).
EntityPtr circleAt(std::int32_t radius, double cx, double cy) {
    // The entity sits at the box's top-left corner, one radius left of and above the centre.
    return carrying(std::make_shared<Circle>(radius), cx - radius, cy - radius);
}

// The caller must pass an entity whose mask is a Circle, since the cast is unchecked.
Circle& circleOf(Entity& e) { return static_cast<Circle&>(*e.get_mask()); }

TEST_F(CircleShape, BoxOffsetsAndRadius) {
    auto c = std::make_shared<Circle>(10, 0, 0);
    EntityPtr e = carrying(c, 100, 100);
    EXPECT_EQ(e->originX, 0);
    EXPECT_EQ(e->originY, 0);
    EXPECT_EQ(e->width, 20);
    EXPECT_EQ(e->height, 20);
    EXPECT_EQ(c->centreX(), 110);
    EXPECT_EQ(c->centreY(), 110);
    EXPECT_EQ(c->get_x(), 0) << "x is the box's corner, not the centre";

    // The offset x names the box corner while _x keeps the centre offset: a corner at 5 with
    // radius 10 puts the centre at 15 and the entity's origin at −5.
    EXPECT_EQ(c->set_x(5), 5);
    EXPECT_EQ(c->_x, 15) << "the centre offset follows the corner";
    EXPECT_EQ(e->originX, -5);
    // Shrinking to 4 keeps the centre at 15, so the corner moves to 11 and the box becomes 8 wide.
    EXPECT_EQ(c->set_radius(4), 4);
    EXPECT_EQ(e->width, 8);
    EXPECT_EQ(e->originX, -11) << "the centre stays; the box shrinks around it";
    // Setting the radius to 6 by name also refreshes the cached square, 36.
    EXPECT_TRUE(reflect::set(*c, "radius", Value(std::int32_t(6))));
    EXPECT_EQ(e->width, 12) << "radius by name runs its setter";
    EXPECT_EQ(c->_squaredRadius, 36);

    // A circle of radius 0 never changes its radius, so it keeps the default 1 × 1 box.
    Circle dot(0);
    EXPECT_EQ(dot.get_width(), 1);
    EXPECT_EQ(dot.get_height(), 1);

    double min = 0, max = 0;
    // On the unit axis (0.6, 0.8), the interval is one radius either side, from −6 to 6.
    c->project(0.6, 0.8, min, max);
    EXPECT_EQ(min, -6);
    EXPECT_EQ(max, 6);
}

TEST_F(CircleTests, CirclesAreStrictBoxesCountTouching) {
    struct Pair {
        const char* name;
        double dx, dy;
        bool hit;
    };
    // Two circles of radius 5.
    for (const Pair& p : {Pair{"10 apart", 10, 0, false}, Pair{"9.9 apart", 9.9, 0, true},
                          Pair{"10 apart diagonally", 6, 8, false}, Pair{"9.9 apart diagonally", 6, 7.9, true}}) {
        SCOPED_TRACE(p.name);
        // Two radius-5 circles touch at a centre distance of 10 (straight, or 6 and 8 diagonally),
        // and touching is no hit. At 9.9, or 6 and 7.9, they are closer than 10 and hit.
        EntityPtr a = circleAt(5, 50, 50), b = circleAt(5, 50 + p.dx, 50 + p.dy);
        EXPECT_EQ(a->get_mask()->collide(*b->get_mask()), p.hit);
    }

    struct Box {
        const char* name;
        std::int32_t radius;
        double cx, cy;
        bool hit;
    };
    // Against the 10 × 10 box at (100, 100), as a Hitbox and as a plain mask.
    const Box boxes[] = {
        {"centre 5 left of the left edge", 5, 95, 105, true},
        {"centre 5.1 left of the left edge", 5, 94.9, 105, false},
        {"centre 5 below the bottom edge", 5, 105, 115, true},
        {"centre inside", 5, 102, 103, true},
        {"3 and 4 beyond the corner, radius 5", 5, 113, 114, true},
        {"3 and 4 beyond the corner, radius 4", 4, 113, 114, false},
        {"level with the corner diagonal, radius 4", 4, 113, 113, false},
    };
    // Against boxes, touching counts: a centre 5 from the edge x = 100 hits and 5.1 misses. The
    // corner (110, 110) is √(9 + 16) = 5 from (113, 114), so radius 5 hits and 4 misses; from
    // (113, 113) it is about 4.24 away.
    EntityPtr hitbox = carrying(std::make_shared<Hitbox>(10, 10), 100, 100);
    EntityPtr plain = plainBox(100, 100, 10, 10);
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        EntityPtr c = circleAt(b.radius, b.cx, b.cy);
        EXPECT_EQ(c->get_mask()->collide(*hitbox->get_mask()), b.hit);
        EXPECT_EQ(hitbox->get_mask()->collide(*c->get_mask()), b.hit);
        EXPECT_EQ(c->get_mask()->collide(plain->HITBOX), b.hit);
        EXPECT_EQ(plain->HITBOX.collide(*c->get_mask()), b.hit);
        // collideGridTile takes the box as a centre (105, 105) and half sizes (5, 5), plus the
        // circle's centre, and must agree with the mask tests.
        EXPECT_EQ(circleOf(*c).collideGridTile(105, 105, 5, 5, b.cx, b.cy), b.hit);
    }

    // A circle without a parent answers false against another circle.
    Circle loose(5);
    EntityPtr c = circleAt(5, 0, 0);
    // The other circle has no parent, so this answers false rather than failing.
    EXPECT_FALSE(circleOf(*c).collideCircle(loose));
}

TEST_F(CircleTests, AnyRadiusAnswersAsExactGeometry) {
    // A circle centred at (0, 0) and a 10 × 10 box whose nearest corner is (d, d): they meet
    // exactly when 2 d² <= r², worked out here in whole numbers. d is the largest whole
    // offset inside the radius, then one more; the squares stay below 2^53, so doubles
    // hold them exactly.
    for (const std::int32_t r : {5, 46340, 46341, 50000, 1000000, 60000000}) {
        // For r = 5 this gives 3: 2·3² = 18 ≤ 25 meets, while 4 gives 32 > 25, a miss. The two
        // offsets straddle the edge for every radius.
        const auto inside = static_cast<std::int32_t>(std::floor(r / std::sqrt(2.0)));
        for (const std::int32_t d : {inside, inside + 1}) {
            // The squares are taken in 64 bits. 46340² still fits a signed 32-bit int and 46341²
            // does not, so these radii and the larger ones exercise squares beyond 32 bits.
            const bool exact = 2 * std::int64_t{d} * d <= std::int64_t{r} * r;
            SCOPED_TRACE(std::to_string(r) + " at " + std::to_string(d) + (exact ? ": meets" : ": misses"));
            EntityPtr c = circleAt(r, 0, 0);
            EntityPtr hitbox = carrying(std::make_shared<Hitbox>(10, 10), d, d);
            EntityPtr plain = plainBox(d, d, 10, 10);
            // A 3 × 3 grid of 10-pixel cells whose only solid cell, (0, 0), lies at (d, d): the
            // same square as the boxes, so every mask kind sees the same geometry.
            auto grid = std::make_shared<Grid>(30, 30, 10, 10);
            grid->setTile(0, 0);
            EntityPtr g = carrying(grid, d, d);
            auto sloped = std::make_shared<SlopedGrid>(30, 30, 10, 10);
            sloped->setTile(0, 0, TileType::Solid);
            EntityPtr s = carrying(sloped, d, d);
            EXPECT_EQ(c->get_mask()->collide(*hitbox->get_mask()), exact);
            EXPECT_EQ(c->get_mask()->collide(plain->HITBOX), exact);
            EXPECT_EQ(c->get_mask()->collide(*grid), exact);
            EXPECT_EQ(c->get_mask()->collide(*sloped), exact);
            EXPECT_EQ(circleOf(*c).collideGridTile(d + 5, d + 5, 5, 5, 0, 0), exact);
        }
    }
}

TEST_F(CircleGrids, SolidCellsInTheWindow) {
    // A 3 × 3 grid of 10-pixel cells at (100, 100) whose only solid cell is the middle one,
    // (110, 110) to (120, 120).
    auto grid = std::make_shared<Grid>(30, 30, 10, 10);
    grid->setTile(1, 1);
    EntityPtr g = carrying(grid, 100, 100);
    struct Case {
        const char* name;
        double cx, cy;
        bool hit;
    };
    // All circles have radius 5. Unlike boxes, touching a grid cell is no hit: from (115, 105) the
    // circle reaches y = 110, the cell's top edge, and misses, while 105.5 hits. The corner (110,
    // 110) is √32 ≈ 5.66 from (106, 106) and √18 ≈ 4.24 from (107, 107).
    const Case cases[] = {
        {"bottom point resting exactly on the cell's top edge", 115, 105, false},
        {"half a pixel lower", 115, 105.5, true},
        {"centre over an empty cell, touching the solid one: outside the window", 105, 115, false},
        {"centre over an empty cell, reaching into the solid one", 106, 115, true},
        {"near the corner, the corner outside the radius", 106, 106, false},
        {"near the corner, the corner inside the radius", 107, 107, true},
        {"far outside the grid", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityPtr e = circleAt(5, c.cx, c.cy);
        EXPECT_EQ(e->get_mask()->collide(*grid), c.hit);
        EXPECT_EQ(grid->collide(*e->get_mask()), c.hit);
    }
}

TEST_F(CircleGrids, SlopeTilesByCentreOrCrossingLine) {
    // One 16-pixel tile at (0, 0) of a 3 × 3 sloped grid; the line of slope 1 and offset 0
    // runs from the tile's top-left to its bottom-right corner.
    struct Case {
        const char* name;
        TileType type;
        double slope, yOffset;
        std::int32_t radius;
        double cx, cy;
        bool hit;
    };
    // Stepping d along each axis moves 3 pixels along the normal of y = x. The centres (8 − d, 8 +
    // d) and (8 + d, 8 − d) therefore sit 3 from the line on opposite sides, reached by radius 4
    // but not by radius 2.
    const double d = 3 / std::sqrt(2.0);  // 3 pixels from the line along its normal
    // The TopLeft part's nearest point is the corner (0, 0): √84.5 ≈ 9.19 from (−6.5, −6.5) and
    // √60.5 ≈ 7.78 from (−5.5, −5.5), against radius 8. For BottomLeft, the corner (0, 16) is √85
    // ≈ 9.22 from (−7, 22). The solid tile ends at x = 16: radius 2 from 17 reaches 15, but from
    // 18.5 only 16.5.
    const Case cases[] = {
        {"above-slope, centre in the solid part", TileType::AboveSlope, 1, 0, 2, 12, 4, true},
        {"above-slope, centre on the empty side, the line within the radius", TileType::AboveSlope, 1, 0, 4,
         8 - d, 8 + d, true},
        {"above-slope, centre on the empty side, the line beyond the radius", TileType::AboveSlope, 1, 0, 2,
         8 - d, 8 + d, false},
        {"below-slope, centre in the solid part", TileType::BelowSlope, 1, 0, 2, 4, 12, true},
        {"below-slope, centre on the empty side, line within the radius", TileType::BelowSlope, 1, 0, 4, 8 + d,
         8 - d, true},
        {"below-slope, centre on the empty side, line beyond the radius", TileType::BelowSlope, 1, 0, 2, 8 + d,
         8 - d, false},
        {"a line entirely inside the circle", TileType::BelowSlope, 0, 0, 20, 8, -3, true},
        {"solid tile: box test", TileType::Solid, 0, 0, 2, 17, 8, true},
        {"solid tile: box test, missing", TileType::Solid, 0, 0, 2, 18.5, 8, false},
        {"empty tile", TileType::Empty, 0, 0, 5, 8, 8, false},
        // The line runs on beyond its cell: only the cell's solid part counts.
        {"top-left tile, centre outside the cell in the line's half-plane, 9.2 from the solid part",
         TileType::TopLeft, 0, 0, 8, -6.5, -6.5, false},
        {"top-left tile, centre outside the cell, 7.8 from the solid part", TileType::TopLeft, 0, 0, 8, -5.5, -5.5,
         true},
        {"bottom-left tile, centre left of the cell below the line, 9.2 from the solid part", TileType::BottomLeft,
         0, 0, 8, -7, 22, false},
        {"centre in the cell's empty part, the line within the radius only beyond the cell", TileType::BelowSlope,
         2, 0, 6, 14, 15, false},
        {"the same, reaching the solid part's corner", TileType::BelowSlope, 2, 0, 7, 14, 15, true},
    };
    // In the last two cases the solid part lies below y = 2x, with corners (0, 0), (8, 16) and (0,
    // 16). From (14, 15) the line is 13/√5 ≈ 5.81 away, but at a point past the cell. The nearest
    // solid point is (8, 16), √37 ≈ 6.08 away, so radius 6 misses and 7 hits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = std::make_shared<SlopedGrid>(48, 48, 16, 16);
        grid->setTile(0, 0, c.type, c.slope, c.yOffset);
        EntityPtr g = carrying(grid);
        EntityPtr e = circleAt(c.radius, c.cx, c.cy);
        EXPECT_EQ(e->get_mask()->collide(*grid), c.hit);
        EXPECT_EQ(grid->collide(*e->get_mask()), c.hit);
    }
}

TEST_F(CircleGrids, SlopeTilesAgreeWithARasterisedDisk) {
    // A 4 × 4 sloped grid of 16-pixel tiles at (0, 0), filled at random; slopes and offsets
    // are picked so that every solid part is a polygon with corners on a 2-pixel lattice
    // (no slivers thinner than the raster can see).
    constexpr std::int32_t kTile = 16, kCells = 4;
    const double slopes[] = {-2, -1, -0.5, 0, 0.5, 1, 2};
    const double offsets[] = {-0.5, 0, 0.25, 0.5, 0.75, 1, 1.5};
    const TileType types[] = {TileType::Empty, TileType::Empty, TileType::Solid, TileType::AboveSlope,
                              TileType::AboveSlope, TileType::BelowSlope, TileType::BelowSlope, TileType::TopLeft,
                              TileType::TopRight, TileType::BottomLeft, TileType::BottomRight};
    // The disk is sampled every 1/8 pixel; answers within `band` of touching are not judged.
    constexpr double kStep = 0.125, kBand = 0.75;
    // A fixed seed draws the same grids and probes on every run, so a round named in a failure can
    // be replayed.
    std::mt19937 random(20240611);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    int judged = 0, hits = 0, unclear = 0;
    for (int round = 0; round < 300; ++round) {
        auto grid = std::make_shared<SlopedGrid>(kTile * kCells, kTile * kCells, kTile, kTile);
        for (std::int32_t r = 0; r < kCells; ++r)
            for (std::int32_t c = 0; c < kCells; ++c)
                grid->setTile(c, r, types[pick(0, 10)], slopes[pick(0, 6)], offsets[pick(0, 6)]);
        EntityPtr holder = carrying(grid);
        // Whether a world point lies in the solid part of any cell whose closed box holds it.
        auto solidAt = [&](double px, double py) {
            // A point on a shared edge lies in two closed boxes, so the loop tries the column
            // under it and the one before: px = 16 tries 0 and 1, and px = 10 tries −1 and 0, with
            // −1 skipped below.
            for (std::int32_t c = static_cast<std::int32_t>(std::floor(px / kTile)) - 1; c <= px / kTile; ++c)
                for (std::int32_t r = static_cast<std::int32_t>(std::floor(py / kTile)) - 1; r <= py / kTile; ++r) {
                    const double left = c * kTile, top = r * kTile;
                    if (c < 0 || r < 0 || c >= kCells || r >= kCells) continue;
                    if (px < left || px > left + kTile || py < top || py > top + kTile) continue;
                    const SlopeTile& t = grid->tileAt(c, r);
                    const double lineY = top + t.yOffset + t.slope * (px - left);
                    // A point on the line counts as solid for AboveSlope and not for BelowSlope,
                    // the same rule pointInSlope follows.
                    if (t.type == TileType::Solid || (t.type == TileType::AboveSlope && py <= lineY) ||
                        (t.type == TileType::BelowSlope && py > lineY))
                        return true;
                }
            return false;
        };
        for (int probe = 0; probe < 5; ++probe) {
            const std::int32_t radius = pick(1, 8);
            // Centres range from one tile before the 64-pixel grid to one tile past it, on the
            // same 1/8 lattice the samples use.
            const double cx = pick(-16 * 8, 80 * 8) / 8.0, cy = pick(-16 * 8, 80 * 8) / 8.0;
            // The distance from the centre to the nearest solid sample within radius + band.
            const double reach = radius + kBand;
            double nearest = std::numeric_limits<double>::infinity();
            // Samples start on a multiple of kStep, so they land exactly on cell edges and lattice
            // corners. Only samples within radius plus band count, and nearest stays infinite when
            // none of them is solid.
            for (double y = std::floor((cy - reach) / kStep) * kStep; y <= cy + reach; y += kStep)
                for (double x = std::floor((cx - reach) / kStep) * kStep; x <= cx + reach; x += kStep) {
                    const double d = std::hypot(x - cx, y - cy);
                    if (d <= reach && d < nearest && solidAt(x, y)) nearest = d;
                }
            EntityPtr e = circleAt(radius, cx, cy);
            const bool answer = e->get_mask()->collide(*grid);
            ASSERT_EQ(grid->collide(*e->get_mask()), answer);
            // A solid sample within 0.75 of the circle's edge could fall either way under
            // sampling, so such a probe is only counted as unclear.
            if (std::abs(nearest - radius) <= kBand) {
                ++unclear;
                continue;
            }
            ++judged;
            hits += answer;
            ASSERT_EQ(answer, nearest < radius) << "round " << round << ": radius " << radius << " at " << cx << ", "
                                                << cy << ", nearest solid sample " << nearest;
        }
    }
    // The answers must be mixed, between a fifth and four fifths hits, with few unclear probes, so
    // the random grids exercise both outcomes.
    EXPECT_GT(hits, judged / 5);
    EXPECT_LT(hits, judged * 4 / 5);
    EXPECT_LT(unclear, judged / 5);
}

TEST_F(CircleShape, DrawsOneCircleInScreenCoordinates) {
    auto c = std::make_shared<Circle>(10, 0, 0);
    EntityPtr e = carrying(c, 100, 50);
    ZOD::camera->setTo(30, 20);
    platform::Graphics g;
    // At scale 2 by 3, the centre (110, 60) minus the camera (30, 20) gives (80, 40), drawn at
    // (160, 120). The radius 10 is scaled by the x factor to 20.
    c->debugDraw(g, 2, 3);
    ASSERT_EQ(g.commands().size(), 1u);
    const auto* cmd = std::get_if<platform::Graphics::Circle>(&g.commands()[0]);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->x, (110 - 30) * 2);
    EXPECT_EQ(cmd->y, (60 - 20) * 3);
    EXPECT_EQ(cmd->radius, 20);

    platform::Graphics none;
    Circle loose(3);
    // A parentless circle adds no command.
    loose.debugDraw(none, 1, 1);
    EXPECT_TRUE(none.empty());
}

}  // namespace

namespace {

namespace geometry = vantrel::masks::geometry;

TEST(CircleGeometry, PlainNumbersWithNoEntityAtAll) {
    const double nan = std::nan("");
    using vantrel::masks::TileType;
    const double inf = std::numeric_limits<double>::infinity();
    struct Part {
        const char* name;
        TileType type;
        double slope, yOffset;  // in pixels, on a 16 × 16 cell at (0, 0)
        std::vector<std::pair<double, double>> corners;
    };
    // slopePart lists the corners of the solid part clockwise on screen. With slope 0.5 and offset
    // 12, the line runs from (0, 12) to (8, 16) and cuts the bottom edge, leaving five corners. A
    // part reduced to an edge or a corner keeps two points or one, and a line strictly below the
    // cell leaves none.
    const Part parts[] = {
        {"the top-left half", TileType::AboveSlope, -1, 16, {{0, 0}, {16, 0}, {0, 16}}},
        {"the bottom-left half", TileType::BelowSlope, 1, 0, {{0, 0}, {16, 16}, {0, 16}}},
        {"a line leaving through the bottom: five corners", TileType::AboveSlope, 0.5, 12,
         {{0, 0}, {16, 0}, {16, 16}, {8, 16}, {0, 12}}},
        {"a line above the cell: all solid below it", TileType::BelowSlope, 0, -4,
         {{0, 0}, {16, 0}, {16, 16}, {0, 16}}},
        {"a line below the cell: nothing lies under it", TileType::BelowSlope, 0.5, 17, {}},
        {"strictly below the bottom edge: nothing", TileType::BelowSlope, 0, 16, {}},
        {"on and above the top edge: the edge itself", TileType::AboveSlope, 0, 0, {{0, 0}, {16, 0}}},
        {"above a line through the top-left corner only: that corner", TileType::AboveSlope, -1, 0, {{0, 0}}},
        {"a slope of no number: the corners the point rule calls solid", TileType::AboveSlope, nan, 0,
         {{0, 0}, {16, 0}, {16, 16}, {0, 16}}},
        {"the same below", TileType::BelowSlope, nan, 0, {}},
        {"an endless slope: the same", TileType::AboveSlope, -inf, 0, {{0, 0}, {0, 16}}},
        {"a solid tile is no slope", TileType::Solid, 0, 0, {}},
    };
    const platform::Rectangle cell(0, 0, 16, 16);
    for (const Part& p : parts) {
        SCOPED_TRACE(p.name);
        const geometry::SlopePart part = geometry::slopePart({p.type, p.slope, p.yOffset}, cell);
        std::vector<std::pair<double, double>> corners;
        for (const vantrel::math::Vector& v : part.points()) corners.emplace_back(v.x, v.y);
        EXPECT_EQ(corners, p.corners);
    }
    // Beyond its cell the line is nothing: the disk must reach the cell's solid part.
    // A disc of the given centre and squared radius (the slope test reads no radius).
    const auto disc = [](double x, double y, double radius2) {
        return geometry::Disc{{x, y}, std::sqrt(radius2), radius2};
    };
    const geometry::Slope topLeft{TileType::AboveSlope, -1, 16}, bottomLeft{TileType::BelowSlope, 1, 0};
    EXPECT_FALSE(geometry::circleMeetsSlopeTile(topLeft, cell, disc(-6.5, -6.5, 64)));
    EXPECT_TRUE(geometry::circleMeetsSlopeTile(topLeft, cell, disc(-5.5, -5.5, 64)));
    EXPECT_TRUE(geometry::circleMeetsSlopeTile(topLeft, cell, disc(4, 4, 0)))
        << "a centre in the solid part, with no radius";
    // Below y = x, the centre (10, 8) is on the empty side, |10 − 8| / √2 = √2 from the line. A
    // squared radius of 2 touches and counts, while 1.99 misses.
    EXPECT_TRUE(geometry::circleMeetsSlopeTile(bottomLeft, cell, disc(10, 8, 2)))
        << "a disk touching the line from the empty side";
    EXPECT_FALSE(geometry::circleMeetsSlopeTile(bottomLeft, cell, disc(10, 8, 1.99)));

    const platform::Rectangle box(0, 0, 10, 10);
    // Touching counts for a rectangle but not between two circles, and a NaN centre gives no
    // overlap.
    EXPECT_TRUE(geometry::circleMeetsRect({{-5, 5}, 5, 25}, box)) << "touching an edge";
    EXPECT_FALSE(geometry::circleMeetsRect({{-5.1, 5}, 5, 25}, box));
    EXPECT_FALSE(geometry::circlesOverlap({{0, 0}, 5}, {{10, 0}, 5})) << "touching circles";
    EXPECT_FALSE(geometry::circlesOverlap({{nan, 0}, 5}, {{0, 0}, 5}));
    // The line of a slope tile belongs to the part above it.
    EXPECT_TRUE(geometry::pointInSlope({TileType::AboveSlope, 1, 0}, cell, {8, 8}));
    EXPECT_FALSE(geometry::pointInSlope({TileType::BelowSlope, 1, 0}, cell, {8, 8}));
    // A Solid tile is no slope part, so pointInSlope answers false even for a point inside it.
    EXPECT_FALSE(geometry::pointInSlope({TileType::Solid, 1, 0}, cell, {8, 9}));
}

}  // namespace
