// The game's busiest moment: universe 27 (31 words) zoomed by a drag that moves every
// frame, the whole frame loop on the offscreen backend (update, render, draw of the
// stage), then optionally the frame presented in a real SDL window (a private Xvfb when
// there is no DISPLAY). Each iteration is one frame. Targets: under 1 ms a frame with
// the present, no heap allocation. Also the present alone, and the platform's own loop
// in the window (event wait, frame, present) on an empty stage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <ratio>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "frame_meter.hpp"
#include "game/application_main.hpp"
#include "game/g.hpp"
#include "game/main_scene.hpp"
#include "game/mot.hpp"
#include "game/node_table.hpp"
#include "game/sound_manager.hpp"
#include "game/univers.hpp"
#include "engine/sfx.hpp"
#include "engine/zod.hpp"
#include "offscreen_run.hpp"
#include "platform/animator.hpp"
#include "platform/display/sprite.hpp"
#include "platform/events/event.hpp"
#include "platform/lib.hpp"
#include "real_window.hpp"

#ifndef VANTREL_BIN_DIR
#define VANTREL_BIN_DIR "."
#endif

namespace {

using bench_support::OffscreenRun;

MainScene* mainScene() { return dynamic_cast<MainScene*>(vantrel::ZOD::get_scene().get()); }
Univers* shown() { return mainScene() ? mainScene()->current() : nullptr; }

/// Frames until the condition holds (at most `limit`).
template <class F>
bool until(OffscreenRun& run, F&& done, int limit = 900) {
    for (int i = 0; i < limit && !done(); ++i) run.frame();
    return done();
}

bool settled() { return shown() && !shown()->isTweening && !G::ISZOOMING; }

/// Opens the universe from the root: presses the word that links to each step of the
/// path and drags it past the opening zoom.
bool open(OffscreenRun& run, int target) {
    std::vector<int> path;
    for (int u = target; u > 0; u = NodeTable::entries()[static_cast<std::size_t>(u)].parent) path.insert(path.begin(), u);
    if (!until(run, [] { return G::CURRENTUNIVERS == 0 && settled(); })) return false;
    for (int step : path) {
        int index = -1;
        for (const auto& l : NodeTable::entries()[static_cast<std::size_t>(G::CURRENTUNIVERS)].links)
            if (l.target == step) index = l.word;
        if (index < 0) return false;
        const Mot& w = *shown()->leTexte.at(static_cast<std::size_t>(index));
        auto& b = run.backend();
        b.mouseMove(std::floor(w.x), std::floor(w.y));
        b.mouseDown();
        run.frame();
        b.mouseMove(std::floor(w.x), std::floor(1.6 * w.y) + 1);
        run.frame();
        b.mouseUp();
        if (G::CURRENTUNIVERS != step || !until(run, settled)) return false;
    }
    return true;
}

void GameBench_DragZoomUniverse27(benchmark::State& state) {
    const bool present = state.range(0) != 0;
    bench_support::RealWindow window;
    if (!window.open(state, present)) return;
    G::staticInit();
    SoundManager::staticInit();
    vantrel::Sfx::staticInit();
    platform::Animator::reset();
    OffscreenRun run(&ApplicationMain::onWindowReady, VANTREL_BIN_DIR);
    if (!open(run, 27)) {
        state.SkipWithError("universe 27 could not be opened");
        return;
    }
    // Hold a linked word and drag it up and down between zoom 1 and about 2.5.
    int index = -1;
    for (const auto& l : NodeTable::entries()[27].links)
        if (l.target >= 0) index = l.word;
    const Mot& w = *shown()->leTexte.at(static_cast<std::size_t>(index));
    const double x = std::floor(w.x), y0 = std::floor(w.y);
    auto& b = run.backend();
    b.mouseMove(x, y0);
    b.mouseDown();
    int step = 0;
    auto frame = [&] {
        const int phase = step++ % 60;
        b.mouseMove(x, y0 * (1 + 1.5 * (phase < 30 ? phase : 60 - phase) / 30.0));
        run.frame();
        window.present(*platform::Runtime::instance().lastFrame());
    };
    for (int i = 0; i < 120; ++i) frame();
    bench_support::FrameMeter meter;
    meter.countAllocations(frame);
    meter.start();
    for (auto _ : state) frame();
    meter.report(state, 1);
    state.counters["words"] = static_cast<double>(shown()->leTexte.size());
    b.mouseUp();
    platform::Animator::reset();
    SoundManager::staticInit();
    G::staticInit();
}
BENCHMARK(GameBench_DragZoomUniverse27)
    ->ArgName("present")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

/// One 384 × 640 frame into the window.
void Present_WindowSurface(benchmark::State& state) {
    bench_support::PrivateDisplay display;
    const auto window = bench_support::openWindow(state);
    if (!window) return;
    platform::BitmapData frame(384, 640, false, 0xFF336699);
    for (int i = 0; i < 10; ++i) window->present(frame);
    bench_support::FrameMeter meter;
    meter.countAllocations([&] { window->present(frame); });
    meter.start();
    for (auto _ : state) window->present(frame);
    meter.report(state, 0);
}
BENCHMARK(Present_WindowSurface)->Unit(benchmark::kMicrosecond);

/// The platform's own loop in the window, at 60 frames a second on an empty stage: the
/// wait on the display's events, the frame and the present. Allocations are counted over
/// frames after the first second.
void Present_WindowLoop(benchmark::State& state) {
    bench_support::PrivateDisplay display;
    constexpr int kWarmUp = 60, kFrames = 120;
    double allocsPerFrame = -1, ms = 0;
    for (auto _ : state) {
        platform::Lib::shutdown();
        platform::Lib::useBackend(std::make_unique<platform::SdlBackend>());
        int frames = 0;
        std::uint64_t allocations = 0;
        std::chrono::steady_clock::time_point start;
        try {
            platform::Lib::create(
                [&] {
                    platform::Lib::current()->addEventListener(platform::Event::ENTER_FRAME, [&](platform::Event&) {
                        if (++frames == kWarmUp) {
                            allocations = bench_support::allocations();
                            start = std::chrono::steady_clock::now();
                        } else if (frames == kWarmUp + kFrames) {
                            allocsPerFrame =
                                static_cast<double>(bench_support::allocations() - allocations) / kFrames;
                            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                     .count() /
                                 kFrames;
                            static_cast<platform::SdlBackend*>(platform::Lib::backend())->quit();
                        }
                    });
                },
                384, 640, 60, 0x333333, 0, "bench");
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        platform::Lib::shutdown();
    }
    if (allocsPerFrame < 0) return;
    state.counters["allocs_per_frame"] = allocsPerFrame;
    state.counters["target_allocs"] = 0;
    state.counters["ms_per_frame"] = ms;
}
BENCHMARK(Present_WindowLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
