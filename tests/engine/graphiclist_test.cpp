/*
 * Tests Graphiclist, which holds child graphics and fixes its render path (blit) from the first
 * child added, refusing children of the other path. Covers null handling, duplicates, removeAt
 * indices taken modulo the count, and an active flag recomputed from the children. Also checks
 * that offsets are written into the caller's point and camera while each child gets its own
 * copies, that visible gates drawing and active gates updating, and that a child may mutate the
 * list while the list walks it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "engine/graphic.hpp"
#include "engine/graphics/graphiclist.hpp"
#include "engine/scene_kit.hpp"
#include "engine/zod.hpp"

namespace {

using namespace vantrel;
using graphics::Graphiclist;
using scene_kit::RecordingGraphic;

/// A graphic that runs a callback from its update and render calls.
class Hook : public Graphic {
public:
    // Optional callbacks let a test run code inside the list's walk, such as removing the running
    // child.
    std::function<void()> onUpdate, onRender;
    int updates = 0, renders = 0;
    void update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    // render and renderAtlas share one counter, so `renders` counts draws on either path.
    void render(platform::BitmapData*, platform::Point&, platform::Point&) override {
        ++renders;
        if (onRender) onRender();
    }
    void renderAtlas(std::int32_t, platform::Point&, platform::Point&) override {
        ++renders;
        if (onRender) onRender();
    }
};

// Makes a recording child on the chosen path with the chosen active flag; by default it is a
// hardware child and inactive.
std::shared_ptr<RecordingGraphic> recording(bool blit = false, bool active = false) {
    auto g = std::make_shared<RecordingGraphic>();
    g->blit = blit;
    g->active = active;
    return g;
}

struct GraphiclistTest : ::testing::Test {
    void SetUp() override { ZOD::staticInit(); }
    void TearDown() override { ZOD::staticInit(); }
    platform::Point point, camera;
    // Draws the list once on each path, so each visible child records two calls per occurrence.
    void renderBoth(Graphiclist& list) {
        list.render(nullptr, point, camera);
        list.renderAtlas(0, point, camera);
    }
};

TEST_F(GraphiclistTest, AChildOfTheOtherRenderPathIsRefusedAndTheListKeptAsItWas) {
    auto software = recording(true), hardware = recording(false, true);
    Graphiclist list;
    // The first child fixes the list's path: blit becomes true here.
    list.add(software);
    try {
        list.add(hardware);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Can't add graphic objects with different render methods.");
    }
    EXPECT_EQ(list.get_count(), 1);
    EXPECT_TRUE(list.blit);
    // The refused child was active; because the list stays inactive, the refusal happened before
    // any state was taken from that child.
    EXPECT_FALSE(list.active) << "the refused child's active flag was not taken";

    // The constructor adds each element through add, so nulls are skipped and the mismatched third
    // element throws.
    EXPECT_THROW(Graphiclist({software, nullptr, hardware}), Failure) << "the constructor adds through add";
    // Both the leading null and the repeated software child are handled: the null is skipped and
    // the duplicate is kept, giving a count of 2.
    Graphiclist built({nullptr, software, software});
    EXPECT_EQ(built.get_count(), 2) << "a null element is skipped";
    EXPECT_EQ(built.toString(), "com.vantrel.graphics.Graphiclist");
}

TEST_F(GraphiclistTest, AddingNullChangesNothingAndReturnsNull) {
    Graphiclist list;
    auto g = recording(true);
    EXPECT_EQ(list.add(g), g);
    // add(nullptr) and remove(nullptr) both return null and leave the count unchanged.
    EXPECT_EQ(list.add(nullptr), nullptr);
    EXPECT_EQ(list.get_count(), 1);
    EXPECT_EQ(list.remove(nullptr), nullptr);
    EXPECT_EQ(list.get_count(), 1);
}

TEST_F(GraphiclistTest, ADuplicateIsDrawnTwiceAndRemovedWithAllItsOccurrences) {
    auto twice = recording(), other = recording(), stranger = recording();
    Graphiclist list;
    list.add(twice), list.add(other), list.add(twice);
    renderBoth(list);
    // `twice` sits in two slots and renderBoth makes two passes, so it records 2 × 2 = 4 calls,
    // while `other` records 2.
    EXPECT_EQ(twice->calls.size(), 4u);
    EXPECT_EQ(other->calls.size(), 2u);

    // remove returns its argument even when that graphic is not in the list.
    EXPECT_EQ(list.remove(stranger), stranger);
    EXPECT_EQ(list.get_count(), 3) << "a graphic not in the list changes nothing";
    // One remove drops every slot that holds the graphic.
    EXPECT_EQ(list.remove(twice), twice);
    EXPECT_EQ(list.get_children(), (std::vector<GraphicPtr>{other}));
    list.add(twice);
    // The argument refers to the slot being erased, so remove must keep its own reference to the
    // graphic while it shifts the array.
    list.remove(list.get_children()[0]);  // a reference into the live array itself
    EXPECT_EQ(list.get_children(), (std::vector<GraphicPtr>{twice}));
}

TEST_F(GraphiclistTest, RemoveAtTakesTheRemainderWithTheSignOfTheIndex) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> index;
        std::vector<int> left;  // positions of the original children that stay
    };
    // The index is taken as index % 3 with C++'s sign rule: 5 → 2, -3 → 0, -1 → -1, and INT_MIN →
    // -2. A negative remainder removes nothing, so INT_MIN removes no child either.
    const Case cases[] = {
        {"5 wraps to 2", 5, {0, 1}},
        {"no argument is 0", std::nullopt, {1, 2}},
        {"-1 names no child", -1, {0, 1, 2}},
        {"-3 leaves a zero remainder", -3, {1, 2}},
        {"the smallest index", INT_MIN, {0, 1, 2}},
        {"in range", 1, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GraphicPtr> children{recording(), recording(), recording()};
        Graphiclist list(children);
        // With no argument, removeAt uses index 0.
        if (c.index) list.removeAt(*c.index);
        else list.removeAt();
        std::vector<GraphicPtr> expected;
        for (int i : c.left) expected.push_back(children[static_cast<std::size_t>(i)]);
        EXPECT_EQ(list.get_children(), expected);
    }
    Graphiclist empty;
    // On an empty list removeAt(4) removes nothing and the list stays empty.
    empty.removeAt(4);
    EXPECT_EQ(empty.get_count(), 0);
}

TEST_F(GraphiclistTest, ActiveFollowsTheChildren) {
    auto idle = recording(), busy = recording(false, true);
    Graphiclist list;
    list.add(idle);
    EXPECT_FALSE(list.active);
    // Adding an active child raises the list's active flag.
    list.add(busy);
    EXPECT_TRUE(list.active);
    list.add(idle);
    EXPECT_TRUE(list.active) << "add never lowers it";
    // removeAt recomputes active from the children left: only `idle` and `idle` remain, so the
    // flag is false.
    list.removeAt(1);
    EXPECT_FALSE(list.active) << "removing the only active child recomputes it";
    list.add(busy);
    list.active = false;
    // -1 % 2 = -1 names no child, yet the flag is still recomputed from the remaining active
    // `busy`, even though the test had lowered it by hand.
    list.removeAt(-1);
    EXPECT_TRUE(list.active) << "removeAt recomputes even when it removes nothing";
}

TEST_F(GraphiclistTest, OffsetsPersistInTheCallersObjectsAndEachChildGetsFreshCopies) {
    for (bool software : {true, false}) {
        SCOPED_TRACE(software ? "render" : "renderAtlas");
        auto rel = recording(software), abs = recording(software);
        abs->relative = false;
        Graphiclist list({rel, abs});
        // The list is relative by default, so its x and y are added to the point, and its scroll
        // factors scale the camera: 50 × 0.5 = 25 and 40 × 1 = 40.
        list.x = 10, list.y = 5, list.scrollX = 0.5, list.scrollY = 1;
        point.setTo(100, 100);
        camera.setTo(50, 40);
        if (software) list.render(nullptr, point, camera);
        else list.renderAtlas(2, point, camera);
        ASSERT_EQ(rel->calls.size(), 1u);
        ASSERT_EQ(abs->calls.size(), 1u);
        const auto& r = rel->calls[0];
        const auto& a = abs->calls[0];
        EXPECT_EQ(r.pointX, 110);
        EXPECT_EQ(r.pointY, 105);
        EXPECT_EQ(r.cameraX, 25);
        EXPECT_EQ(r.cameraY, 40);
        // A child with relative false receives a point of (0, 0), but the same scaled camera as
        // its relative sibling.
        EXPECT_EQ(a.pointX, 0);
        EXPECT_EQ(a.pointY, 0);
        EXPECT_EQ(a.cameraX, 25);
        EXPECT_EQ(a.cameraY, 40);
        EXPECT_NE(r.pointObject, &point) << "the child gets a copy, not the caller's point";
        EXPECT_NE(r.cameraObject, &camera);
        // The list leaves its adjusted values in the caller's objects: point (100 + 10, 100 + 5)
        // and camera (25, 40).
        EXPECT_EQ(point.x, 110);
        EXPECT_EQ(point.y, 105);
        EXPECT_EQ(camera.x, 25);
        EXPECT_EQ(camera.y, 40);
    }
}

TEST_F(GraphiclistTest, ANestedListCannotDisturbItsSiblings) {
    auto deep = recording(), sibling = recording();
    auto inner = std::make_shared<Graphiclist>(std::vector<GraphicPtr>{deep});
    // The inner list adds 7 to x and zeroes the camera through scrollX 0, so `deep` sees x 1 + 7 =
    // 8 and camera x 0.
    inner->x = 7;
    inner->scrollX = 0;
    Graphiclist outer({inner, sibling});
    point.setTo(1, 2);
    camera.setTo(30, 30);
    outer.renderAtlas(0, point, camera);
    ASSERT_EQ(deep->calls.size(), 1u);
    ASSERT_EQ(sibling->calls.size(), 1u);
    EXPECT_EQ(deep->calls[0].pointX, 8);
    EXPECT_EQ(deep->calls[0].cameraX, 0);
    // The sibling still sees the outer values (1, 30): the inner list's changes landed only in the
    // copies the outer list handed it.
    EXPECT_EQ(sibling->calls[0].pointX, 1);
    EXPECT_EQ(sibling->calls[0].cameraX, 30);
}

TEST_F(GraphiclistTest, VisibilityGatesDrawingAndActivityGatesUpdating) {
    auto hiddenBusy = std::make_shared<Hook>(), shownIdle = std::make_shared<Hook>();
    hiddenBusy->active = true;
    hiddenBusy->set_visible(false);
    Graphiclist list({hiddenBusy, shownIdle});
    // The hidden but active child is updated, and the shown but idle one is not.
    list.update();
    renderBoth(list);
    std::vector<GraphicPtr> seen;
    // renderList calls the callback only for visible children.
    list.renderList([&](const GraphicPtr& g) { seen.push_back(g); }, point, camera);
    EXPECT_EQ(hiddenBusy->updates, 1);
    EXPECT_EQ(hiddenBusy->renders, 0);
    EXPECT_EQ(shownIdle->updates, 0);
    EXPECT_EQ(shownIdle->renders, 2);
    EXPECT_EQ(seen, (std::vector<GraphicPtr>{shownIdle}));
}

TEST_F(GraphiclistTest, RemoveAllClearsTheListAndItsRenderPath) {
    Graphiclist list({recording(true, true), recording(true)});
    // removeAll empties the list, lowers active and clears the fixed path, so a hardware child is
    // then accepted and blit becomes false.
    list.removeAll();
    EXPECT_EQ(list.get_count(), 0);
    EXPECT_FALSE(list.active);
    auto hardware = recording(false);
    EXPECT_EQ(list.add(hardware), hardware);
    EXPECT_FALSE(list.blit);
}

TEST_F(GraphiclistTest, DestroyPassesOnAndKeepsTheChildren) {
    struct Destroyable : Graphic {
        std::vector<std::string>* log;
        std::string name;
        Destroyable(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
        // Records the order in which children are destroyed.
        void destroy() override { log->push_back(name); }
    };
    std::vector<std::string> log;
    Graphiclist list({std::make_shared<Destroyable>(&log, "a"), std::make_shared<Destroyable>(&log, "b")});
    list.destroy();
    // destroy reaches each child in list order but leaves the children in the list.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.get_count(), 2);
}

// The list may be the only owner of a child that removes itself, or empties the list,
// from inside its own call: the child must outlive its call and the walk must end cleanly.
TEST_F(GraphiclistTest, AChildMayRemoveItselfOrEmptyTheListWhileItRuns) {
    // The three ways a child can drop itself from the list during its own call.
    enum class Action { RemoveSelf, RemoveAll, RemoveAtZero };
    for (bool duringRender : {false, true}) {
        for (Action action : {Action::RemoveSelf, Action::RemoveAll, Action::RemoveAtZero}) {
            SCOPED_TRACE(std::string(duringRender ? "render " : "update ") + std::to_string(static_cast<int>(action)));
            auto list = std::make_shared<Graphiclist>();
            auto tail = std::make_shared<Hook>();
            tail->active = true;
            bool aliveAfter = false;
            std::weak_ptr<Hook> weak;
            {
                auto self = std::make_shared<Hook>();
                self->active = true;
                weak = self;
                // `raw` lets the callback touch the child after the list has dropped it, which is
                // safe only if the walk still holds a reference. `weak` locks to pass the child to
                // remove.
                auto act = [&, raw = self.get()] {
                    if (action == Action::RemoveSelf) list->remove(weak.lock());
                    else if (action == Action::RemoveAll) list->removeAll();
                    else list->removeAt(0);
                    // aliveAfter is true only if something other than the list still owns the
                    // child at this point, namely the walk.
                    aliveAfter = !weak.expired();
                    raw->x = 1;  // touches the child after the list let go of it
                };
                if (duringRender) self->onRender = act;
                else self->onUpdate = act;
                // Once the block ends, `self` goes out of scope and the list is the only owner of
                // the child.
                list->add(self);
                list->add(tail);
            }
            if (duringRender) list->render(nullptr, point, camera);
            else list->update();
            EXPECT_TRUE(aliveAfter) << "the walk holds the running child";
            // RemoveAll empties the list, while the other two actions remove only the running
            // child and leave `tail`.
            const int expectedLeft = action == Action::RemoveAll ? 0 : 1;
            EXPECT_EQ(list->get_count(), expectedLeft);
            // The tail moved into the removed child's slot; the walk re-reads the count and
            // does not step past the end.
            EXPECT_EQ(duringRender ? tail->renders : tail->updates, 0);
        }
    }
}

}  // namespace
