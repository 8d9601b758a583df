/*
 * Checks Hitbox collisions and how a hitbox keeps its carrying entity's box in step. Boxes collide
 * only when they overlap by a positive amount, against other hitboxes and plain entity boxes, with
 * offsets and camera following moving the tested position. Setters push origin and size to the
 * entity only when a value changes, fields set by name store without that push, and inside a
 * Masklist a change reaches the entity through the list's union.
 */
#include <cstdint>
#include <memory>

#include "core/reflect.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/masklist.hpp"
#include "engine/zod.hpp"
#include "mask_kit.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using HitboxBoxes = MaskTest;
using HitboxUpdates = MaskTest;

TEST_F(HitboxBoxes, StrictOverlapAgainstHitboxesAndPlainMasks) {
    struct Case {
        const char* name;
        double bx, by;
        bool hit;
    };
    // Two 10 × 10 hitboxes, the first at (0, 0).
    const Case hitboxes[] = {
        {"sharing the right edge", 10, 0, false},  {"half a pixel over the right edge", 9.5, 0, true},
        {"sharing the left edge", -10, 0, false},  {"half a pixel over the left edge", -9.5, 0, true},
        {"sharing the bottom edge", 0, 10, false}, {"a tenth over the bottom edge", 0, 9.9, true},
        {"sharing a corner", 10, 10, false},       {"overlapping a corner", 9.9, 9.9, true},
    };
    for (const Case& c : hitboxes) {
        SCOPED_TRACE(c.name);
        // The first box sits at the origin and the second at the case's position; both directions
        // must give the same answer.
        EntityPtr a = carrying(std::make_shared<Hitbox>(10, 10)), b = carrying(std::make_shared<Hitbox>(10, 10), c.bx, c.by);
        EXPECT_EQ(a->get_mask()->collide(*b->get_mask()), c.hit);
        EXPECT_EQ(b->get_mask()->collide(*a->get_mask()), c.hit);
    }
    // A plain mask at (100, 100) with origin (10, 10) and size 20 × 20 covers 90 to 110.
    const Case plain[] = {
        {"ending on its left edge", 80, 95, false},   {"half a pixel in from the left", 80.5, 95, true},
        {"starting on its right edge", 110, 95, false}, {"a tenth in from the right", 109.9, 95, true},
        {"ending on its top edge", 95, 80, false},    {"starting on its bottom edge", 95, 110, false},
    };
    // Origin (10, 10) moves the 20 × 20 box up and left of the entity's position, to 90..110 on
    // each axis.
    EntityPtr box = plainBox(100, 100, 20, 20, 10, 10);
    for (const Case& c : plain) {
        SCOPED_TRACE(c.name);
        EntityPtr a = carrying(std::make_shared<Hitbox>(10, 10), c.bx, c.by);
        // The hitbox is tested against the entity's own plain box, from both sides.
        EXPECT_EQ(a->get_mask()->collide(box->HITBOX), c.hit);
        EXPECT_EQ(box->HITBOX.collide(*a->get_mask()), c.hit);
    }
}

TEST_F(HitboxBoxes, OffsetCameraAndMissingParents) {
    // The offset moves the box; a camera-following entity is tested at position + camera.
    EntityPtr a = carrying(std::make_shared<Hitbox>(10, 10, 20, 0));
    EntityPtr b = carrying(std::make_shared<Hitbox>(10, 10), 25, 0);
    EXPECT_TRUE(a->get_mask()->collide(*b->get_mask()));
    // With followCamera set, b is tested at its position plus the camera's, so camera x = 5 moves
    // it to 30.
    b->followCamera = true;
    ZOD::camera->setTo(5, 0);
    EXPECT_FALSE(a->get_mask()->collide(*b->get_mask())) << "b is now at 30: touching a's right edge";
    ZOD::camera->setTo(-10, 0);
    // Camera x = -10 puts b at 15..25, overlapping a's 20..30.
    EXPECT_TRUE(a->get_mask()->collide(*b->get_mask()));

    // Without a parent a hitbox sits at (0, 0) in the box test; a plain mask without one
    // has no box at all.
    Hitbox loose(10, 10);
    EntityPtr near = carrying(std::make_shared<Hitbox>(10, 10), 5, 5);
    EXPECT_TRUE(static_cast<Hitbox&>(*near->get_mask()).collideHitbox(loose));
    // A plain Mask without a parent has no box, so even a hitbox over its position gets false.
    Mask detached;
    EXPECT_FALSE(static_cast<Hitbox&>(*near->get_mask()).collideMask(detached));
}

