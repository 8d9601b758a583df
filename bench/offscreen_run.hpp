#pragma once
// The engine on the offscreen backend for the render benchmarks: the platform's own frame
// loop (enter-frame, update, render, draw of the stage, present) stepped one frame at a
// time on the virtual clock.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/utils/input.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/backend/offscreen_backend.hpp"
#include "platform/internal/runtime.hpp"
#include "platform/lib.hpp"

namespace bench_support {

class OffscreenRun {
public:
    /// Opens a 384 × 640 offscreen window whose ready callback is `onReady`; assets load
    /// from `assetRoot` when given.
    explicit OffscreenRun(const std::function<void()>& onReady, const std::string& assetRoot = "") {
        platform::Lib::shutdown();
        vantrel::ZOD::staticInit();
        vantrel::utils::Input::staticInit();
        if (!assetRoot.empty()) platform::Assets::setRoot(assetRoot);
        auto backend = std::make_unique<platform::OffscreenBackend>();
        _backend = backend.get();
        platform::Lib::useBackend(std::move(backend));
        platform::Lib::create(onReady, 384, 640, 60, 0x333333, 0x88, "bench");
    }
    ~OffscreenRun() {
        platform::Lib::shutdown();
        vantrel::ZOD::staticInit();
    }
    OffscreenRun(const OffscreenRun&) = delete;
    OffscreenRun& operator=(const OffscreenRun&) = delete;

    /// Exactly one frame.
    void frame() {
        auto& rt = platform::Runtime::instance();
        const int before = rt.framesRendered();
        for (int guard = 0; guard < 64 && rt.framesRendered() == before; ++guard)
            _backend->advance(rt.msUntilNext(_backend->getTimer()));
    }
    platform::OffscreenBackend& backend() { return *_backend; }

private:
    platform::OffscreenBackend* _backend;
};

}  // namespace bench_support
