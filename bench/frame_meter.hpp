#pragma once
// Wall-clock milliseconds per frame over a benchmark's measured loop, and heap
// allocations per frame counted over frames run on their own (outside the loop, so that
// the benchmark library's own allocations do not count), reported beside their targets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ratio>

#include "alloc_counter.hpp"

namespace bench_support {

class FrameMeter {
public:
    /// Runs `frames` frames and counts their allocations; call before the measured loop.
    template <class F>
    void countAllocations(F&& frame, int frames = 100) {
        const std::uint64_t before = allocations();
        for (int i = 0; i < frames; ++i) frame();
        _allocsPerFrame = static_cast<double>(allocations() - before) / frames;
    }
    /// Starts the clock; call just before the measured loop.
    void start() { _start = std::chrono::steady_clock::now(); }
    /// Sets ms_per_frame and allocs_per_frame, with target_ms (when above 0) and
    /// target_allocs (0) beside them.
    void report(benchmark::State& state, double targetMs) const {
        state.counters["ms_per_frame"] = msPerFrame(state);
        if (targetMs > 0) state.counters["target_ms"] = targetMs;
        state.counters["allocs_per_frame"] = _allocsPerFrame;
        state.counters["target_allocs"] = 0;
    }
    double allocsPerFrame() const { return _allocsPerFrame; }
    double msPerFrame(const benchmark::State& state) const {
        const double frames = std::max(1.0, static_cast<double>(state.iterations()));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _start).count() / frames;
    }

private:
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
    double _allocsPerFrame = 0;
};

/// Milliseconds per frame over `frames` frames run now, outside a measured loop (for a
/// figure to set beside the benchmark's own).
template <class F>
double timeFrames(F&& frame, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

}  // namespace bench_support
