#pragma once
// A real SDL window (on a private Xvfb when there is no DISPLAY) for the benchmarks that
// count the present.
#include <benchmark/benchmark.h>

#include <exception>
#include <memory>
#include <optional>

#include "platform/backend/sdl_backend.hpp"
#include "private_display.hpp"

namespace bench_support {

/// A 384 × 640 window, or null (with the benchmark skipped) without one.
inline std::unique_ptr<platform::SdlBackend> openWindow(benchmark::State& state) {
    auto window = std::make_unique<platform::SdlBackend>();
    try {
        platform::WindowRequest request;
        request.width = 384;
        request.height = 640;
        request.title = "bench";
        window->open(request);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    return window;
}

/// The display and the window while it lives, when asked for.
struct RealWindow {
    std::optional<PrivateDisplay> display;
    std::unique_ptr<platform::SdlBackend> window;

    /// False (the benchmark skipped) when a window was asked for and none opened.
    bool open(benchmark::State& state, bool wanted) {
        if (!wanted) return true;
        display.emplace();
        window = openWindow(state);
        return window != nullptr;
    }
    void present(const platform::BitmapData& frame) const {
        if (window) window->present(frame);
    }
};

}  // namespace bench_support
