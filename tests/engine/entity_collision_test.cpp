/*
 * Tests Entity's collision and movement helpers inside a scene: type queries, mask agreement,
 * point and rectangle tests, the moveBy fraction carry, sweeps against walls, angle and target
 * moves, clamping, distances and graphic centring. The box helper builds labelled Probe entities
 * through scene_kit::make and adds them to the fixture's scene, and each test calls updateLists
 * after adding and before querying. Refuse is a mask whose check against a plain Mask always
 * answers no, used to show that either side's mask can veto a hit. Several tests use
 * camera-following entities to check that probing and clamping work in the seen position without
 * changing the stored one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/entity.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"
#include "engine/scene_kit.hpp"
#include "support/scene_test.hpp"

namespace {

using namespace vantrel;
using scene_kit::make;
using scene_kit::Probe;

/// A mask that refuses every plain box it meets.
class Refuse : public Mask {
    VANTREL_OBJECT("test.Refuse")
public:
    // Registers a check for pairs with a plain Mask that returns false, so wherever this check is
    // consulted the pair cannot collide.
    Refuse() {
        addCheck(Mask::kClassName, [](Mask&, Mask&) { return false; });
    }
};
VANTREL_DEFINE_CLASS(Refuse, Mask)

struct EntityCollision : testing_support::SceneTest {
    // Adds to the scene but leaves the list update to the caller, so several boxes can be added
    // before one updateLists.
    std::shared_ptr<Probe> box(std::string label, double x, double y, int w, int h, const std::string& type = "") {
        auto e = make(std::move(label), x, y);
        e->setHitbox(w, h);
        e->set_type(type);
        scene->add(e);
        return e;
    }
};

TEST_F(EntityCollision, CollideFindsTheNewestStrictOverlapAndSkipsItselfAndTheUncollidable) {
    auto me = box("me", 0, 0, 10, 10, "a");
    auto touching = box("touching", 10, 0, 10, 10, "a");
    auto older = box("older", 5, 0, 10, 10, "a");
    auto newer = box("newer", 5, 5, 10, 10, "a");
    auto ghost = box("ghost", 1, 1, 10, 10, "a");
    ghost->collidable = false;
    scene->updateLists();
    // Both older and newer overlap me; the one added later wins.
    EXPECT_EQ(me->collide("a", 0, 0), newer.get());
    newer->set_type("b");
    // Retyping newer takes it out of the "a" search at once, with no list update between.
    EXPECT_EQ(me->collide("a", 0, 0), older.get());
    older->collidable = false;
    // At offset 0 me overlaps itself and ghost and only touches the left edge of touching at x 10;
    // none of these count.
    EXPECT_EQ(me->collide("a", 0, 0), nullptr) << "itself, touching and uncollidable entities are skipped";
    // Moving me by 0.5 makes its 0.5-to-10.5 box overlap the 10-to-20 box of touching.
    EXPECT_EQ(me->collide("a", 0.5, 0), touching.get()) << "half a pixel of overlap";
    me->collidable = false;
    EXPECT_EQ(me->collide("a", 0.5, 0), nullptr) << "an uncollidable entity finds nothing";
    me->collidable = true;
    EXPECT_EQ(me->collide("none", 0.5, 0), nullptr);
    auto outsider = make(std::string("outsider"));
    outsider->setHitbox(10, 10);
    // Without a scene, even an entity with a hitbox finds nothing.
    EXPECT_EQ(outsider->collide("a", 10, 0), nullptr) << "no scene, no hit";
}

TEST_F(EntityCollision, MasksMustAgreeWhenEitherSideHasOne) {
    struct Case {
        const char* name;
        MaskPtr mine, theirs;
        bool hit;
    };
    const Case cases[] = {
        {"no masks", nullptr, nullptr, true},
        {"plain masks", std::make_shared<Mask>(), std::make_shared<Mask>(), true},
        {"mine refuses their hitbox", std::make_shared<Refuse>(), nullptr, false},
        {"theirs refuses my hitbox", nullptr, std::make_shared<Refuse>(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene per case keeps earlier cases' entities out of the query.
        auto s = std::make_shared<Scene>();
        auto me = make(), them = make(std::string(), 5.0, 5.0);
        me->setHitbox(10, 10);
        them->setHitbox(10, 10);
        me->set_mask(c.mine);
        them->set_mask(c.theirs);
        them->set_type("t");
        s->add(me), s->add(them), s->updateLists();
        // A search by type and collideWith on the given entity must agree on every case.
        EXPECT_EQ(me->collide("t", 0, 0) != nullptr, c.hit);
        EXPECT_EQ(me->collideWith(*them, 0, 0) != nullptr, c.hit);
    }
}

TEST_F(EntityCollision, EveryTestLeavesTheStoredPositionBitIdentical) {
    // A fractional camera and stored position mean that adding a probe offset and subtracting it
    // again can change the last bits, which the bit comparison below would catch.
    ZOD::camera->setTo(0.7, -1.3);
    auto me = box("me", 0.1 + 0.2, 1.0 / 3.0, 10, 10, "a");
    me->followCamera = true;
    me->set_mask(std::make_shared<Mask>());
    auto other = box("other", 4, 4, 10, 10, "b");
    scene->updateLists();
    std::vector<EntityPtr> into;
    const std::vector<std::pair<const char*, std::function<void(double)>>> tests = {
        {"collide", [&](double at) { me->collide("b", at, at); }},
        {"collideTypes", [&](double at) { me->collideTypes("b", at, at); }},
        {"collideInto", [&](double at) { me->collideInto("b", at, at, into); }},
        {"collideTypesInto", [&](double at) { me->collideTypesInto("b", at, at, into); }},
        {"collideWith", [&](double at) { me->collideWith(*other, at, at); }},
        {"collidePoint", [&](double at) { me->collidePoint(at, at, 5, 5); }},
        {"collideRect", [&](double at) { me->collideRect(at, at, 5, 5, 2, 2); }},
    };
    // Bit patterns rather than == so that a round trip ending on a nearby double still fails.
    const auto bitsX = std::bit_cast<std::uint64_t>(me->x), bitsY = std::bit_cast<std::uint64_t>(me->y);
    for (const auto& [name, run] : tests)
        for (double at : {0.0, 500.0}) {  // a hit and a miss
            run(at);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(me->x), bitsX) << name << " at " << at;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(me->y), bitsY) << name << " at " << at;
        }
}

TEST_F(EntityCollision, ACameraFollowingEntitysMaskSeesTheProbePosition) {
    ZOD::camera->setTo(50, 0);
    auto me = box("me", 0, 0, 10, 10);
    me->followCamera = true;
    me->set_mask(std::make_shared<Mask>());
    auto wall = box("wall", 5, 0, 10, 10, "solid");
    wall->set_mask(std::make_shared<Mask>());
    scene->updateLists();
    // At offset 0 the box and mask checks agree on the hit even though the camera sits 50 away.
    EXPECT_EQ(me->collide("solid", 0, 0), wall.get()) << "box and mask test the same position";
    // Moving 50 puts me at 50 to 60, clear of the wall at 5 to 15.
    EXPECT_EQ(me->collide("solid", 50, 0), nullptr);
}

TEST_F(EntityCollision, PointAndRectangleEdges) {
    Entity e;
    e.setHitbox(10, 10);
    struct Case {
        const char* name;
        bool got, want;
    };
    // The point test counts the top-left corner and excludes the right edge, while the rectangle
    // test counts a rectangle touching the right or the top edge.
    const Case cases[] = {
        {"point on the right edge", e.collidePoint(0, 0, 10, 5), false},
        {"point on the top-left corner", e.collidePoint(0, 0, 0, 0), true},
        {"point just inside the bottom", e.collidePoint(0, 0, 5, 9.99), true},
        {"point above", e.collidePoint(0, 0, 5, -0.01), false},
        {"point with the entity placed elsewhere", e.collidePoint(100, 0, 105, 5), true},
        {"rectangle touching the right edge", e.collideRect(0, 0, 10, 0, 5, 5), true},
        {"rectangle touching the top edge from above", e.collideRect(0, 0, 0, -5, 5, 5), true},
        {"rectangle a fraction away", e.collideRect(0, 0, 10.01, 0, 5, 5), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(EntityCollision, PointAndRectangleTestsAskTheMaskThroughTheScratchEntity) {
    Entity e;
    e.setHitbox(10, 10);
    e.set_mask(std::make_shared<Refuse>());
    EXPECT_FALSE(e.collidePoint(0, 0, 5, 5));
    // The point check loads the scratch entity at the point with a 1-by-1 box.
    EXPECT_EQ(ZOD::entity->x, 5);
    EXPECT_EQ(ZOD::entity->width, 1);
    EXPECT_FALSE(e.collideRect(0, 0, 2, 3, 4.9, 6.2));
    EXPECT_EQ(ZOD::entity->y, 3);
    // The rectangle's 4.9 by 6.2 reaches the scratch as 4 by 6, so fractional sizes lose their
    // fractions.
    EXPECT_EQ(ZOD::entity->width, 4);
    EXPECT_EQ(ZOD::entity->height, 6);
    e.set_mask(std::make_shared<Mask>());
    EXPECT_TRUE(e.collidePoint(0, 0, 9.5, 9.5));
    EXPECT_TRUE(e.collideRect(0, 0, 9, 9, 3, 3));
    EXPECT_FALSE(e.collideRect(0, 0, 10, 10, 3, 3)) << "the box test accepts a touch, the plain mask's is strict";
}

TEST_F(EntityCollision, TypeListsAreTriedInOrderAndIntoListsAppend) {
    auto me = box("me", 0, 0, 10, 10);
    auto a = box("a", 2, 0, 10, 10, "a");
    auto b = box("b", 4, 0, 10, 10, "b");
    auto b2 = box("b2", 6, 0, 10, 10, "b");
    scene->updateLists();
    const std::vector<std::string> ab = {"a", "b"}, ba = {"b", "a"};
    // With a then b, an "a" hit ends the search even though b and b2 also overlap.
    EXPECT_EQ(me->collideTypes(ab, 0, 0), a.get());
    // With b first, b2, the newest "b", is returned.
    EXPECT_EQ(me->collideTypes(ba, 0, 0), b2.get());
    const std::string_view views[] = {"missing", "a"};
    // A span of string_views works too, and a type with no entities is passed over.
    EXPECT_EQ(me->collideTypes(views, 0, 0), a.get());
    std::vector<EntityPtr> into = {me};
    me->collideTypesInto(ba, 0, 0, into);
    // The existing entry stays first; each type's hits then follow, b2 before b, then a.
    EXPECT_EQ(scene_kit::labels(into), "me b2 b a");
    me->collideInto("a", 50, 0, into);
    // A miss appends nothing.
    EXPECT_EQ(into.size(), 4u);
}

TEST_F(EntityCollision, CollideWithChecksNeitherSceneNorIdentity) {
    Entity a, b(5, 0);
    a.setHitbox(10, 10);
    b.setHitbox(10, 10);
    EXPECT_EQ(a.collideWith(b, 0, 0), &b);
    // Even a against itself at offset 1 overlaps and returns a.
    EXPECT_EQ(a.collideWith(a, 1, 0), &a);
    b.collidable = false;
    EXPECT_EQ(a.collideWith(b, 0, 0), nullptr);
}

TEST_F(EntityCollision, MoveByCarriesTheFractions) {
    struct Case {
        const char* name;
        std::vector<double> steps;
        std::vector<double> moves;
    };
    // Traces: 0.3 moves 0, 0.6 moves 1 leaving -0.4, then -0.4 + 0.3 = -0.1 moves 0. Halves round
    // up: 0.5 moves 1 but -0.5 moves 0, and the carried -0.5 plus -0.1 moves -1.
    const Case cases[] = {
        {"0.3 three times", {0.3, 0.3, 0.3}, {0, 1, 0}},
        {"0.5 four times", {0.5, 0.5, 0.5, 0.5}, {1, 0, 1, 0}},
        {"-0.5 then -0.1", {-0.5, -0.1}, {0, -1}},
        {"-0.6", {-0.6}, {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entity e;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const double before = e.x;
            e.moveBy(c.steps[i], c.steps[i]);
            EXPECT_EQ(e.x - before, c.moves[i]) << "step " << i;
            // Both axes get the same steps, so they must carry identically.
            EXPECT_EQ(e.x, e.y);
        }
    }
}

TEST_F(EntityCollision, ASweepStopsAtAThinWallThatAJumpPassesOver) {
    struct Case {
        const char* name;
        bool sweep;
        bool passThrough;
        double x, y;
    };
    // The wall spans x 14 to 16 and y -100 to 200, and the 10-wide mover goes 20 right and 3 down.
    // A jump checks only x 20 to 30, which is free; a sweep stops at x 4, where its right edge
    // touches 14.
    const Case cases[] = {
        {"jump: the destination is free", false, false, 20, 3},
        {"sweep: stops touching the wall, y still moves", true, false, 4, 3},
        {"sweep with a hook that lets it through", true, true, 20, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Mover : Entity {
            bool through = false;
            // Returning true stops the sweep at the wall; false lets the mover continue through.
            bool moveCollideX(Entity&) override { return !through; }
        };
        auto s = std::make_shared<Scene>();
        auto mover = std::make_shared<Mover>();
        mover->through = c.passThrough;
        mover->setHitbox(10, 10);
        auto wall = std::make_shared<Entity>(14, -100);
        wall->setHitbox(2, 300);
        wall->set_type("solid");
        s->add(mover), s->add(wall), s->updateLists();
        mover->moveBy(20, 3, "solid", c.sweep);
        EXPECT_EQ(mover->x, c.x);
        EXPECT_EQ(mover->y, c.y);
    }
}

TEST_F(EntityCollision, AnUncollidableOrBlockedDestinationDecidesTheStepping) {
    auto mover = box("mover", 0, 0, 10, 10);
    auto wall = box("wall", 25, 0, 10, 10, "solid");
    scene->updateLists();
    mover->moveBy(20, 0, "solid");
    // The destination 20 to 30 overlaps the wall at 25 to 35, so the mover steps until its right
    // edge touches 25.
    EXPECT_EQ(mover->x, 15) << "the destination collides: stepped up to the wall";
    mover->collidable = false;
    mover->moveBy(20, 0, "solid");
    // The uncollidable mover lands at 35 even though the wall reaches there.
    EXPECT_EQ(mover->x, 35) << "an uncollidable mover jumps";
}

TEST_F(EntityCollision, AngleTowardsAndToMoves) {
    Entity e;
    e.moveAtAngle(90, 10);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, -10) << "90 degrees points up";
    e.moveAtAngle(0, 10);
    EXPECT_EQ(e.x, 10);
    Entity t;
    t.moveTowards(100, 0, 5);
    EXPECT_EQ(t.x, 5);
    t.x = 98;
    t.moveTowards(100, 0, 5);
    // From 98, a 5 step would overshoot; moveTowards stops on the target at 100.
    EXPECT_EQ(t.x, 100);
    t.moveTo(40, 7);
    EXPECT_EQ(t.x, 40);
    EXPECT_EQ(t.y, 7);
}

TEST_F(EntityCollision, ClampsKeepTheHitboxBetweenTwoLinesAndTheFarLineWins) {
    struct Case {
        double at, low, high, margin;
        int size, origin;
        double want;
    };
    // Traces: at 90 with size 20 the right edge 110 passes 100 and is pulled back to 80; a margin
    // of 5 moves that line to 95, giving 75; origin 10 puts the box's left edge at x - 10, so x 0
    // becomes 10; a 20 box cannot fit between 0 and 10, and the high line wins with -10.
    const Case cases[] = {
        {90, 0, 100, 0, 20, 0, 80}, {-5, 0, 100, 0, 20, 0, 0},  {50, 0, 100, 0, 20, 0, 50},
        {95, 0, 100, 5, 20, 0, 75}, {0, 0, 100, 0, 20, 10, 10}, {0, 0, 10, 0, 20, 0, -10},
    };
    for (const auto& c : cases) {
        Entity h, v;
        h.x = v.y = c.at;
        h.width = v.height = c.size;
        h.originX = v.originY = c.origin;
        h.clampHorizontal(c.low, c.high, c.margin);
        v.clampVertical(c.low, c.high, c.margin);
        EXPECT_EQ(h.x, c.want) << "from " << c.at;
        EXPECT_EQ(v.y, c.want) << "from " << c.at;
    }
}

TEST_F(EntityCollision, ACameraFollowingEntityMovesAndClampsWithoutDrifting) {
    ZOD::camera->setTo(100, 0);
    Entity e(10, 0);
    e.width = 20;
    e.followCamera = true;
    e.moveBy(5, 0);
    // The move adds to the stored x directly, with no camera added or removed around it.
    EXPECT_EQ(e.x, 15);
    e.clampHorizontal(0, 100);  // reads 115, the right line pulls it to 80 as seen
    EXPECT_EQ(e.get_x(), 80);
    // The stored x is the seen 80 minus the camera's 100.
    EXPECT_EQ(e.x, -20);
}

TEST_F(EntityCollision, Distances) {
    Entity a(0, 0), b(3, 4);
    a.setHitbox(2, 2);
    b.setHitbox(2, 2);
    // Without the flag the distance runs between positions, (0, 0) to (3, 4), giving 5.
    EXPECT_EQ(a.distanceFrom(b), 5);
    // With hitboxes it is the gap between the boxes: x 3 - 2 = 1 and y 4 - 2 = 2, so the square
    // root of 5.
    EXPECT_DOUBLE_EQ(a.distanceFrom(b, true), std::sqrt(1.0 + 4.0));
    EXPECT_EQ(a.distanceToPoint(6, 8), 10);
    // The point (1, 5) lies within the box's x range, so only the y gap 5 - 2 = 3 counts.
    EXPECT_EQ(a.distanceToPoint(1, 5, true), 3);
    // The rectangle starts at x 5, three past the box's right edge at 2, and overlaps it in y.
    EXPECT_EQ(a.distanceToRect(5, 0, 3, 3), 3);
}

TEST_F(EntityCollision, CenterGraphicInRect) {
    Entity e;
    e.centerGraphicInRect();  // no graphic: nothing
    e.set_graphic(std::make_shared<Graphic>());
    e.setHitbox(9, 4);
    e.centerGraphicInRect();
    // The graphic is placed at half the hitbox: 9 / 2 = 4.5 and 4 / 2 = 2.
    EXPECT_EQ(e.get_graphic()->x, 4.5);
    EXPECT_EQ(e.get_graphic()->y, 2);
}

}  // namespace
