/*
 * Tests how a Masklist builds its union box and writes it into its entity, how its index and
 * removal calls treat the list and parent pointers of children, how it collides child by child
 * with single masks and other lists, and which additions it refuses. Each test makes masks,
 * attaches them with the kit's carrying or plainBox, then reads the list's fields or the entity's
 * box. The expected failure texts come back through failureOf.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/masks/circle.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/masklist.hpp"
#include "engine/masks/polygon.hpp"
#include "mask_kit.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using MasklistUnion = MaskTest;
using MasklistMembers = MaskTest;
using MasklistCollisions = MaskTest;
using MasklistFaults = MaskTest;

/// The list's box as (x, y, width, height).
std::vector<std::int32_t> boxOf(const Masklist& l) { return {l._x, l._y, l._width, l._height}; }

// In every case the box also takes in the list's own origin, and the entity's origin is the box's
// corner negated: a box starting at (-10, -5) gives originX 10 and originY 5.
TEST_F(MasklistUnion, TheBoxCoversTheChildrenAndTheOrigin) {
    struct Case {
        const char* name;
        std::vector<MaskPtr> children;
        std::vector<std::int32_t> box;
    };
    // Each case twice: children added before the list joins its entity, and after.
    for (const bool attachFirst : {false, true}) {
        SCOPED_TRACE(attachFirst ? "attached, then filled" : "filled, then attached");
        // The cases are rebuilt on each pass, so every pass gets child masks that no earlier list
        // already holds.
        const Case cases[] = {
            {"a hitbox and a circle", {std::make_shared<Hitbox>(10, 10, 10, 10), std::make_shared<Circle>(5, 30, 0)},
             {0, 0, 40, 20}},
            {"children away from the origin still reach it", {std::make_shared<Hitbox>(10, 10, 10, 15)}, {0, 0, 20, 25}},
            {"children left of and above the origin", {std::make_shared<Hitbox>(5, 5, -10, -5)}, {-10, -5, 10, 5}},
            {"a nested list counts by its own box",
             {std::make_shared<Hitbox>(2, 2), std::make_shared<Masklist>(std::make_shared<Hitbox>(4, 4, 50, 0))},
             {0, 0, 54, 4}},
            {"no children", {}, {0, 0, 0, 0}},
            {"a nested empty list adds nothing",
             {std::make_shared<Hitbox>(5, 5, -10, -5), std::make_shared<Masklist>()},
             {-10, -5, 10, 5}},
            // The factory turns the triangle before it has an entity: its own box is the
            // turned one, (3, 10, 35, 30).
            {"a polygon turned while detached", {Polygon::createPolygon(3, 20, 90)}, {0, 0, 38, 40}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto list = std::make_shared<Masklist>();
            // When the list is filled first, e stays null here and is set two lines below, so both
            // orders reach the checks with an entity.
            EntityPtr e = attachFirst ? carrying(list, 100, 100) : nullptr;
            for (const MaskPtr& m : c.children) list->add(m);
            if (!attachFirst) e = carrying(list, 100, 100);
            EXPECT_EQ(boxOf(*list), c.box);
            EXPECT_EQ(e->originX, -c.box[0]);
            EXPECT_EQ(e->originY, -c.box[1]);
            EXPECT_EQ(e->width, c.box[2]);
            EXPECT_EQ(e->height, c.box[3]);
        }
    }

    // The listed triangle answers as the lone one, for a box inside its turned right tip.
    EntityPtr tip = plainBox(131, 111, 2, 2);
    // The lone triangle and the listed one sit at the same place, so both must hit the 2 × 2 box
    // at (131, 111).
    EntityPtr lone = carrying(Polygon::createPolygon(3, 20, 90), 100, 100);
    auto list = std::make_shared<Masklist>();
    EntityPtr listed = carrying(list, 100, 100);
    list->add(Polygon::createPolygon(3, 20, 90));
    EXPECT_NE(lone->collideWith(*tip, 100, 100), nullptr);
    EXPECT_NE(listed->collideWith(*tip, 100, 100), nullptr);

    // A change deep inside nested lists reaches the entity.
    auto leaf = std::make_shared<Hitbox>(4, 4);
    auto inner = std::make_shared<Masklist>(leaf);
    auto outer = std::make_shared<Masklist>(inner);
    EntityPtr e = carrying(outer);
    // Moving a leaf two lists deep must still reach the entity: 30 plus the leaf's width 4 gives
    // 34.
    leaf->set_x(30);
    EXPECT_EQ(e->width, 34);
}

TEST_F(MasklistMembers, IndexRulesAndWhatEachRemovalClears) {
    struct Case {
        const char* name;
        std::int32_t index;
        std::vector<int> left;  // which of children 0, 1, 2 remain, in order
    };
    // Negative indices remove nothing, while 3 or more wrap modulo the count: 4 mod 3 is 1, so
    // children 0 and 2 remain.
    for (const Case& c : {Case{"-1 removes nothing", -1, {0, 1, 2}}, Case{"4 is 4 modulo 3", 4, {0, 2}},
                          Case{"0", 0, {1, 2}}, Case{"2", 2, {0, 1}}, Case{"3 wraps to 0", 3, {1, 2}}}) {
        SCOPED_TRACE(c.name);
        std::vector<MaskPtr> kids = {std::make_shared<Hitbox>(), std::make_shared<Hitbox>(), std::make_shared<Hitbox>()};
        auto list = std::make_shared<Masklist>(kids[0], kids[1], kids[2]);
        EntityPtr e = carrying(list);
        list->removeAt(c.index);
        ASSERT_EQ(list->get_count(), static_cast<std::int32_t>(c.left.size()));
        for (std::size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(list->getMask(static_cast<std::int32_t>(i)), kids[c.left[i]]);
        for (int k = 0; k < 3; ++k) {
            const bool kept = std::find(c.left.begin(), c.left.end(), k) != c.left.end();
            // Only the removed child loses its list pointer; every child keeps the entity as
            // parent.
            EXPECT_EQ(kids[k]->list, kept ? list.get() : nullptr);
            EXPECT_EQ(kids[k]->parent, e.get()) << "removeAt keeps the parent";
        }
    }

    auto a = std::make_shared<Hitbox>(), b = std::make_shared<Hitbox>(), stranger = std::make_shared<Hitbox>();
    auto list = std::make_shared<Masklist>(a, b);
    EntityPtr e = carrying(list);
    // With two children, index 3 wraps to 3 mod 2 = 1, which is b; -1 gives null.
    EXPECT_EQ(list->getMask(3), b);
    EXPECT_EQ(list->getMask(-1), nullptr);
    // Removing a mask the list does not hold still returns it and leaves the count at 2.
    EXPECT_EQ(list->remove(stranger), stranger);
    EXPECT_EQ(list->get_count(), 2);
    EXPECT_EQ(list->remove(a), a);
    EXPECT_EQ(a->list, nullptr);
    EXPECT_EQ(a->parent, nullptr) << "remove clears the parent too";
    EXPECT_EQ(list->getMask(0), b);
    list->removeAll();
    EXPECT_EQ(list->get_count(), 0);
    EXPECT_EQ(b->list, nullptr);
    // Unlike remove, removeAll clears only the list pointers and leaves each former child's parent
    // as it was.
    EXPECT_EQ(b->parent, e.get());
    EXPECT_EQ(list->getMask(), nullptr);
    EXPECT_EQ(e->width, 0);

    // Assigning the list assigns every child; detaching detaches them.
    auto c = std::make_shared<Hitbox>(3, 3, 1, 1);
    list->add(c);
    EXPECT_EQ(c->parent, e.get()) << "a child takes the list's entity at once";
    // Giving the list to another entity moves every child to it, and clearing that entity's mask
    // leaves them with no parent.
    EntityPtr other = carrying(list);
    EXPECT_EQ(c->parent, other.get());
    other->set_mask(nullptr);
    EXPECT_EQ(c->parent, nullptr);
}

TEST_F(MasklistCollisions, AnyChildAnyPair) {
    EntityPtr target = plainBox(0, 0, 10, 10);
    // The 5 × 5 box at (20, 0) and the circle over (0, 30) to (6, 36) both lie clear of the 10 ×
    // 10 target; the 2 × 2 box at (9, 9) added below overlaps its corner.
    auto list = std::make_shared<Masklist>(std::make_shared<Hitbox>(5, 5, 20, 0), std::make_shared<Circle>(3, 0, 30));
    EntityPtr e = carrying(list);
    EXPECT_FALSE(list->collide(target->HITBOX));
    EXPECT_FALSE(target->HITBOX.collide(*list));
    list->add(std::make_shared<Hitbox>(2, 2, 9, 9));
    EXPECT_TRUE(list->collide(target->HITBOX));
    EXPECT_TRUE(target->HITBOX.collide(*list));

    // Lists against lists: any pair of children.
    auto other = std::make_shared<Masklist>(std::make_shared<Hitbox>(5, 5, 100, 0), std::make_shared<Hitbox>(5, 5, 0, 100));
    EntityPtr eo = carrying(other);
    EXPECT_FALSE(list->collide(*other));
    EXPECT_FALSE(list->collideMasklist(*other));
    // This circle spans x 18 to 22 and y 0 to 4, so it overlaps the first list's box at x 20 to
    // 25.
    other->add(std::make_shared<Circle>(2, 18, 0));
    EXPECT_TRUE(list->collide(*other));
    EXPECT_TRUE(other->collideMasklist(*list));

    // An empty list never collides, even with another empty list.
    auto empty = std::make_shared<Masklist>(), empty2 = std::make_shared<Masklist>();
    EntityPtr ee = carrying(empty), ee2 = carrying(empty2);
    EXPECT_FALSE(empty->collide(target->HITBOX));
    EXPECT_FALSE(target->HITBOX.collide(*empty));
    EXPECT_FALSE(empty->collide(*empty2));
    EXPECT_FALSE(list->collide(*empty));

    // The list needs no entity, but its children do.
    auto loose = std::make_shared<Masklist>(std::make_shared<Hitbox>(10, 10));
    // The failure comes from the child: the list passes the test on to its hitbox, which has no
    // entity.
    EXPECT_EQ(failureOf([&] { loose->collide(target->HITBOX); }), "Mask must be attached to a parent Entity");

    // Its children draw themselves in order.
    platform::Graphics g;
    auto drawn = std::make_shared<Masklist>(std::make_shared<Circle>(4),
                                            Polygon::createPolygon(3, 5));
    EntityPtr ed = carrying(drawn);
    drawn->debugDraw(g, 1, 1);
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(platform::Graphics::opOf(g.commands().front()), platform::Graphics::Op::Circle);
    // The circle child gives the first command and the polygon's fill starts the next, so children
    // draw in the order they were added.
    EXPECT_EQ(platform::Graphics::opOf(g.commands()[1]), platform::Graphics::Op::BeginFill);
}

TEST_F(MasklistFaults, CyclesAndNonShapesAreRefusedLeavingTheListAsItWas) {
    const std::string cycle = "A mask list cannot contain itself.";
    auto a = std::make_shared<Masklist>(std::make_shared<Hitbox>());
    // The refused add leaves the list as it was: one child and no list of its own.
    EXPECT_EQ(failureOf([&] { a->add(a); }), cycle);
    EXPECT_EQ(a->get_count(), 1);
    EXPECT_EQ(a->list, nullptr);

    // Through other lists, however deep.
    auto b = std::make_shared<Masklist>(), c = std::make_shared<Masklist>();
    a->add(b);
    b->add(c);
    // a holds b and b holds c, so adding a to either would put a inside itself.
    EXPECT_EQ(failureOf([&] { b->add(a); }), cycle);
    EXPECT_EQ(failureOf([&] { c->add(a); }), cycle);
    EXPECT_EQ(b->get_count(), 1);
    EXPECT_EQ(c->get_count(), 0);
    // A list also added to a second list still counts as inside the first.
    auto d = std::make_shared<Masklist>();
    d->add(b);
    EXPECT_EQ(b->list, d.get());
    // b's list pointer now names d, yet a still holds b, so the check has to search a's children
    // downward rather than only follow c's list pointers upward.
    EXPECT_EQ(failureOf([&] { c->add(a); }), cycle);
    EXPECT_NO_THROW(c->add(std::make_shared<Masklist>())) << "a fresh list is no cycle";

    // Only shapes can be children: a plain mask or nothing is an invalid cast.
    auto plain = std::make_shared<Mask>();
    EXPECT_EQ(failureOf([&] { a->add(plain); }), "Invalid Cast");
    EXPECT_EQ(failureOf([&] { a->add(nullptr); }), "Invalid Cast");
    // The two children are the first hitbox and b; neither refused add changed the count.
    EXPECT_EQ(a->get_count(), 2);
    EXPECT_EQ(plain->list, nullptr);
    EntityPtr e = carrying(a);
    // collideMasklist needs a list on the other side; the entity's plain HITBOX is refused.
    EXPECT_EQ(failureOf([&] { a->collideMasklist(e->HITBOX); }), "Invalid Cast");

    // A child that outlives its list no longer points at it.
    auto child = std::make_shared<Hitbox>(4, 4);
    {
        auto shortLived = std::make_shared<Masklist>(child);
        EXPECT_EQ(child->list, shortLived.get());
    }
    // Destroying the list clears the child's list pointer, so the child's set_x afterwards does
    // not reach a freed list.
    EXPECT_EQ(child->list, nullptr);
    EXPECT_EQ(child->set_x(5), 5);
}

}  // namespace
