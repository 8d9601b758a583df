#pragma once
// The engine on the offscreen window with a scene of probe entities and the console,
// driven one frame at a time by scripted keys and pointer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/debug/console.hpp"
#include "engine/debug/layer_list.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "engine/scene_kit.hpp"
#include "engine/zod.hpp"
#include "platform/internal/runtime.hpp"
#include "support/harness.hpp"

namespace console_kit {

inline constexpr int kToggle = 192, kShift = 16, kControl = 17, kKeyA = 65;

struct ConsoleTest : testing_support::OffscreenTest {
    platform::OffscreenBackend* backend = nullptr;
    std::shared_ptr<vantrel::Engine> engine;
    std::shared_ptr<vantrel::Scene> scene;

    /// A window of that size with an empty current scene, one frame run.
    void start(int width = 384, int height = 640) {
        backend = &testing_support::startOffscreen(
            [&] { engine = vantrel::Engine::create<vantrel::Engine>(0, 0, 60, false); }, width, height);
        scene = std::make_shared<vantrel::Scene>();
        vantrel::ZOD::set_scene(scene);
        frame();
    }
    /// Started and enabled.
    void startEnabled(int width = 384, int height = 640) {
        start(width, height);
        console().enable();
        frame();
    }
    vantrel::debug::Console& console() { return vantrel::ZOD::get_console(); }

    void frame() { ASSERT_TRUE(testing_support::oneFrame(*backend)) << "no frame ran"; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    /// A key pressed for one frame and let go in the next. Letter keys need their
    /// character, as a real keyboard sends it.
    void tap(int key, int charCode = 0) {
        backend->keyDown(key, charCode);
        frame();
        backend->keyUp(key, charCode);
        frame();
    }
    void hold(int key) { backend->keyDown(key); }
    void letGo(int key) { backend->keyUp(key); }
    void toggle() { tap(kToggle); }

    // The pointer, in stage pixels; each call runs one frame so the console sees it.
    void pressAt(double x, double y) {
        backend->mouseMove(x, y);
        backend->mouseDown();
        frame();
    }
    void moveTo(double x, double y) {
        backend->mouseMove(x, y);
        frame();
    }
    void release() {
        backend->mouseUp();
        frame();
    }
    void drag(double x0, double y0, double x1, double y1) {
        pressAt(x0, y0);
        moveTo(x1, y1);
        release();
    }

    /// A probe with a w × h hitbox whose origin is its top-left, added at once.
    std::shared_ptr<scene_kit::Probe> addProbe(const std::string& label, double x, double y, int w = 20, int h = 20,
                                               int layer = 0) {
        auto e = scene_kit::make(label, x, y);
        e->setHitbox(w, h, 0, 0);
        e->set_layer(layer);
        scene->add(e);
        scene->updateLists();
        return e;
    }

    const platform::BitmapData& window() const { return *platform::Runtime::instance().lastFrame(); }
};

/// True when the list holds that entity.
template <class L, class E>
bool holds(const L& list, const E& e) {
    for (const auto& x : list)
        if (x.get() == e.get()) return true;
    return false;
}

}  // namespace console_kit
