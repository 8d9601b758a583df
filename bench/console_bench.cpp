// The debug console's per-step work while the game runs (its read-outs), on the offscreen
// window. "allocs_per_step" counts heap allocations per console update in steady state.
// Target: 0, whether the read-outs are unchanged (nothing is laid out again) or the phase
// times change every step (the two changed texts are set again in the storage they had).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "alloc_counter.hpp"
#include "frame_meter.hpp"
#include "offscreen_run.hpp"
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
    state.counters["target_allocs"] = 0;
    state.SetLabel(changing ? "phase times change: 2 texts re-set per step" : "unchanged");
    platform::Lib::shutdown();
    ZOD::staticInit();
}
BENCHMARK(consoleRunningStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// Whole frames of a game with the console showing, its newest log line a million
/// characters long, in the running bar (0) or on the log page (1). Target: under 1 ms a
/// frame beyond the same console whose newest line is empty; no allocation per frame.
void consoleLongLogLine(benchmark::State& state) {
    const bool page = state.range(0) != 0;
    std::shared_ptr<Engine> engine;
    bench_support::OffscreenRun run([&] { engine = Engine::create<Engine>(0, 0, 60, false); }, VANTREL_BIN_DIR);
    debug::Console& console = ZOD::get_console();
    console.enable();
    if (!console._enabled) {
        state.SkipWithError("the console's bitmaps are missing: build veldrim_assets");
        return;
    }
    if (page) {
        console.set_paused(true);
        console.set_debug(false);
    }
    auto newest = [&](std::string line) {
        console.LOG.push_back(std::move(line));
        console.updateLog();
        for (int i = 0; i < 10; ++i) run.frame();
    };
    newest("");
    bench_support::FrameMeter empty;
    empty.countAllocations([&] { run.frame(); }, 30);
    const double emptyMs = bench_support::timeFrames([&] { run.frame(); }, 120);
    std::string line;
    while (line.size() < 1000000) line += "every word of a very long line of the log ";
    line.resize(1000000);
    newest(std::move(line));
    bench_support::FrameMeter meter;
    meter.countAllocations([&] { run.frame(); }, 30);
    meter.start();
    for (auto _ : state) run.frame();
    meter.report(state, 0);
    state.counters["empty_line_ms"] = emptyMs;
    state.counters["empty_line_allocs_per_frame"] = empty.allocsPerFrame();
    state.counters["beyond_empty_ms"] = meter.msPerFrame(state) - emptyMs;
    state.counters["target_beyond_ms"] = 1;
    state.SetLabel(page ? "log page" : "running bar");
}
BENCHMARK(consoleLongLogLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
