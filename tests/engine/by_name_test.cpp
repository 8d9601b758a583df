// Every engine class answers its fields and properties by name: a by-name tween reaches
// them through their setters, and reads come from their getters.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/reflect.hpp"
#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/atlas/tile_atlas.hpp"
#include "engine/graphics/canvas.hpp"
#include "engine/graphics/graphiclist.hpp"
#include "engine/graphics/image.hpp"
#include "engine/graphics/text.hpp"
#include "engine/scene.hpp"
#include "engine/screen.hpp"
#include "engine/sfx.hpp"
#include "engine/tweener.hpp"
#include "engine/tweens/misc/alarm.hpp"
#include "engine/tweens/misc/multi_var_tween.hpp"
#include "engine/utils/touch.hpp"
#include "engine/zod.hpp"
#include "platform/display/bitmap_data.hpp"
#include "support/harness.hpp"

namespace {

using namespace vantrel;
using testing_support::OffscreenTest;
using testing_support::startOffscreen;

/// One member of one object: what its own getter reads.
struct Case {
    // Shown by SCOPED_TRACE, so a failing row names its class and member, such as
    // "Screen.originY".
    std::string label;
    // Shared ownership keeps the object alive inside the read closure and gives the target for the
    // by-name tween and reflect calls.
    std::shared_ptr<Object> object;
    // The single name used for the tween values and for reflect::find, get and set, so all of them
    // address the same member.
    std::string name;
    // Reads the member through its typed getter or field, not by name, so comparing it with
    // reflect::get checks that both paths agree.
    std::function<double()> read;
};

// Getter overload: whatever the getter returns, bool and integers included, is cast to double, so
// false compares as 0 and true as 1.
template <class T, class R>
Case member(const std::shared_ptr<T>& object, const std::string& name, R (T::*get)() const) {
    return Case{std::string(object->className()) + "." + name, object, name,
                [object, get] { return static_cast<double>(((*object).*get)()); }};
}

// Field overload for plain data members that have no getter; the closure reads the field directly
// from the object.
template <class T, class V>
Case member(const std::shared_ptr<T>& object, const std::string& name, V T::*field) {
    return Case{std::string(object->className()) + "." + name, object, name,
                [object, field] { return static_cast<double>((*object).*field); }};
}

// Fixture giving each test an offscreen engine, a fresh scene and a sound that is already playing.
struct ByName : OffscreenTest {
    std::shared_ptr<Engine> engine;
    std::shared_ptr<Scene> scene;
    std::shared_ptr<Sfx> sound;

    void SetUp() override {
        startOffscreen([&] { engine = Engine::create<Engine>(); });
        scene = std::make_shared<Scene>();
        // Called in both SetUp and TearDown, so each test starts and ends with the Sfx static
        // state reinitialised.
        Sfx::staticInit();
        sound = std::make_shared<Sfx>("audio/fy.wav");
        sound->play();  // a stopped sound keeps its volume and pan (they are play's arguments)
    }
    void TearDown() override {
        // The fixture's sound is released before the Sfx static state is reinitialised.
        sound.reset();
        Sfx::staticInit();
        OffscreenTest::TearDown();
    }

