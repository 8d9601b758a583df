// Shapes inside mask lists must answer exactly as the same shapes do on their own: the
// list's union box (written into the entity) is no member's box.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/masks/circle.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/masklist.hpp"
#include "engine/masks/polygon.hpp"
#include "engine/masks/sloped_grid.hpp"
#include "mask_kit.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using MasklistNesting = MaskTest;
using MasklistPlacement = MaskTest;

std::shared_ptr<Polygon> polygonOf(std::initializer_list<math::Vector> points) {
    return std::make_shared<Polygon>(std::make_shared<Polygon::Points>(points));
}

/// A 64 × 64 grid of 16-pixel tiles whose top row is solid.
std::shared_ptr<Grid> topRowGrid() {
    auto g = std::make_shared<Grid>(64, 64, 16, 16);
    g->setRect(0, 0, 4, 1);
    return g;
}

TEST_F(MasklistNesting, AListAddedAfterAttachingPassesTheEntityDown) {
    EntityPtr target = plainBox(0, 0, 10, 10);
    auto outer = std::make_shared<Masklist>();
    EntityPtr e = carrying(outer, 5, 5);
    auto circle = std::make_shared<Circle>(10);
    auto deeper = std::make_shared<Hitbox>(4, 4, 200, 0);
    auto inner = std::make_shared<Masklist>(circle, std::make_shared<Masklist>(deeper));
    outer->add(inner);
    EXPECT_EQ(inner->parent, e.get());
    EXPECT_EQ(circle->parent, e.get());
    EXPECT_EQ(deeper->parent, e.get()) << "the whole added subtree";
    EXPECT_TRUE(outer->collide(target->HITBOX));
    EXPECT_TRUE(e->collideWith(*target, 5, 5) != nullptr);
    EXPECT_EQ(e->width, 204) << "the union reaches the deepest child";

    // Taking the inner list out clears the entity from all of it.
    outer->remove(inner);
    EXPECT_EQ(inner->parent, nullptr);
    EXPECT_EQ(circle->parent, nullptr);
    EXPECT_EQ(deeper->parent, nullptr);
    EXPECT_EQ(failureOf([&] { inner->collide(target->HITBOX); }), "Mask must be attached to a parent Entity");
}

