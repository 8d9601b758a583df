#pragma once
// Drives the whole game on the offscreen backend: start-up through the real window-ready
// callback, one frame at a time on the virtual clock, scripted pointer input, and reads of
// the game's state, its sounds and the rendered frame.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/image.hpp"
#include "engine/sfx.hpp"
#include "game/application_main.hpp"
#include "game/g.hpp"
#include "game/main_scene.hpp"
#include "game/sound_manager.hpp"
#include "platform/animator.hpp"
#include "platform/internal/runtime.hpp"
#include "platform/system.hpp"
#include "support/harness.hpp"
#include "support/pixel_probe.hpp"

namespace game_kit {

struct Sound {
    std::string id;
    double volume;
    int loops;
};

inline constexpr int kFrameMs = 17;  // at most one frame apart

using pixel_probe::near;

/// Every game-level static back to its start, so each test starts a fresh run.
inline void freshStatics() {
    G::staticInit();
    SoundManager::staticInit();
    vantrel::Sfx::staticInit();
    platform::Animator::reset();
}

struct GameTest : testing_support::OffscreenTest {
    platform::OffscreenBackend* backend = nullptr;
    std::string cwd = platform::System::currentDirectory();

    void SetUp() override { start(); }
    void TearDown() override {
        platform::Animator::reset();
        testing_support::OffscreenTest::TearDown();
        SoundManager::staticInit();
        G::staticInit();
        platform::System::setCurrentDirectory(cwd);
    }

    /// The program's own start: the window-ready callback builds Main, which queues the
    /// main scene for the first frame.
    void start() {
        freshStatics();
        backend = &testing_support::startOffscreen(&ApplicationMain::onWindowReady);
    }

    // ---- time ----
    /// Exactly one frame (update, render, then the tween library).
    void frame() {
        auto& rt = platform::Runtime::instance();
        const int before = rt.framesRendered();
        for (int guard = 0; guard < 64 && rt.framesRendered() == before; ++guard)
            backend->advance(rt.msUntilNext(backend->getTimer()));
        ASSERT_NE(rt.framesRendered(), before) << "no frame ran";
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    /// Frames until the condition holds; false when it never did within `limit` frames.
    template <class F>
    bool until(F&& condition, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            frame();
        }
        return condition();
    }
    /// Universe 0 shown and its appear over.
    void launched() {
        ASSERT_TRUE(until([] { return G::CURRENTUNIVERS == 0; }));
        idle();
    }
    /// The current universe's transitions are over.
    void idle() {
        ASSERT_TRUE(until([&] { return current() && !current()->isTweening && !G::ISZOOMING; }));
    }
    int now() const { return backend->getTimer(); }

    // ---- state ----
    MainScene& scene() const;
    bool sceneStarted() const;
    Univers* current() const { return sceneStarted() ? scene().current() : nullptr; }
    Univers& universe(int id) const { return *scene().arrUnivers.at(static_cast<std::size_t>(id)); }
    Mot& word(int universeId, int index) const { return *universe(universeId).leTexte.at(static_cast<std::size_t>(index)); }
    /// Entities of the scene that show a graphic and are no word, universe or fixture.
    int ripples() const {
        std::vector<vantrel::EntityPtr> all;
        scene().getAll(all);
        int n = 0;
        for (const auto& e : all)
            if (e.get() != scene().boutonRetour.get() && e->get_graphic() &&
                e->get_graphic() != std::static_pointer_cast<vantrel::Graphic>(scene().background) &&
                !dynamic_cast<Mot*>(e.get()))
                ++n;
        return n;
    }

    // ---- input ----
    void move(double x, double y) { backend->mouseMove(x, y); }
    void down() { backend->mouseDown(); }
    void up() { backend->mouseUp(); }
    /// Press, then a frame, so the press is seen.
    void pressAt(double x, double y) {
        move(x, y);
        down();
        frame();
    }

    // ---- sounds ----
    std::vector<Sound> sounds() const {
        std::vector<Sound> out;
        for (const auto& p : backend->audio().plays())
            out.push_back({p.info.sound, p.info.transform.volume, p.info.loops});
        return out;
    }
    int played(const std::string& id) const {
        int n = 0;
        for (const auto& s : sounds()) n += s.id == id;
        return n;
    }

    // ---- picture ----
    const platform::BitmapData& shot() const { return *platform::Runtime::instance().lastFrame(); }
    std::uint32_t pixel(int x, int y) const { return shot().getPixel(x, y); }
    /// The background picture's own pixel.
    static std::uint32_t bg(int x, int y);
    /// Pixels of the rectangle that differ from the background by more than tol.
    int inked(int x0, int y0, int x1, int y1, int tol = 40) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!near(pixel(x, y), bg(x, y), tol)) ++n;
        return n;
    }
};

}  // namespace game_kit
