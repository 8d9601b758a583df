/*
 * Checks Entity inside a scene fixture that supplies `scene`: its defaults, positions read through
 * the camera, edges derived from the hitbox, the origin helpers, and copying a hitbox from any
 * reflected object by field name. It also checks that writes by name run the setters that keep the
 * scene's type, layer and name lists current. Further tests cover how addGraphic wraps graphics in
 * a Graphiclist and refuses a graphic of the other render path, which shared points and target
 * render() passes, the view-rectangle test, and the ZOD motion helpers that go through the
 * entity's getters and setters.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/reflect.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/graphiclist.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"
#include "engine/scene_kit.hpp"
#include "support/scene_test.hpp"

namespace {

using namespace vantrel;
using scene_kit::Probe;
using scene_kit::RecordingGraphic;

/// Any object with the fields setHitboxTo reads by name.
class Box : public Object {
    // Box has no entity base and only reflected fields, so it shows that setHitboxTo depends on
    // nothing but the names width, height, x and y.
    VANTREL_OBJECT("test.Box")
public:
    // The fields are doubles, but the entity keeps whole numbers: below, a width of 20.7 arrives
    // as 20.
    double width = 0, height = 0, x = 0, y = 0;
};
// This table is what reflection searches when setHitboxTo asks for a field by name; a field
// missing here would not be found.
const Member kBoxMembers[] = {reflect::field<&Box::width>("width"), reflect::field<&Box::height>("height"),
                              reflect::field<&Box::x>("x"), reflect::field<&Box::y>("y")};
// Registers the table with Object as the parent, so members inherited from Object stay reachable
// by name as well.
VANTREL_DEFINE_CLASS_MEMBERS(Box, Object, kBoxMembers)

struct EntityBasics : testing_support::SceneTest {};

TEST_F(EntityBasics, ANewEntityHasAnEmptyHitboxNoKeysAndItsOwnHitboxMask) {
    Entity e;
    EXPECT_EQ(e.width, 0);
    EXPECT_EQ(e.height, 0);
    EXPECT_EQ(e.originX, 0);
    EXPECT_EQ(e.originY, 0);
    EXPECT_EQ(e.get_layer(), 0);
    EXPECT_EQ(e.get_type(), "");
    EXPECT_EQ(e.get_name(), "");
    EXPECT_TRUE(e.collidable);
    EXPECT_TRUE(e.visible);
    EXPECT_TRUE(e.active);
    // The hitbox starts out pointing back at the entity that owns it.
    EXPECT_EQ(e.HITBOX.parent, &e);
    EXPECT_EQ(e.get_scene(), nullptr);
    // toString gives the key of the dynamic class: a plain Entity gives the engine key, and Probe
    // gives its own.
    EXPECT_EQ(e.toString(), "com.vantrel.Entity");
    EXPECT_EQ(Probe().toString(), "test.Probe");
}

TEST_F(EntityBasics, ACameraFollowingEntityReadsThroughTheCameraAndStoresRaw) {
    // With followCamera set, get_x and get_y add the camera, so the getters give 10 + 100 = 110
    // and 20 + 50 = 70.
    ZOD::camera->setTo(100, 50);
    Entity e(10, 20);
    e.originX = 4;
    e.followCamera = true;
    EXPECT_EQ(e.get_x(), 110);
    EXPECT_EQ(e.get_y(), 70);
    // left = get_x() - originX = 110 - 4 = 106.
    EXPECT_EQ(e.get_left(), 106);
    // set_x stores its argument as the raw x without removing the camera, so writing back the 110
    // that was read gives 110 + 100 = 210 on the next read.
    e.set_x(110);
    EXPECT_EQ(e.x, 110);
    EXPECT_EQ(e.get_x(), 210);
}

TEST_F(EntityBasics, DerivedPropertiesComputeFromTheHitbox) {
    Entity e(10, 20);
    // The arguments are width 8, height 6, originX 2 and originY 3.
    e.setHitbox(8, 6, 2, 3);
    // left = 10 - 2 = 8 and right = 8 + 8 = 16; top = 20 - 3 = 17 and bottom = 17 + 6 = 23; the
    // centres are 8 + 4 = 12 and 17 + 3 = 20.
    EXPECT_EQ(e.get_left(), 8);
    EXPECT_EQ(e.get_right(), 16);
    EXPECT_EQ(e.get_top(), 17);
    EXPECT_EQ(e.get_bottom(), 23);
    EXPECT_EQ(e.get_centerX(), 12);
    EXPECT_EQ(e.get_centerY(), 20);
    EXPECT_EQ(e.get_halfWidth(), 4);
    EXPECT_EQ(e.get_halfHeight(), 3);
    // The derived edges are readable as reflected properties, and a read gives the same value as
    // the getter.
    EXPECT_EQ(reflect::toNumber(reflect::get(e, "right")), 16);
}

TEST_F(EntityBasics, OriginHelpers) {
    struct Case {
        int w, h, ox, oy;
    };
    // centerOrigin halves the size and truncates toward zero: 7 gives 3 and -3 gives -1 (flooring
    // would give -2), while 0 and 1 both give 0.
    for (Case c : {Case{7, -3, 3, -1}, Case{10, 4, 5, 2}, Case{0, 1, 0, 0}}) {
        Entity e;
        e.width = c.w;
        e.height = c.h;
        e.centerOrigin();
        EXPECT_EQ(e.originX, c.ox);
        EXPECT_EQ(e.originY, c.oy);
    }
    Entity e;
    e.setOrigin(-2, 9);
    EXPECT_EQ(e.originX, -2);
    EXPECT_EQ(e.originY, 9);
}

TEST_F(EntityBasics, SetHitboxToCopiesFieldsByName) {
    Box box;
    box.width = 20.7;
    box.height = 10;
    box.x = 5;
    box.y = -3;
    Entity e;
    // The hitbox takes width and height truncated, and the origin is the negation of x and y: 20.7
    // gives 20, x 5 gives originX -5, and y -3 gives originY 3.
    e.setHitboxTo(&box);
    EXPECT_EQ(e.width, 20);
    EXPECT_EQ(e.height, 10);
    EXPECT_EQ(e.originX, -5);
    EXPECT_EQ(e.originY, 3);

    Entity source(1, 2);
    // This call also sets the origin to (1, 2), equal to the position. Negating the position would
    // give (-1, -2), so the expected (1, 2) shows that originX and originY are used directly when
    // present.
    source.setHitbox(4, 6, 1, 2);
    e.setHitboxTo(&source);
    EXPECT_EQ(e.width, 4);
    EXPECT_EQ(e.originX, 1) << "an object with origin fields gives its origin";
    EXPECT_EQ(e.originY, 2);

    // A null object resets the size and origin to zero.
    e.setHitboxTo(nullptr);
    EXPECT_EQ(e.width, 0);
    EXPECT_EQ(e.height, 0);
    EXPECT_EQ(e.originX, 0);
    EXPECT_EQ(e.originY, 0);
}

TEST_F(EntityBasics, WritingKeysByNameRunsTheSettersAndKeepsTheListsInStep) {
    auto e = std::make_shared<Entity>();
    // The entity must be added and the lists updated before the writes below, or the scene's type,
    // layer and name lookups would have nothing to find.
    scene->add(e), scene->updateLists();
    EXPECT_TRUE(reflect::set(*e, "type", std::string("solid")));
    EXPECT_TRUE(reflect::set(*e, "layer", 4));
    EXPECT_TRUE(reflect::set(*e, "name", std::string("hero")));
    // "_layer" is the stored value: a write to it by name is refused and returns false, but a read
    // still gives the layer set through "layer".
    EXPECT_FALSE(reflect::set(*e, "_layer", 9)) << "the stored key is read-only by name";
    EXPECT_EQ(scene->typeFirst("solid"), e.get());
    EXPECT_EQ(scene->layerFirst(4), e.get());
    EXPECT_EQ(scene->getInstance("hero"), e.get());
    EXPECT_EQ(reflect::toNumber(reflect::get(*e, "_layer")), 4);
}

TEST_F(EntityBasics, AddGraphicWrapsTheGraphicsInAList) {
    auto e = std::make_shared<Entity>();
    auto first = std::make_shared<Graphic>(), second = std::make_shared<Graphic>(),
         third = std::make_shared<Graphic>();
    // addGraphic returns its argument; the first graphic becomes the entity's graphic directly,
    // with no list.
    EXPECT_EQ(e->addGraphic(first), first);
    EXPECT_EQ(e->get_graphic(), first);
    // A second graphic replaces the entity's graphic with a new Graphiclist holding the old and
    // new graphics in that order.
    EXPECT_EQ(e->addGraphic(second), second);
    auto list = std::dynamic_pointer_cast<graphics::Graphiclist>(e->get_graphic());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->get_children(), (std::vector<GraphicPtr>{first, second}));
    // Once the graphic is a list, further graphics are appended to it and the entity keeps the
    // same list.
    e->addGraphic(third);
    EXPECT_EQ(e->get_graphic(), list) << "an existing list takes the graphic";
    EXPECT_EQ(list->get_count(), 3);
}

TEST_F(EntityBasics, AGraphicOfTheOtherRenderPathLeavesTheEntityUnchanged) {
    auto software = std::make_shared<Graphic>(), hardware = std::make_shared<Graphic>();
    // Setting blit puts the graphic on the software path; `hardware` keeps the default hardware
    // path.
    software->blit = true;
    for (bool listFirst : {false, true}) {
        SCOPED_TRACE(listFirst ? "into an existing list" : "into a new list");
        auto e = std::make_shared<Entity>();
        e->addGraphic(software);
        if (listFirst) {
            auto alsoSoftware = std::make_shared<Graphic>();
            alsoSoftware->blit = true;
            e->addGraphic(alsoSoftware);
        }
        const GraphicPtr before = e->get_graphic();
        // A count exists only when the entity already holds a list; in the single-graphic case 0
        // is a placeholder that is never compared.
        const auto countBefore = listFirst ? std::static_pointer_cast<graphics::Graphiclist>(before)->get_count() : 0;
        try {
            e->addGraphic(hardware);
            FAIL() << "no failure";
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), "Can't add graphic objects with different render methods.");
        }
        // The refusal leaves everything as it was: the same graphic object and, for a list, the
        // same number of children.
        EXPECT_EQ(e->get_graphic(), before);
        if (listFirst) {
            EXPECT_EQ(std::static_pointer_cast<graphics::Graphiclist>(before)->get_count(), countBefore);
        }
    }
}

TEST_F(EntityBasics, RenderPassesTheSharedScratchPointsAndPicksThePath) {
    // ZOD::buffer is the software target when the entity has no renderTarget of its own.
    auto buffer = std::make_shared<platform::BitmapData>(4, 4);
    auto own = std::make_shared<platform::BitmapData>(4, 4);
    ZOD::buffer = buffer;
    ZOD::camera->setTo(1, 2);
    struct Case {
        const char* name;
        bool blit, relative, inScene, ownTarget;
        double pointX, pointY, cameraX, cameraY;
        const platform::BitmapData* target;
        int layer;
    };
    // pointX/Y are the entity position (30, 40) for a relative graphic and (0, 0) otherwise. The
    // camera is the scene's (7, 8) when the entity is in a scene and ZOD::camera's (1, 2) when it
    // is not.
    const Case cases[] = {
        {"hardware path, relative, in a scene", false, true, true, false, 30, 40, 7, 8, nullptr, 3},
        {"software path into the screen buffer", true, true, false, false, 30, 40, 1, 2, buffer.get(), 0},
        {"software path into the entity's own target", true, false, false, true, 0, 0, 1, 2, own.get(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = std::make_shared<RecordingGraphic>();
        g->blit = c.blit;
        g->relative = c.relative;
        auto e = std::make_shared<Entity>(30, 40, g);
        e->set_layer(c.layer);
        if (c.ownTarget) e->renderTarget = own;
        auto s = std::make_shared<Scene>();
        s->camera->setTo(7, 8);
        // The scene's camera is used only when the entity was actually added to that scene.
        if (c.inScene) s->add(e), s->updateLists();
        e->render();
        ASSERT_EQ(g->calls.size(), 1u);
        const auto& call = g->calls[0];
        EXPECT_EQ(call.blitPath, c.blit);
        // render() hands the graphic the shared ZOD::point and ZOD::point2 objects, not copies of
        // its own.
        EXPECT_EQ(call.pointObject, &ZOD::point);
        EXPECT_EQ(call.cameraObject, &ZOD::point2);
        EXPECT_EQ(call.pointX, c.pointX);
        EXPECT_EQ(call.pointY, c.pointY);
        EXPECT_EQ(call.cameraX, c.cameraX);
        EXPECT_EQ(call.cameraY, c.cameraY);
        // Only the software path receives a bitmap target, and only the hardware path receives a
        // layer.
        if (c.blit) {
            EXPECT_EQ(call.target, c.target);
        } else {
            EXPECT_EQ(call.layer, c.layer);
        }
    }
}

TEST_F(EntityBasics, OnCameraTouchesTheViewRectangleEdgesIncluded) {
    ZOD::width = 100;
    ZOD::height = 50;
    auto e = std::make_shared<Entity>();
    // With a 10 x 10 hitbox and a 100 x 50 view at camera (0, 0), x = -10 puts the right edge at
    // 0, touching the view, while -10.5 leaves it at -0.5, outside.
    e->setHitbox(10, 10);
    EXPECT_FALSE(e->get_onCamera()) << "no scene";
    scene->add(e), scene->updateLists();
    struct Case {
        double x, y;
        bool on;
    };
    // At (100, 50) the left and top edges touch the far edges of the view, so touching counts as
    // on camera; 100.5 is past the edge.
    for (Case c : {Case{-10, 0, true}, Case{-10.5, 0, false}, Case{100, 50, true}, Case{100.5, 0, false}}) {
        e->x = c.x;
        e->y = c.y;
        EXPECT_EQ(e->get_onCamera(), c.on) << c.x << "," << c.y;
    }
    // Once the scene's camera is at 200, the view spans x 200 to 300, and an entity at 150 to 160
    // is off it.
    scene->camera->setTo(200, 0);
    e->x = 150;
    EXPECT_FALSE(e->get_onCamera());
}

TEST_F(EntityBasics, TheMotionHelpersMoveEntitiesThroughTheirGettersAndSetters) {
    ZOD::camera->setTo(100, 0);
    Probe p;
    p.x = 10;
    p.followCamera = true;
    // The step moves the getter value from 110 to 115 toward 200. set_x then stores 115 raw, so
    // p.x is 115 rather than 15.
    ZOD::stepTowards(p, 200, 0, 5);  // reads 110 through the getter, steps 5, stores it
    EXPECT_EQ(p.x, 115);
    Entity e(0, 0);
    // An angle of 0 and a length of 10 move the entity along x alone, giving x = 10.
    ZOD::angleXY(e, 0, 10);
    EXPECT_EQ(e.x, 10);
}

}  // namespace