TEST_F(MasklistPlacement, SmallestCases) {
    struct Case {
        const char* name;
        std::function<bool()> run;
        bool hit;
    };
    // Each case builds an entity at (0, 0) whose list holds a far hitbox, so that the union
    // box differs from the member's own, and the member under test.
    auto listed = [](const MaskPtr& member) {
        return carrying(std::make_shared<Masklist>(std::make_shared<Hitbox>(8, 8, 0, -40), member));
    };
    const Case cases[] = {
        {"a plain box on a listed grid's solid row",
         [&] {
             EntityPtr l = listed(topRowGrid()), box = plainBox(20, 4, 8, 8);
             return box->HITBOX.collide(*l->get_mask());
         },
         true},
        {"a plain box 36 px above a listed grid",
         [&] {
             EntityPtr l = listed(topRowGrid()), box = plainBox(20, -36, 8, 8);
             return box->HITBOX.collide(*l->get_mask());
         },
         false},
        {"a plain box on a listed sloped grid's solid row",
         [&] {
             auto g = std::make_shared<SlopedGrid>(64, 64, 16, 16);
             g->setRect(0, 0, 4, 1);
             EntityPtr l = listed(g), box = plainBox(20, 4, 8, 8);
             return l->get_mask()->collide(box->HITBOX);
         },
         true},
        {"a plain box 2 px above a listed grid",
         [&] {
             EntityPtr l = listed(topRowGrid()), box = plainBox(20, -10, 8, 8);
             return box->HITBOX.collide(*l->get_mask());
         },
         false},
        {"a polygon between two listed hitboxes 100 px apart",
         [&] {
             EntityPtr l = carrying(std::make_shared<Masklist>(std::make_shared<Hitbox>(10, 10),
                                                               std::make_shared<Hitbox>(10, 10, 100, 0)));
             EntityPtr p = carrying(polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 50, 0);
             return p->get_mask()->collide(*l->get_mask());
         },
         false},
        {"a polygon on a listed grid's solid row",
         [&] {
             EntityPtr l = listed(topRowGrid());
             EntityPtr p = carrying(polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 20, 2);
             return p->get_mask()->collide(*l->get_mask());
         },
         true},
        {"a polygon over a listed grid's empty space",
         [&] {
             EntityPtr l = listed(topRowGrid());
             EntityPtr p = carrying(polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 20, 36);
             return l->get_mask()->collide(*p->get_mask());
         },
         false},
        {"a box on the left part of a listed polygon, through the entity test",
         [&] {
             auto square = polygonOf({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
             EntityPtr l = carrying(std::make_shared<Masklist>(square));
             EntityPtr box = plainBox(-9, -9, 4, 4);
             return box->collideWith(*l, -9, -9) != nullptr;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.hit);
    }

    // The listed polygon's real box is what the entity holds.
    auto square = polygonOf({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
    square->set_x(3);
    EntityPtr l = carrying(std::make_shared<Masklist>(square));
    EXPECT_EQ(l->originX, 7);
    EXPECT_EQ(l->originY, 10);
    EXPECT_EQ(l->width, 20);
    EXPECT_EQ(l->height, 20);
}

/// Each member factory makes a fresh shape; the list and the lone copy must agree.
struct Member {
    const char* name;
    std::function<MaskPtr()> make;
};

const Member kMembers[] = {
    {"grid",
     [] {
         auto g = std::make_shared<Grid>(64, 64, 16, 16, 4, 6);
         g->setRect(0, 0, 4, 1);
         g->setTile(2, 2);
         return MaskPtr(g);
     }},
    {"sloped grid",
     [] {
         auto g = std::make_shared<SlopedGrid>(64, 64, 16, 16, 4, 6);
         g->setRect(0, 0, 4, 1);
         g->setTile(1, 2, TileType::TopLeft);
         g->setTile(2, 2, TileType::BelowSlope, 0.5, 0.25);
         return MaskPtr(g);
     }},
    {"hitbox", [] { return MaskPtr(std::make_shared<Hitbox>(20, 10, 5, -3)); }},
    {"polygon", [] { return MaskPtr(polygonOf({{-10, -10}, {10, -10}, {-10, 10}})); }},
    {"circle", [] { return MaskPtr(std::make_shared<Circle>(9, 3, 2)); }},
};

/// The shapes that test the members: a plain box, a hitbox, a circle and a polygon.
const Member kProbes[] = {
    {"plain box", [] { return MaskPtr(); }},
    {"hitbox", [] { return MaskPtr(std::make_shared<Hitbox>(9, 6, -2, 1)); }},
    {"circle", [] { return MaskPtr(std::make_shared<Circle>(5)); }},
    {"polygon", [] { return MaskPtr(Polygon::createPolygon(4, 6)); }},
};

TEST_F(MasklistPlacement, MembersAnswerAsTheSameShapesOutsideAList) {
    for (const Member& member : kMembers)
        for (const bool nested : {false, true}) {
            SCOPED_TRACE(std::string(member.name) + (nested ? ", in a list added after attaching" : ", listed"));
            // The list is attached first and filled afterwards; a far hitbox widens its union.
            auto list = std::make_shared<Masklist>();
            EntityPtr inList = carrying(list, 100, 100);
            list->add(std::make_shared<Hitbox>(8, 8, -400, -300));
            if (nested) {
                auto inner = std::make_shared<Masklist>();
                list->add(inner);
                inner->add(member.make());
            } else {
                list->add(member.make());
            }
            EntityPtr alone = carrying(member.make(), 100, 100);
            for (const Member& probe : kProbes) {
                int hits = 0;
                // Quarter-pixel positions: no probe merely touches a member, where the
                // entities' strict box pre-test and the touching-counts shape tests differ.
                for (double y = 70.25; y <= 180; y += 5.5)
                    for (double x = 70.25; x <= 180; x += 5.5) {
                        const MaskPtr shape = probe.make();
                        EntityPtr p = shape ? carrying(shape, x, y) : plainBox(x, y, 10, 7, 2, 3);
                        Mask& pm = maskOf(*p);
                        const bool expected = pm.collide(*alone->get_mask());
                        hits += expected;
                        SCOPED_TRACE(std::string(probe.name) + " at " + std::to_string(x) + ", " + std::to_string(y));
                        ASSERT_EQ(pm.collide(*list), expected);
                        ASSERT_EQ(list->collide(pm), expected);
                        ASSERT_EQ(p->collideWith(*inList, x, y) != nullptr, p->collideWith(*alone, x, y) != nullptr);
                    }
                // Sloped grids and polygons never meet; every other pair hits somewhere.
                const bool never = std::string(member.name) == "sloped grid" && std::string(probe.name) == "polygon";
                if (never) EXPECT_EQ(hits, 0) << probe.name;
                else EXPECT_GT(hits, 0) << probe.name;
            }
        }
}

}  // namespace