    /// Tweens the member to `to` over one second and runs the tween to its end.
    static void tweenTo(const Case& c, double to) {
        // A private tweener per call, so the tween is driven by this tweener's updateTweens rather
        // than by ZOD::tweener.
        auto tweener = std::make_shared<Tweener>();
        TweenOptions options;
        options.tweener = tweener;
        TweenValues values{{c.name, to}};
        // The duration is 1 and ZOD::elapsed is then set to 1, so a single update carries the
        // tween to its end and the member receives whatever its setter makes of `to`.
        ZOD::tween(c.object, &values, 1, &options);
        ZOD::elapsed = 1;
        tweener->updateTweens();
    }
};

TEST_F(ByName, TweensReachEveryWritableMemberThroughItsSetter) {
    auto entity = std::make_shared<Entity>();
    auto image = std::make_shared<graphics::Image>(std::make_shared<platform::BitmapData>(8, 8));
    auto canvas = std::make_shared<graphics::Canvas>(16, 16);
    auto text = std::make_shared<graphics::Text>("a");
    auto alarm = std::make_shared<tweens::misc::Alarm>(2);
    auto touch = std::make_shared<utils::Touch>(1, 2, 7);
    auto& screen = ZOD::screen;
    struct Row {
        Case c;
        double to, expected;
    };
    // 3e9 is above int32 max (2147483647), so rows tweened to `big` expect integer members to stop
    // at int32Max rather than wrap.
    const double big = 3e9, int32Max = std::numeric_limits<std::int32_t>::max();
    // Each row tweens one member to `to` and expects `expected`. Boolean members such as active
    // and visible are tweened to 0 and must read back 0.
    const std::vector<Row> rows = {
        {member(screen, "x", &Screen::get_x), 30, 30},
        {member(screen, "y", &Screen::get_y), -12, -12},
        {member(screen, "originX", &Screen::get_originX), 5, 5},
        {member(screen, "originY", &Screen::get_originY), big, int32Max},
        {member(screen, "scaleX", &Screen::get_scaleX), 2, 2},
        {member(screen, "scaleY", &Screen::get_scaleY), 3, 3},
        {member(screen, "scale", &Screen::get_scale), 2, 2},
        {member(screen, "angle", &Screen::get_angle), 90, 90},
        {member(screen, "color", &Screen::get_color), 0x102030, 0x102030},
        {member(screen, "width", &Screen::width), 100, 100},
        {member(sound, "volume", &Sfx::get_volume), 0.25, 0.25},
        {member(sound, "pan", &Sfx::get_pan), -0.5, -0.5},
        {member(std::shared_ptr<Tween>(alarm), "percent", &Tween::get_percent), 0.5, 0.5},
        {member(std::shared_ptr<Tweener>(scene), "active", &Tweener::active), 0, 0},
        {member(scene, "visible", &Scene::visible), 0, 0},
        {member(engine, "maxElapsed", &Engine::maxElapsed), 0.05, 0.05},
        {member(engine, "maxFrameSkip", &Engine::maxFrameSkip), 3, 3},
        {member(engine, "tickRate", &Engine::tickRate), 8, 8},
        {member(ZOD::camera, "x", &platform::Point::x), 100, 100},
        {member(scene->camera, "y", &platform::Point::y), -40, -40},
        {member(entity, "x", &Entity::get_x), 15, 15},
        {member(entity, "width", &Entity::width), big, int32Max},
        {member(entity, "layer", &Entity::get_layer), 3, 3},
        {member(std::shared_ptr<Graphic>(image), "scrollX", &Graphic::scrollX), 0.5, 0.5},
        {member(image, "alpha", &graphics::Image::get_alpha), 0.5, 0.5},
        {member(image, "scale", &graphics::Image::get_scale), 2, 2},
        {member(canvas, "angle", &graphics::Canvas::angle), 30, 30},
        {member(canvas, "alpha", &graphics::Canvas::get_alpha), 0.5, 0.5},
        {member(text, "size", &graphics::Text::get_size), 20, 20},
        {member(text, "leading", &graphics::Text::get_leading), 4, 4},
        {member(touch, "time", &utils::Touch::time), 2, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.c.label);
        tweenTo(r.c, r.to);
        EXPECT_EQ(r.c.read(), r.expected);
        // The by-name read goes through reflect::get and toNumber and must give the same number as
        // the typed read above.
        EXPECT_EQ(reflect::toNumber(reflect::get(*r.c.object, r.c.name)), r.expected);
    }
    // Setters ran: the screen rebuilt its full scale, the camera is the scene's point.
    EXPECT_EQ(screen->fullScaleX(), 4);
    EXPECT_TRUE(screen->needsResize);
}

TEST_F(ByName, ReadOnlyMembersReadThroughTheirGetters) {
    auto alarm = std::make_shared<tweens::misc::Alarm>(2);
    auto list = std::make_shared<graphics::Graphiclist>();
    list->add(std::make_shared<graphics::Image>(std::make_shared<platform::BitmapData>(4, 4)));
    auto atlas = std::make_shared<graphics::atlas::TileAtlas>(std::make_shared<platform::BitmapData>(20, 10), 10, 10);
    // Each setup step gives one of the read-only members below a non-zero value, so a zero read
    // would show that a default came back.
    ZOD::screen->set_scale(2);
    // updateLists runs after add so the new entity is counted in the scene's count and layers.
    scene->add(std::make_shared<Entity>()), scene->updateLists();
    ZOD::tweener->addTween(alarm, true);
    ZOD::elapsed = 0.5;
    // An update of 0.5 on the global tweener advances the alarm, so its remaining value and
    // hasTween read as non-zero.
    ZOD::tweener->updateTweens();
    const std::vector<Case> cases = {
        member(ZOD::screen, "fullScaleY", &Screen::fullScaleY),
        member(sound, "playing", &Sfx::get_playing),
        member(sound, "length", &Sfx::get_length),
        member(alarm, "remaining", &tweens::misc::Alarm::get_remaining),
        member(std::shared_ptr<Tween>(alarm), "scale", &Tween::get_scale),
        member(ZOD::tweener, "hasTween", &Tweener::get_hasTween),
        member(scene, "count", &Scene::get_count),
        member(scene, "layers", &Scene::get_layers),
        member(list, "count", &graphics::Graphiclist::get_count),
        member(std::shared_ptr<graphics::atlas::Atlas>(atlas), "width", &graphics::atlas::Atlas::get_width),
        member(atlas->getRegion(1), "width", &graphics::atlas::AtlasRegion::get_width),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // ASSERT ends the test at the first member that has no by-name entry, before get and set
        // are tried on it.
        ASSERT_NE(reflect::find(*c.object, c.name), nullptr);
        EXPECT_NE(c.read(), 0) << "a value that tells a real read from a default";
        EXPECT_EQ(reflect::toNumber(reflect::get(*c.object, c.name)), c.read());
        // reflect::set must return false for a member that has only a getter.
        EXPECT_FALSE(reflect::set(*c.object, c.name, Value(0.0))) << "read-only";
    }
}

TEST_F(ByName, AScreenAndACameraTweenLikeAnyObject) {
    auto tweener = std::make_shared<Tweener>();
    TweenOptions options;
    options.tweener = tweener;
    TweenValues zoom{{"scale", 2}, {"x", 30}}, pan{{"x", 64}, {"y", -32}};
    ZOD::tween(ZOD::screen, &zoom, 1, &options);
    ZOD::tween(ZOD::camera, &pan, 1, &options);
    ZOD::elapsed = 0.5;
    // Half of the one-second tweens: scale goes from 1 to 1.5 and camera x from 0 to 32, half of
    // 64.
    tweener->updateTweens();
    EXPECT_EQ(ZOD::screen->get_scale(), 1.5);
    EXPECT_EQ(ZOD::camera->x, 32);
    // A second 0.5 completes both tweens; the tweener then holds none, so hasTween is false.
    tweener->updateTweens();
    EXPECT_EQ(ZOD::screen->get_scale(), 2);
    EXPECT_EQ(ZOD::screen->get_x(), 30);
    EXPECT_EQ(ZOD::camera->x, 64);
    EXPECT_EQ(ZOD::camera->y, -32);
    EXPECT_FALSE(tweener->hasTween());
}

}  // namespace