TEST_F(HitboxUpdates, TheEntityTakesTheBoxAndSettersKeepItCurrent) {
    // The negative offset becomes a positive origin on the entity: offset (-5, -10) gives origin
    // (5, 10).
    auto box = std::make_shared<Hitbox>(20, 30, -5, -10);
    EntityPtr e = carrying(box, 100, 100);
    EXPECT_EQ(e->originX, 5);
    EXPECT_EQ(e->originY, 10);
    EXPECT_EQ(e->width, 20);
    EXPECT_EQ(e->height, 30);
    // left = x - originX = 100 - 5 = 95.
    EXPECT_EQ(e->get_left(), 95) << "the entity's own box is the mask's";

    struct Case {
        const char* name;
        std::int32_t (Hitbox::*set)(std::int32_t);
        std::int32_t value;
        std::int32_t originX, originY, width, height;
    };
    // The cases run in order on one box, so each row keeps the earlier rows' results: set_x(3)
    // makes originX -3, and set_y(4) keeps it and makes originY -4.
    const Case cases[] = {
        {"x", &Hitbox::set_x, 3, -3, 10, 20, 30},
        {"y", &Hitbox::set_y, 4, -3, -4, 20, 30},
        {"width", &Hitbox::set_width, 7, -3, -4, 7, 30},
        {"height", &Hitbox::set_height, 8, -3, -4, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each setter returns the value it was given.
        EXPECT_EQ((box.get()->*c.set)(c.value), c.value);
        EXPECT_EQ(e->originX, c.originX);
        EXPECT_EQ(e->originY, c.originY);
        EXPECT_EQ(e->width, c.width);
        EXPECT_EQ(e->height, c.height);
    }

    // An unchanged value does nothing: an origin changed by hand stays.
    e->originX = 77;
    box->set_x(3);
    EXPECT_EQ(e->originX, 77);

    // Detaching leaves the entity as the mask last wrote it.
    e->set_mask(nullptr);
    EXPECT_EQ(e->width, 7);
    box->set_width(50);
    EXPECT_EQ(e->width, 7);
}

TEST_F(HitboxUpdates, ByNamePropertiesRunTheSettersFieldsOnlyStore) {
    auto box = std::make_shared<Hitbox>(10, 10);
    EntityPtr e = carrying(box);
    // By-name access to "x" goes through set_x, so the entity's origin follows at once.
    EXPECT_TRUE(reflect::set(*box, "x", Value(std::int32_t(4))));
    EXPECT_EQ(e->originX, -4) << "the property runs set_x";
    // "_width" names the field: the hitbox reports 30, but the entity still has the 10 it got
    // earlier.
    EXPECT_TRUE(reflect::set(*box, "_width", Value(std::int32_t(30))));
    EXPECT_EQ(box->get_width(), 30);
    EXPECT_EQ(e->width, 10) << "the field stores without an update";
    // The property read answers 10; the field read gives the 4 stored by the set above.
    EXPECT_EQ(reflect::toNumber(reflect::get(*box, "height")), 10);
    EXPECT_EQ(reflect::toNumber(reflect::get(*box, "_x")), 4);
}

TEST_F(HitboxUpdates, InAListAChangeUpdatesTheListNotTheEntityDirectly) {
    // A child at (10, 10) of 10 × 10: the union always reaches the list's origin.
    auto child = std::make_shared<Hitbox>(10, 10, 10, 10);
    auto list = std::make_shared<Masklist>(child);
    EntityPtr e = carrying(list);
    EXPECT_EQ(e->width, 20);
    // A wider child widens the union to 10 + 30 = 40, and the list passes that on to the entity.
    child->set_width(30);
    EXPECT_EQ(e->width, 40) << "the list's union, not the child's own 30";
    EXPECT_EQ(e->originX, 0) << "not the child's own -10";
}

}  // namespace
