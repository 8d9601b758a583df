// The debug console's per-step work while the game runs (its read-outs), on the offscreen
// window. "allocs_per_step" counts heap allocations per console update in steady state.
// Target: 0 when the read-outs are unchanged (nothing is laid out again); when the phase
// times change every step, the two changed texts are set again (their font name is copied).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "alloc_counter.hpp"
#include "engine/debug/console.hpp"
#include "engine/engine.hpp"
#include "engine/utils/input.hpp"
#include "engine/zod.hpp"
#include "platform/backend/offscreen_backend.hpp"
#include "platform/lib.hpp"

namespace {

using namespace vantrel;

void consoleRunningStep(benchmark::State& state) {
    const bool changing = state.range(0) != 0;
    platform::Lib::shutdown();
    ZOD::staticInit();
    utils::Input::staticInit();
    platform::Lib::useBackend(std::make_unique<platform::OffscreenBackend>());
    platform::Lib::create([] { Engine::create<Engine>(0, 0, 60, false); }, 384, 640, 60, 0x333333, 0, "bench");
    debug::Console& console = ZOD::get_console();
    console.enable();
    if (!console._enabled) {
        state.SkipWithError("the console's bitmaps are missing: build veldrim_assets in this folder");
        return;
    }
    ZOD::frameRate = 60;
    ZOD::_updateTime = ZOD::_renderTime = ZOD::_gameTime = ZOD::_systemTime = 1.25;
    double t = 1.25;
    auto step = [&] {
        if (changing) ZOD::_updateTime = ZOD::_renderTime = (t += 0.001);
        console.update();
    };
    for (int i = 0; i < 60; ++i) step();
    const std::uint64_t start = bench_support::allocations();
    for (auto _ : state) step();
    state.counters["allocs_per_step"] = static_cast<double>(bench_support::allocations() - start) /
                                        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.SetLabel(changing ? "phase times change: 2 texts re-set per step" : "unchanged (target: 0 allocs)");
    platform::Lib::shutdown();
    ZOD::staticInit();
}
BENCHMARK(consoleRunningStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
