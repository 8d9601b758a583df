/*
 * Exercises the scene's queries: list lookups, nearest and farthest layer reads, point, rect,
 * circle and line collision probes, nearest-entity searches, reordering within a layer, and the
 * addGraphic and addMask wrappers. The put helper builds a probe with hitbox, type and layer, then
 * adds it and applies the queue at once. Each entity is therefore a member before the next is put,
 * and put order is age order. Most expectations are written as joined probe labels, with "null"
 * standing for a missing hit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene.hpp"
#include "engine/scene_kit.hpp"
#include "support/scene_test.hpp"

namespace {

using namespace vantrel;
using scene_kit::journal;
using scene_kit::labels;
using scene_kit::make;
using scene_kit::OtherProbe;
using scene_kit::Probe;

struct SceneQueries : testing_support::SceneTest {
    void SetUp() override {
        SceneTest::SetUp();
        journal().clear();
    }
    // updateLists after each addition makes each later put the newer entity, which the
    // newest-first expectations rely on.
    template <class T = Probe>
    std::shared_ptr<T> put(std::string label, double x, double y, int w, int h, const std::string& type,
                           int layer = 0) {
        auto e = make<T>(std::move(label), x, y);
        e->setHitbox(w, h);
        e->set_type(type);
        e->set_layer(layer);
        scene->add(e);
        scene->updateLists();
        return e;
    }
    // A null entity casts to null, so missed hits read as "null".
    static std::string label(const Entity* e) {
        auto* p = dynamic_cast<const Probe*>(e);
        return p ? p->label : "null";
    }
};

TEST_F(SceneQueries, LookUpsAppendInTheirListsOrder) {
    auto a = put("a", 0, 0, 1, 1, "t", 1);
    auto b = put<OtherProbe>("b", 0, 0, 1, 1, "u", 1);
    auto c = put("c", 0, 0, 1, 1, "t", 2);
    a->set_name("first");
    // into already holds c, so the duplicate c at the start shows that lookups append and do not
    // clear.
    std::vector<EntityPtr> into = {c};
    scene->getAll(into);
    EXPECT_EQ(labels(into), "c c b a") << "appended after the caller's elements, newest first";
    into.clear();
    scene->getClass<Probe>(into);
    EXPECT_EQ(labels(into), "c b a") << "subclasses included";
    into.clear();
    scene->getClass<OtherProbe>(into);
    EXPECT_EQ(labels(into), "b");
    into.clear();
    scene->getType("t", into);
    EXPECT_EQ(labels(into), "c a");
    into.clear();
    scene->getLayer(1, into);
    EXPECT_EQ(labels(into), "a b") << "back to front";
    // Layer 9 has no entities, so nothing is appended and the two earlier labels remain.
    scene->getLayer(9, into);
    EXPECT_EQ(into.size(), 2u);

    EXPECT_EQ(scene->getInstance("first"), a.get());
    EXPECT_EQ(scene->getInstance("nobody"), nullptr);
    EXPECT_EQ(scene->typeFirst("t"), c.get());
    EXPECT_EQ(scene->classFirst<OtherProbe>(), b.get());
    EXPECT_EQ(scene->classFirst<Probe>(), c.get());
    // The front of layer 1 is b, its newest entity; the back is a, the oldest.
    EXPECT_EQ(scene->layerFirst(1), b.get());
    EXPECT_EQ(scene->layerLast(1), a.get());
    EXPECT_EQ(scene->layerFirst(3), nullptr);
    EXPECT_EQ(scene->get_first(), c.get());
    EXPECT_EQ(scene->get_layers(), 2);
    EXPECT_EQ(scene->layerCount(1), 2);
    EXPECT_EQ(scene->typeCount("u"), 1);
    EXPECT_EQ(scene->typeCount("v"), 0);
    // Only a and c count: b is an OtherProbe, and class counts use the exact class.
    EXPECT_EQ(scene->classCount("test.Probe"), 2);
    EXPECT_EQ(scene->get_uniqueTypes(), 2);
}

TEST_F(SceneQueries, NearestAndFarthestReadTheEndsOfTheSortedLayerList) {
    // With no layers, the nearest layer reads 0 and both entity reads are null.
    EXPECT_EQ(scene->get_layerNearest(), 0);
    EXPECT_EQ(scene->get_nearest(), nullptr);
    EXPECT_EQ(scene->get_farthest(), nullptr);
    auto back1 = put("back1", 0, 0, 1, 1, "", 4);
    auto front1 = put("front1", 0, 0, 1, 1, "", -1);
    auto back2 = put("back2", 0, 0, 1, 1, "", 4);
    auto front2 = put("front2", 0, 0, 1, 1, "", -1);
    // Rendering happens before the reads, which then take the ends of the sorted layer list.
    scene->render();
    EXPECT_EQ(scene->get_layerNearest(), -1);
    EXPECT_EQ(scene->get_layerFarthest(), 4);
    EXPECT_EQ(scene->get_nearest(), front2.get());
    // The nearest is the newest entity on the lowest layer (front2); the farthest is the oldest on
    // the highest layer (back1).
    EXPECT_EQ(scene->get_farthest(), back1.get());
}

TEST_F(SceneQueries, PointProbesPreferTheLowestLayerThenTheNewerEntity) {
    struct Case {
        const char* name;
        int firstLayer, secondLayer;
        const char* hit;
    };
    // first spans 0 to 10 and second spans 5 to 15, so both cover (7, 7). The single hit follows
    // the lower layer, or the newer entity when the layers are equal. The Into list is newest
    // first regardless of layer.
    const Case cases[] = {
        {"layers 3 and 1: the layer-1 hit", 1, 3, "first"},
        {"layers 1 and 3: the layer-1 hit", 3, 1, "second"},
        {"the same layer: the newer entity", 2, 2, "second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene = std::make_shared<Scene>();
        put("first", 0, 0, 10, 10, "t", c.firstLayer);
        put("second", 5, 5, 10, 10, "t", c.secondLayer);
        EXPECT_EQ(label(scene->collidePoint("t", 7, 7)), c.hit);
        std::vector<EntityPtr> into;
        scene->collidePointInto("t", 7, 7, into);
        EXPECT_EQ(labels(into), "second first");
    }
}

TEST_F(SceneQueries, ProbesSkipUncollidableEntitiesAndKeepTheirEdgeRules) {
    auto a = put("a", 0, 0, 10, 10, "t");
    auto b = put("b", 20, 0, 10, 10, "t");
    // a spans x 0 to 10, so x = 10 lies just outside it.
    EXPECT_EQ(label(scene->collidePoint("t", 10, 5)), "null") << "half-open on the right";
    // The rect spans x 10 to 20; it touches a's right edge and b's left edge at 20, and both
    // count.
    EXPECT_EQ(label(scene->collideRect("t", 10, 0, 10, 5)), "b") << "edges inclusive: both touch, newest first";
    std::vector<EntityPtr> into;
    scene->collideRectInto("t", 10, 0, 10, 5, into);
    EXPECT_EQ(labels(into), "b a");
    b->collidable = false;
    EXPECT_EQ(label(scene->collideRect("t", 10, 0, 10, 5)), "a");
    EXPECT_EQ(label(scene->collidePoint("t", 25, 5)), "null");
    EXPECT_EQ(label(scene->collidePoint("missing", 5, 5)), "null");
}

TEST_F(SceneQueries, CircleProbesTestPositionsStrictlyInsideWhateverTheirFlags) {
    auto on = put("on", 5, 0, 1, 1, "t");
    auto boxOnly = put("boxOnly", 7, 0, 10, 10, "t");
    // With originX 5, boxOnly's hitbox starts at x = 2, inside the radius-5 circle, but its
    // position 7 is outside.
    boxOnly->originX = 5;  // its hitbox reaches into the circle, its position does not
    auto ghost = put("ghost", 1, 1, 1, 1, "t");
    ghost->collidable = false;
    auto inside = put("inside", -3, 0, 1, 1, "t");
    std::vector<EntityPtr> into;
    scene->collideCircleInto("t", 0, 0, 5, into);
    // on sits exactly at distance 5 and is excluded. ghost counts despite being uncollidable. The
    // list is newest first.
    EXPECT_EQ(labels(into), "inside ghost");
}

TEST_F(SceneQueries, CollideLineStepsAndProbesTheEndOnlyAbovePrecisionOne) {
    struct Case {
        const char* name;
        double coverX, coverWidth;
        int fromX, fromY, toX, toY, precision;
        bool withPoint;
        const char* hit;
        std::optional<platform::Point> p;
    };
    // The wall spans x from coverX to coverX + coverWidth and y from -5 to 5. Where expected, p is
    // the last free point before the wall, e.g. (3, 0) for a wall from x 4 walking right, (7, 0)
    // walking left, or the end point when nothing is hit.
    const Case cases[] = {
        {"only the end covered, precision 1: the end is not probed", 10, 1, 0, 0, 10, 0, 1, false, "null", {}},
        {"only the end covered, precision 3: the final probe", 10, 1, 0, 0, 10, 0, 3, false, "wall", {}},
        // The refinement walks at precision 1, which never probes the end point.
        {"only the end covered, precision 3 with p: the refinement misses it", 10, 1, 0, 0, 10, 0, 3, true, "null",
         platform::Point(10, 0)},
        {"x 4 to 6 covered, with p", 4, 3, 0, 0, 10, 0, 1, true, "wall", platform::Point(3, 0)},
        {"x 4 to 6 covered, precision 3 with p: refined", 4, 3, 0, 0, 10, 0, 3, true, "wall", platform::Point(3, 0)},
        {"x 4 to 6 covered, walking backwards", 4, 3, 10, 0, 0, 0, 1, true, "wall", platform::Point(7, 0)},
        {"nothing in the way, with p", 40, 1, 0, 0, 10, 0, 1, true, "null", platform::Point(10, 0)},
        {"a zero-length line with p", 5, 1, 5, 0, 5, 0, 1, true, "wall", platform::Point(5, 0)},
        {"shorter than the precision: the end point", 8, 1, 6, 0, 8, 0, 5, false, "wall", {}},
        {"shorter than the precision with p: precision 1", 7, 1, 6, 0, 8, 0, 5, true, "wall", platform::Point(6, 0)},
        {"precision below 1 counts as 1", 4, 3, 0, 0, 10, 0, 0, true, "wall", platform::Point(3, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene = std::make_shared<Scene>();
        auto wall = put("wall", c.coverX, -5, static_cast<int>(c.coverWidth), 10, "t");
        // The sentinel start shows whether collideLine wrote p; p is only compared when the case
        // gives an expected point.
        platform::Point p(-99, -99);
        Entity* hit = scene->collideLine("t", c.fromX, c.fromY, c.toX, c.toY, c.precision, c.withPoint ? &p : nullptr);
        EXPECT_EQ(label(hit), c.hit);
        if (c.p) {
            EXPECT_EQ(p.x, c.p->x);
            EXPECT_EQ(p.y, c.p->y);
        }
    }
}

TEST_F(SceneQueries, CollideLineFollowsTheLongerAxisWithFractionalSteps) {
    auto wall = put("wall", 2, 4, 1, 1, "t");
    platform::Point p;
    // y is the longer axis, so each step moves y by 1 and x by 0.5. The wall at (2, 4) is hit at y
    // = 4, which leaves (1.5, 3) as the last free point.
    EXPECT_EQ(label(scene->collideLine("t", 0, 0, 5, 10, 1, &p)), "wall");
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, 3);
}

TEST_F(SceneQueries, NearestQueriesKeepTheFirstOfEqualCandidates) {
    auto left = put("left", -10, 0, 4, 4, "t");
    auto right = put("right", 10, 0, 4, 4, "t");
    auto other = put<OtherProbe>("other", 0, 30, 4, 4, "t");
    // left and right both sit 10 from the origin, and the tie goes to right, the newer entity.
    EXPECT_EQ(label(scene->nearestToPoint("t", 0, 0)), "right") << "a tie goes to the newer of the type";
    EXPECT_EQ(label(scene->nearestToPoint("t", 0, 27, true)), "other") << "hitbox distance 0";
    EXPECT_EQ(label(scene->nearestToRect("t", -7, 0, 1, 1)), "left");
    EXPECT_EQ(label(scene->nearestToPoint("none", 0, 0)), "null");

    auto me = put("me", 9, 0, 4, 4, "t");
    // me has type t and sits at distance 0 from itself, so it wins.
    EXPECT_EQ(label(scene->nearestToEntity("t", *me)), "me") << "e itself at distance 0";
    me->originX = -2;  // the reference point is e's left/top
    EXPECT_EQ(label(scene->nearestToEntity("t", *me)), "right");
    EXPECT_EQ(label(scene->nearestToClass<OtherProbe>("t", *me)), "other");
    EXPECT_EQ(label(scene->nearestToClass<OtherProbe>("t", *me, true)), "me") << "hitboxes ignore the class";
}

TEST_F(SceneQueries, LayerMovesReorderOnlyTheirOwnSceneAndLayer) {
    auto a = put("a", 0, 0, 1, 1, "");
    auto b = put("b", 0, 0, 1, 1, "");
    auto c = put("c", 0, 0, 1, 1, "");  // drawn c last: order a b c
    auto draw = [&] {
        journal().clear();
        scene->render();
        std::string out;
        // Each journal line is "render:" followed by the label, and substr(7) drops those seven
        // characters to leave the label.
        for (const auto& l : journal()) out += l.substr(7);
        return out;
    };
    EXPECT_EQ(draw(), "abc");
    EXPECT_FALSE(scene->bringForward(*c)) << "already at the front";
    EXPECT_FALSE(scene->sendBackward(*a)) << "already at the back";
    EXPECT_EQ(draw(), "abc");
    // The order is back to front: sending b back gives b a c, then bringing a forward gives b c a.
    EXPECT_TRUE(scene->sendBackward(*b));
    EXPECT_EQ(draw(), "bac");
    EXPECT_TRUE(scene->bringForward(*a));
    EXPECT_EQ(draw(), "bca");
    // Sending c to the back gives c b a; bringing it to the front then gives b a c.
    EXPECT_TRUE(scene->sendToBack(*c));
    EXPECT_EQ(draw(), "cba");
    EXPECT_TRUE(scene->bringToFront(*c));
    EXPECT_EQ(draw(), "bac");
    // b is already at the back, so the move reports false.
    EXPECT_FALSE(scene->sendToBack(*b));
    EXPECT_TRUE(scene->isAtFront(*c));
    EXPECT_TRUE(scene->isAtBack(*b));
    EXPECT_EQ(scene->layerFirst(0), c.get());
    EXPECT_EQ(scene->layerLast(0), b.get());

    auto stranger = make(std::string("stranger"));
    // An entity outside any scene counts as both at front and at back, and moves on it return
    // false.
    EXPECT_TRUE(scene->isAtFront(*stranger) && scene->isAtBack(*stranger));
    EXPECT_FALSE(scene->bringToFront(*stranger));
    auto elsewhere = std::make_shared<Scene>();
    auto d = make(std::string("d")), e = make(std::string("e"));
    elsewhere->add(d), elsewhere->add(e), elsewhere->updateLists();
    EXPECT_FALSE(scene->bringToFront(*d)) << "another scene's entity";
    EXPECT_EQ(scene_kit::checkConsistency(*scene), "");
}

TEST_F(SceneQueries, AddGraphicAndAddMaskQueueInactiveWrappers) {
    auto image = std::make_shared<Graphic>();
    // The arguments are layer 2, x 1.5 and y 2.5; the graphic is wrapped in an inactive but
    // visible entity.
    auto g = scene->addGraphic(image, 2, 1.5, 2.5);
    // Wraps the mask in an invisible, inactive entity of type "wall" at (3, 4), and makes the
    // entity the mask's parent.
    auto m = scene->addMask(std::make_shared<Mask>(), "wall", 3, 4);
    auto untyped = scene->addMask(std::make_shared<Mask>(), "");
    EXPECT_EQ(scene->get_count(), 0) << "only queued";
    scene->updateLists();
    EXPECT_EQ(g->get_graphic(), image);
    EXPECT_EQ(g->get_layer(), 2);
    EXPECT_EQ(g->x, 1.5);
    EXPECT_FALSE(g->active);
    EXPECT_TRUE(g->visible);
    EXPECT_EQ(m->get_type(), "wall");
    EXPECT_EQ(m->get_mask()->parent, m.get());
    EXPECT_FALSE(m->visible);
    EXPECT_FALSE(m->active);
    EXPECT_EQ(m->y, 4);
    EXPECT_EQ(untyped->get_type(), "");
    // The untyped mask is not counted under "wall", but all three wrappers are members once the
    // queue is applied.
    EXPECT_EQ(scene->typeCount("wall"), 1);
    EXPECT_EQ(scene->get_count(), 3);
}

}  // namespace
