#pragma once
// Starts the engine's platform on the offscreen backend: a virtual clock stepped by the
// test, frames rendered into memory.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "engine/utils/input.hpp"
#include "platform/assets.hpp"
#include "platform/backend/offscreen_backend.hpp"
#include "platform/lib.hpp"
#include "platform/internal/runtime.hpp"
#include "support/engine_statics.hpp"

namespace testing_support {

/// Static state built afresh, then a window requested on the offscreen backend; onReady
/// runs as the platform's window-ready callback.
inline platform::OffscreenBackend& startOffscreen(const std::function<void()>& onReady, int width = 384,
                                                  int height = 640, double frameRate = 60,
                                                  std::uint32_t color = 0x333333) {
    platform::Lib::shutdown();
    freshEngineStatics();
    vantrel::utils::Input::staticInit();
    platform::Assets::setRoot(VANTREL_BIN_DIR);
    auto backend = std::make_unique<platform::OffscreenBackend>();
    auto* raw = backend.get();
    platform::Lib::useBackend(std::move(backend));
    platform::Lib::create(onReady, width, height, frameRate, color, 0x88, "VELDRIM");
    return *raw;
}

/// Drops the window and the engine's static state.
inline void stopOffscreen() {
    platform::Lib::shutdown();
    freshEngineStatics();
}

/// Runs the clock on to exactly the next rendered frame; false when none came.
inline bool oneFrame(platform::OffscreenBackend& backend) {
    auto& rt = platform::Runtime::instance();
    const int before = rt.framesRendered();
    for (int guard = 0; guard < 64 && rt.framesRendered() == before; ++guard)
        backend.advance(rt.msUntilNext(backend.getTimer()));
    return rt.framesRendered() != before;
}

struct OffscreenTest : ::testing::Test {
    void TearDown() override { stopOffscreen(); }
};

}  // namespace testing_support
