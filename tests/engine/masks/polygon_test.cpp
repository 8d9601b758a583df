#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/reflect.hpp"
#include "engine/masks/circle.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/polygon.hpp"
#include "engine/zod.hpp"
#include "mask_kit.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using PolygonAxes = MaskTest;
using PolygonShape = MaskTest;
using PolygonTests = MaskTest;
using PolygonDraw = MaskTest;

std::shared_ptr<Polygon> polygonOf(std::initializer_list<math::Vector> points) {
    return std::make_shared<Polygon>(std::make_shared<Polygon::Points>(points));
}

/// The right triangle (0, 0), (10, 0), (0, 10): its slanted edge faces down and right.
std::shared_ptr<Polygon> triangle() { return polygonOf({{0, 0}, {10, 0}, {0, 10}}); }
std::shared_ptr<Polygon> square(double size) { return polygonOf({{0, 0}, {size, 0}, {size, size}, {0, size}}); }

TEST_F(PolygonAxes, OnePerDirectionNoneForRepeatedVertices) {
    const double r3 = std::sqrt(3.0);
    struct Case {
        const char* name;
        std::vector<math::Vector> points;
        std::size_t axes;
    };
    const Case cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2},
        {"regular hexagon", {{2, 0}, {1, r3}, {-1, r3}, {-2, 0}, {-1, -r3}, {1, -r3}}, 3},
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 3},
        {"square with a repeated vertex", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 2},
        {"triangle with its first vertex repeated last", {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 3},
        {"all vertices on one point", {{5, 5}, {5, 5}, {5, 5}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon p(std::make_shared<Polygon::Points>(c.points));
        ASSERT_EQ(p._axes.size(), c.axes);
        for (const math::Vector& a : p._axes) {
            EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y));
            EXPECT_NEAR(a.length(), 1, 1e-12);
        }
    }
    // Of two parallel edges the later one's axis stays.
    Polygon sq(std::make_shared<Polygon::Points>(Polygon::Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    ASSERT_EQ(sq._axes.size(), 2u);
    EXPECT_EQ(sq._axes[0].x, 1);
    EXPECT_EQ(sq._axes[0].y, 0);
    EXPECT_EQ(sq._axes[1].x, 0);
    EXPECT_EQ(sq._axes[1].y, 1);

    // A repeated vertex does not weaken the test: the real edges still separate.
    auto repeated = polygonOf({{0, 0}, {10, 0}, {10, 0}, {0, 10}});
    EntityPtr e = carrying(repeated);
    EntityPtr box = carrying(std::make_shared<Hitbox>(4, 4), 6, 6);
    EXPECT_FALSE(repeated->collide(*box->get_mask()));
}

TEST_F(PolygonShape, FactoriesAndFailures) {
    auto p = Polygon::createPolygon(4, 10);
    const double expected[4][2] = {{0, 10}, {10, 0}, {20, 10}, {10, 20}};
    ASSERT_EQ(p->get_points()->size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR((*p->get_points())[i].x, expected[i][0], 1e-9);
        EXPECT_NEAR((*p->get_points())[i].y, expected[i][1], 1e-9);
    }
    EXPECT_EQ(p->origin.x, 10);
    EXPECT_EQ(p->origin.y, 10);
    EntityPtr e = carrying(p, 100, 100);
    EXPECT_EQ(e->originX, 0);
    EXPECT_EQ(e->originY, 0);
    EXPECT_EQ(e->width, 20);
    EXPECT_EQ(e->height, 20);
    EXPECT_EQ(Polygon::createPolygon(3, 100, 90)->get_angle(), 90);

    // Pairs of numbers: the second of each pair is x, the first y; a missing last one is 0.
    struct Case {
        std::vector<double> numbers;
        std::vector<math::Vector> points;
    };
    for (const Case& c : {Case{{1, 2, 3, 4, 5, 6}, {{2, 1}, {4, 3}, {6, 5}}},
                          Case{{1, 2, 3, 4, 5}, {{2, 1}, {4, 3}, {0, 5}}}}) {
        auto q = Polygon::createFromArray(c.numbers);
        ASSERT_EQ(q->get_points()->size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i)
            EXPECT_TRUE((*q->get_points())[i].equals(c.points[i])) << i;
        EXPECT_EQ(q->origin.x, 0);
    }

    const std::string tooFew = "The polygon needs at least 3 sides.";
    EXPECT_EQ(failureOf([] { Polygon::createPolygon(2); }), tooFew);
    EXPECT_EQ(failureOf([] { Polygon::createFromArray({1, 2, 3, 4}); }), tooFew);
    EXPECT_EQ(failureOf([] { polygonOf({{0, 0}, {1, 1}}); }), tooFew);
    EXPECT_EQ(failureOf([] { Polygon p(nullptr); }), tooFew);
}

TEST_F(PolygonShape, RotationTurnsTheCallersPointsAndKeepsTheBoxCurrent) {
    auto points = std::make_shared<Polygon::Points>(Polygon::Points{{10, 0}, {10, 10}, {0, 10}});
    auto p = std::make_shared<Polygon>(points);
    EXPECT_EQ(p->get_points(), points) << "the caller's list, not a copy";
    EntityPtr e = carrying(p, 50, 50);
    EXPECT_EQ(p->set_angle(90), 90);
    EXPECT_NEAR((*points)[0].x, 0, 1e-12);
    EXPECT_NEAR((*points)[0].y, -10, 1e-12) << "positive angles turn counter-clockwise on screen";
    EXPECT_NEAR((*points)[2].x, 10, 1e-12);
    EXPECT_NEAR((*points)[2].y, 0, 1e-12);
    EXPECT_EQ(e->originY, 10) << "the box now reaches 10 above the entity";
    EXPECT_EQ(e->height, 10);
    EXPECT_EQ(reflect::toNumber(reflect::get(*p, "angle")), 90);

    // The same angle again does nothing: points stay, the entity is not rewritten.
    const Polygon::Points before = *points;
    e->originY = 99;
    p->set_angle(90);
    EXPECT_EQ(e->originY, 99);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE((*points)[i].equals(before[i]));
    // The axes turn with the points: still one per edge of the triangle.
    EXPECT_EQ(p->_axes.size(), 3u);
    reflect::set(*p, "angle", Value(0.0));
    EXPECT_NEAR((*points)[0].x, 10, 1e-9);
    EXPECT_EQ(e->originY, 0) << "writing the angle by name runs its setter";

    // Detached, every turn still moves the polygon's own box; only the entity write waits
    // for an entity.
    auto loose = Polygon::createPolygon(3, 20, 90);
    const auto boxOf = [](const Polygon& q) {
        const LocalBox b = q.localBox();
        return std::vector<std::int32_t>{b.x, b.y, b.width, b.height};
    };
    EXPECT_EQ(boxOf(*loose), (std::vector<std::int32_t>{3, 10, 35, 30}));
    loose->rotate(-90);
    EXPECT_EQ(boxOf(*loose), (std::vector<std::int32_t>{0, 3, 30, 35}));

    // New points: new axes and a new box.
    auto sq = std::make_shared<Polygon::Points>(Polygon::Points{{0, 0}, {30, 0}, {30, 30}, {0, 30}});
    p->set_points(sq);
    EXPECT_EQ(p->_axes.size(), 2u);
    EXPECT_EQ(e->width, 30);
}

TEST_F(PolygonShape, TheBoundingBoxRoundsHalfUp) {
    struct Case {
        double from, to;
        std::int32_t x, width;
    };
    for (Case c : {Case{-0.5, 9.5, 0, 10}, Case{-0.6, 9.4, -1, 10}, Case{0.5, 10.5, 1, 10}, Case{0.2, 11.0, 0, 11},
                   Case{-2.5, -1.5, -2, 1}}) {
        SCOPED_TRACE(c.from);
        auto p = polygonOf({{c.from, c.from}, {c.to, c.from}, {c.from, c.to}});
        p->set_x(3);
        EntityPtr e = carrying(p);
        EXPECT_EQ(e->originX, -(c.x + 3));
        EXPECT_EQ(e->width, c.width);
        EXPECT_EQ(e->originY, -c.x);
        EXPECT_EQ(e->height, c.width);
    }
}

TEST_F(PolygonTests, SeparatingAxesAgainstBoxesAndPolygons) {
    struct Case {
        const char* name;
        double x, y;  // where the second shape sits; the triangle is at (0, 0)
        bool hit;
    };
    // A 4 × 4 square, as a Hitbox, a plain mask and a polygon, near the triangle's slanted
    // edge: the boxes overlap in every case, the shapes only while the corner (x, y) is on
    // or inside the edge x + y = 10.
    const Case cases[] = {
        {"corner inside", 4, 4, true},
        {"corner on the edge: touching collides", 5, 5, true},
        {"corner beyond the edge", 6, 6, false},
        {"corner a tenth beyond", 5.05, 5.05, false},
        {"past the box entirely", 11, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = triangle();
        EntityPtr et = carrying(t);
        EntityPtr hb = carrying(std::make_shared<Hitbox>(4, 4), c.x, c.y);
        EntityPtr plain = plainBox(c.x, c.y, 4, 4);
        auto sq = square(4);
        EntityPtr es = carrying(sq, c.x, c.y);
        EXPECT_EQ(t->collide(*hb->get_mask()), c.hit);
        EXPECT_EQ(hb->get_mask()->collide(*t), c.hit);
        EXPECT_EQ(t->collide(plain->HITBOX), c.hit);
        EXPECT_EQ(plain->HITBOX.collide(*t), c.hit);
        EXPECT_EQ(t->collide(*sq), c.hit);
        EXPECT_EQ(sq->collide(*t), c.hit);
    }
    // Squares sharing an edge collide; a fraction of a pixel apart they do not.
    for (double gap : {0.0, 0.01}) {
        auto a = square(10), b = square(10);
        EntityPtr ea = carrying(a), eb = carrying(b, 10 + gap, 3);
        EXPECT_EQ(a->collide(*b), gap == 0);
    }
    // The mask offset moves the shape.
    auto moved = triangle();
    moved->set_x(100);
    EntityPtr em = carrying(moved);
    EntityPtr near = carrying(std::make_shared<Hitbox>(4, 4), 104, 4);
    EXPECT_TRUE(moved->collide(*near->get_mask()));
    // Without an entity of its own a polygon collides with nothing.
    auto loose = square(10);
    auto other = square(10);
    EntityPtr eo = carrying(other);
    EXPECT_FALSE(loose->collidePolygon(*other));
    EXPECT_FALSE(loose->collideMask(eo->HITBOX));
}

TEST_F(PolygonTests, CirclesInsideOrNearAnEdge) {
    struct Case {
        const char* name;
        std::int32_t radius;
        double cx, cy;
        bool hit;
    };
    // A 200 × 200 square polygon at (0, 0).
    const Case cases[] = {
        {"deep inside, far from every edge", 5, 100, 100, true},
        {"touching the right edge from outside", 5, 205, 100, true},
        {"just clear of the right edge", 5, 205.1, 100, false},
        {"near a corner, the corner within the radius", 5, 203, 204, true},
        {"near a corner, the corner beyond the radius", 4, 203, 204, false},
        {"far away", 5, -50, -50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = square(200);
        EntityPtr ep = carrying(p);
        EntityPtr ec = carrying(std::make_shared<Circle>(c.radius), c.cx - c.radius, c.cy - c.radius);
        EXPECT_EQ(p->collide(*ec->get_mask()), c.hit);
        EXPECT_EQ(ec->get_mask()->collide(*p), c.hit);
    }
}

TEST_F(PolygonTests, GridCellsAsBoxes) {
    struct Case {
        const char* name;
        double gx, gy;           // the grid's entity
        std::int32_t originX;    // written by hand into the grid's entity after assigning
        double px, py;           // the triangle's entity
        bool hit;
    };
    // A 10 × 10 grid of 10-pixel cells whose only solid cell is (5, 5).
    const Case cases[] = {
        {"the triangle's corner region over the cell", 0, 0, 0, 46, 46, true},
        {"the slanted edge touching the cell's corner", 0, 0, 0, 45, 45, true},
        {"boxes overlapping, the slanted edge clear of the cell", 0, 0, 0, 41, 41, false},
        {"over empty cells only", 0, 0, 0, 10, 10, false},
        {"outside the grid", 0, 0, 0, -500, 30, false},
        {"the grid moved", -300, -300, 0, -254, -254, true},
        // Cells sit at the grid's own corner (entity position plus offset), whatever the
        // entity's origin says: inside a mask list that origin is the list's union.
        {"an origin written by hand does not move the cells", 0, 0, -100, 46, 46, true},
        {"... nor put cells where the origin would", 0, 0, -100, 146, 46, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = std::make_shared<Grid>(100, 100, 10, 10);
        grid->setTile(5, 5);
        EntityPtr eg = carrying(grid, c.gx, c.gy);
        eg->originX = c.originX;
        auto t = triangle();
        EntityPtr et = carrying(t, c.px, c.py);
        EXPECT_EQ(t->collide(*grid), c.hit);
        EXPECT_EQ(grid->collide(*t), c.hit);
    }
    // A solid grid is hit wherever the polygon lies on it; neither side may be loose.
    auto grid = std::make_shared<Grid>(100, 100, 10, 10);
    grid->setRect(0, 0, 10, 10);
    EntityPtr eg = carrying(grid);
    auto t = triangle();
    EXPECT_FALSE(t->collideGrid(*grid));
    EntityPtr et = carrying(t, 73.5, 12.25);
    EXPECT_TRUE(t->collide(*grid));
}

TEST_F(PolygonDraw, FilledOutlineAndOrigin) {
    using Op = platform::Graphics::Op;
    auto t = triangle();
    t->origin.setTo(2, 3);
    EntityPtr e = carrying(t, 20, 10);
    ZOD::camera->setTo(5, 5);
    platform::Graphics g;
    t->debugDraw(g, 2, 1);
    const std::vector<Op> ops = {Op::BeginFill, Op::MoveTo, Op::LineTo, Op::LineTo, Op::LineTo, Op::EndFill, Op::Circle};
    ASSERT_EQ(opsOf(g), ops);
    using G = platform::Graphics;
    const auto& c = g.commands();
    EXPECT_EQ(std::get<G::BeginFill>(c[0]).color, 0x0000FFu);
    EXPECT_DOUBLE_EQ(std::get<G::BeginFill>(c[0]).alpha, 0.3);
    EXPECT_EQ(std::get<G::MoveTo>(c[1]).x, (0 + 15) * 2) << "the path starts at the last vertex";
    EXPECT_EQ(std::get<G::MoveTo>(c[1]).y, 10 + 5);
    EXPECT_EQ(std::get<G::LineTo>(c[3]).x, (10 + 15) * 2);
    EXPECT_EQ(std::get<G::Circle>(c[6]).x, (2 + 15) * 2);
    EXPECT_EQ(std::get<G::Circle>(c[6]).y, 3 + 5);
    EXPECT_EQ(std::get<G::Circle>(c[6]).radius, 2) << "the origin's mark is not scaled";
}

}  // namespace

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using PolygonCrossChecks = MaskTest;

/// Separating axes read plainly: every axis of both, each projection a loop over the
/// points in world coordinates.
bool separatedByTheRule(const Polygon& a, double ax, double ay, const Polygon& b, double bx, double by) {
    auto interval = [](const Polygon& p, double x, double y, const math::Vector& axis) {
        double lo = INFINITY, hi = -INFINITY;
        for (const math::Vector& v : *p.get_points()) {
            lo = std::min(lo, (v.x + x) * axis.x + (v.y + y) * axis.y);
            hi = std::max(hi, (v.x + x) * axis.x + (v.y + y) * axis.y);
        }
        return std::pair{lo, hi};
    };
    for (const Polygon* owner : {&a, &b})
        for (const math::Vector& axis : owner->_axes) {
            const auto [aLo, aHi] = interval(a, ax, ay, axis);
            const auto [bLo, bHi] = interval(b, bx, by, axis);
            if (bHi < aLo || bLo > aHi) return true;
        }
    return false;
}

TEST_F(PolygonCrossChecks, PolygonPairsAgreeWithPlainProjections) {
    std::mt19937 random(3);
    auto real = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
    int hits = 0;
    for (int round = 0; round < 600; ++round) {
        // Up to 80 sides: small polygons go through the packed projections, large ones not.
        const int sidesA = static_cast<int>(real(3, 80)), sidesB = static_cast<int>(real(3, 12));
        auto a = Polygon::createPolygon(sidesA, real(2, 30), real(0, 360));
        auto b = Polygon::createPolygon(sidesB, real(2, 30), real(0, 360));
        EntityPtr ea = carrying(a, real(0, 60), real(0, 60)), eb = carrying(b, real(0, 60), real(0, 60));
        const bool expected = !separatedByTheRule(*a, ea->x, ea->y, *b, eb->x, eb->y);
        hits += expected;
        ASSERT_EQ(a->collide(*b), expected) << "round " << round;
        ASSERT_EQ(b->collide(*a), expected) << "round " << round;
    }
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, 500);
}

TEST_F(PolygonCrossChecks, GridsAgreeWithTestingEveryCell) {
    // The grid test skips the cells beyond the polygon's extent; testing every solid cell
    // as a plain box must give the same answers.
    std::mt19937 random(5);
    auto real = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
    int hits = 0;
    for (int round = 0; round < 300; ++round) {
        auto grid = std::make_shared<Grid>(120, 90, 12, 9);
        for (int r = 0; r < grid->rows; ++r)
            for (int c = 0; c < grid->columns; ++c) grid->setTileXY(c, r, real(0, 1) < 0.08);
        EntityPtr eg = carrying(grid, real(-20, 20), real(-20, 20));
        auto p = Polygon::createPolygon(static_cast<int>(real(3, 9)), real(3, 25), real(0, 360));
        EntityPtr ep = carrying(p, real(-60, 150), real(-60, 120));
        bool expected = false;
        for (int r = 0; r < grid->rows && !expected; ++r)
            for (int c = 0; c < grid->columns && !expected; ++c) {
                if (!grid->getTileXY(c, r)) continue;
                EntityPtr cell = plainBox(eg->x + c * 12, eg->y + r * 9, 12, 9);
                expected = p->collide(cell->HITBOX);
            }
        hits += expected;
        ASSERT_EQ(p->collide(*grid), expected) << "round " << round;
    }
    EXPECT_GT(hits, 30);
}

}  // namespace
