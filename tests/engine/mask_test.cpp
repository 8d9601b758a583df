/*
 * Tests how Mask::collide picks a check by class name, what a mask needs before it may collide,
 * the strict box test with its camera offset, attaching masks to entities, and projecting a
 * parent's box. The test masks register checks with addCheck under the other side's class name.
 * Each check logs its run into the shared `ran` list, so a test can read which check ran, on which
 * side and in which order. The fixture re-runs ZOD::staticInit and clears the log around every
 * test, since both are global.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.hpp"
#include "engine/entity.hpp"
#include "engine/mask.hpp"
#include "engine/zod.hpp"

namespace {

using namespace vantrel;

// Global log written by the test masks' lambdas; it is cleared right before each dispatch, so only
// that call's path remains.
std::vector<std::string> ran;

/// A shape with its own entries: against itself it records and agrees, against a plain
/// Mask it records and refuses (so an answer of false is seen to end the dispatch).
class Shape : public Mask {
    VANTREL_OBJECT("test.Shape")
public:
    Shape() {
        addCheck(Shape::kClassName, [](Mask& self, Mask& other) {
            ran.push_back(std::string(self.className()) + ".collideShape(" + std::string(other.className()) + ")");
            return true;
        });
        // Returning false shows that a check's answer is final: no other table is tried after it.
        addCheck(Mask::kClassName, [](Mask& self, Mask& other) {
            ran.push_back(std::string(self.className()) + ".refuseMask(" + std::string(other.className()) + ")");
            return false;
        });
    }
    int updates = 0;
    void update() override { ++updates; }
};

/// A subclass of a shape under its own name: it matches nothing under that name.
class SubShape : public Shape {
    VANTREL_OBJECT("test.SubShape")
};

/// Stands where a mask list will: it answers every test itself.
class FakeList : public Mask {
    // Carries the class name the dispatch treats as a list, so the list is reached through its own
    // collide, called with the other mask.
    VANTREL_OBJECT("com.vantrel.masks.Masklist")
public:
    bool collide(Mask& other) override {
        ran.push_back("list.collide(" + std::string(other.className()) + ")");
        return true;
    }
};

/// A shape with more tests than a mask's table holds: the base's two and seven of its own.
class Crowded : public Mask {
    VANTREL_OBJECT("test.Crowded")
public:
    Crowded() {
        static constexpr std::string_view kOthers[] = {"test.A", "test.B", "test.C", "test.D",
                                                       "test.E", "test.F", "test.G"};
        // These seven checks, on top of the two a Mask already holds, make nine against a table of
        // eight. The seventh, test.G, therefore throws from the constructor.
        for (std::string_view other : kOthers) addCheck(other, [](Mask&, Mask&) { return true; });
    }
};

VANTREL_DEFINE_CLASS(Shape, Mask)
VANTREL_DEFINE_CLASS(SubShape, Shape)
VANTREL_DEFINE_CLASS(FakeList, Mask)
VANTREL_DEFINE_CLASS(Crowded, Mask)

struct MaskDispatch : ::testing::Test {
    void SetUp() override {
        ZOD::staticInit();
        ran.clear();
    }
    void TearDown() override { ZOD::staticInit(); }

    // Two overlapping 10 x 10 entities carrying the masks.
    template <class A, class B>
    bool collideAs(std::string& path) {
        auto a = std::make_shared<A>();
        auto b = std::make_shared<B>();
        // The boxes at (0, 0) and (5, 5), both 10 × 10, overlap by 5 on each axis, so the hit or
        // miss is decided by the checks alone.
        Entity ea(0, 0), eb(5, 5);
        ea.setHitbox(10, 10);
        eb.setHitbox(10, 10);
        ea.set_mask(a);
        eb.set_mask(b);
        // Cleared again after set_mask, so the joined path holds only what collide ran, with no
        // separator between entries.
        ran.clear();
        const bool hit = a->collide(*b);
        path.clear();
        for (const auto& r : ran) path += r;
        return hit;
    }
};

TEST_F(MaskDispatch, OwnTableFirstThenTheOthersThenFalse) {
    struct Case {
        const char* pair;
        bool (MaskDispatch::*run)(std::string&);
        bool hit;
        const char* path;
    };
    // In Mask-Shape, a plain Mask's table has nothing for test.Shape, so it falls to the Shape's
    // entry for Mask, run with the Shape as self. In SubShape-SubShape, no table holds
    // test.SubShape, so it ends false with nothing run.
    const Case cases[] = {
        {"Mask-Mask: own collideMask", &MaskDispatch::collideAs<Mask, Mask>, true, ""},
        {"Mask-Shape: the other's entry, run with the mask", &MaskDispatch::collideAs<Mask, Shape>, false,
         "test.Shape.refuseMask(com.vantrel.Mask)"},
        {"Shape-Mask: own entry, whose false ends it", &MaskDispatch::collideAs<Shape, Mask>, false,
         "test.Shape.refuseMask(com.vantrel.Mask)"},
        {"Shape-Shape", &MaskDispatch::collideAs<Shape, Shape>, true, "test.Shape.collideShape(test.Shape)"},
        {"SubShape-Shape: inherited entries still key on test.Shape", &MaskDispatch::collideAs<SubShape, Shape>,
         true, "test.SubShape.collideShape(test.Shape)"},
        {"SubShape-SubShape: no table knows the name", &MaskDispatch::collideAs<SubShape, SubShape>, false, ""},
        {"Mask-Masklist: the list answers", &MaskDispatch::collideAs<Mask, FakeList>, true,
         "list.collide(com.vantrel.Mask)"},
        {"Shape-Masklist: the list answers", &MaskDispatch::collideAs<Shape, FakeList>, true,
         "list.collide(test.Shape)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pair);
        std::string path;
        EXPECT_EQ((this->*c.run)(path), c.hit);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(MaskDispatch, ATableWithNoRoomLeftFailsSayingWhich) {
    try {
        Crowded crowded;
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(),
                     "The collision table of test.Crowded is full (8 tests): no room for the test against test.G");
    }
}

TEST_F(MaskDispatch, AMaskWithoutAParentFailsEvenWhenTheOtherCouldAnswer) {
    Mask loose;
    Entity e;
    try {
        // The asking side needs a parent and throws without one, even though the hitbox's table
        // could answer. Asked the other way round, the parentless side just yields no collision.
        loose.collide(e.HITBOX);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Mask must be attached to a parent Entity");
    }
    EXPECT_FALSE(e.HITBOX.collide(loose)) << "the other side without a parent: no box, no collision";
}

TEST_F(MaskDispatch, TheBoxTestIsStrictAndSeesTheCameraForFollowingEntities) {
    struct Case {
        const char* name;
        double bx;
        bool bFollows;
        double cameraX;
        bool hit;
    };
    // Both boxes are 10 wide. At bx 10 they share the edge x = 10 and miss; at 9.9 they overlap by
    // 0.1. A following entity is tested at x plus camera x, so 0 + 10 shares an edge and 20 − 15 =
    // 5 overlaps.
    const Case cases[] = {
        {"sharing an edge", 10, false, 0, false},
        {"a fraction of a pixel of overlap", 9.9, false, 0, true},
        {"camera-following: tested at position plus camera", 0, true, 10, false},
        {"camera-following, pulled back into overlap", 20, true, -15, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZOD::camera->setTo(c.cameraX, 0);
        Entity a(0, 0), b(c.bx, 0);
        a.setHitbox(10, 10);
        b.setHitbox(10, 10);
        b.followCamera = c.bFollows;
        EXPECT_EQ(a.HITBOX.collide(b.HITBOX), c.hit);
        EXPECT_EQ(b.HITBOX.collide(a.HITBOX), c.hit);
    }
}

TEST_F(MaskDispatch, AssignToAttachesWithAnUpdateAndDetachesWithout) {
    auto shape = std::make_shared<Shape>();
    Entity e;
    e.set_mask(shape);
    EXPECT_EQ(shape->parent, &e);
    EXPECT_EQ(shape->updates, 1);
    e.set_mask(shape);  // the same mask: nothing happens
    EXPECT_EQ(shape->updates, 1);
    // Detaching clears the parent without an update, and the entity's own HITBOX stays attached to
    // it.
    e.set_mask(nullptr);
    EXPECT_EQ(shape->parent, nullptr);
    EXPECT_EQ(shape->updates, 1);
    EXPECT_EQ(e.HITBOX.parent, &e);
    {
        Entity shortLived;
        shortLived.set_mask(shape);
    }
    EXPECT_EQ(shape->parent, nullptr) << "a mask outliving its entity keeps no dangling parent";
}

TEST_F(MaskDispatch, ProjectsTheParentBoxRelativeToItsPosition) {
    Entity e(1000, 1000);
    // setHitbox(20, 10, 10, 5) puts the origin at half the size, centring the box on the entity.
    // The projections are therefore symmetric about zero and ignore the position 1000.
    e.setHitbox(20, 10, 10, 5);
    struct Case {
        double ax, ay, min, max;
    };
    // The axis is not normalised: for (1, 1) the half extents add, 10 + 5 = 15, and (−1, 0) gives
    // the same interval as (1, 0).
    for (Case c : {Case{1, 0, -10, 10}, Case{0, 1, -5, 5}, Case{1, 1, -15, 15}, Case{-1, 0, -10, 10}}) {
        double min = 0, max = 0;
        e.HITBOX.project(c.ax, c.ay, min, max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
    }
}

}  // namespace
