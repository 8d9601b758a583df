// Bunnymark: N entities, each an Image of one 26 × 37 sprite of a shared atlas, tinted,
// alpha 200/255, moving every frame over a 384 × 640 stage, rendered offscreen on one
// thread through the whole frame loop. Each iteration is one frame. Targets: 10 000
// sprites within a 60 fps frame (16.7 ms) in HARDWARE mode, 5 000 in BUFFER mode; no
// heap allocation per frame.
//
// The harder scenes: every sprite its own tint (HARDWARE, presented in a real window:
// 10 000 at 60 fps, within 1.3× the cost per sprite of one shared tint), every sprite
// turned by 1° a frame at scale 1.25 with its own tint (HARDWARE in the window: 4 000;
// BUFFER: 2 500). Each prints the one-tint upright figure of the same run beside its own,
// the two timed on the same sprites, a few frames of each in turn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame_meter.hpp"
#include "real_window.hpp"
#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "engine/graphics/image.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"
#include "offscreen_run.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/internal/runtime.hpp"

namespace {

using namespace vantrel;

constexpr double kFrameBudgetMs = 1000.0 / 60;
constexpr int kSpriteW = 26, kSpriteH = 37;

/// A 4 × 2 atlas of sprites: a soft-edged body with a darker outline, each cell its hue.
platform::BitmapDataPtr atlasBitmap() {
    auto b = std::make_shared<platform::BitmapData>(4 * kSpriteW, 2 * kSpriteH, true, 0);
    for (int cell = 0; cell < 8; ++cell)
        for (int y = 0; y < kSpriteH; ++y)
            for (int x = 0; x < kSpriteW; ++x) {
                const double dx = (x - kSpriteW / 2.0) / (kSpriteW / 2.0), dy = (y - kSpriteH / 2.0) / (kSpriteH / 2.0);
                const double d = dx * dx + dy * dy;
                if (d > 1) continue;
                const std::uint32_t a = d > 0.8 ? 0x80 : 0xFF;
                const std::uint32_t rgb = d > 0.7 ? 0x402010 : 0xE0C0A0 ^ static_cast<std::uint32_t>(cell * 0x101010);
                b->setPixel32(cell % 4 * kSpriteW + x, cell / 4 * kSpriteH + y, a << 24 | rgb);
            }
    return b;
}

/// What the sprites do: one tint or each its own, upright or turning.
struct Kind {
    bool ownTints = false;
    bool turning = false;
};

/// A tint of its own for each of the first 18 432 sprites, each channel at least two
/// steps from its neighbour's, so that every one stays distinct under the alpha.
std::int32_t ownTint(int i) {
    return (0x40 + i % 96 * 2) << 16 | (0x40 + i / 96 % 96 * 2) << 8 | (0xFF - i / 9216 * 2);
}

class Bunny : public Entity {
public:
    Bunny(double x, double y, double vx, double vy, std::shared_ptr<graphics::Image> g, int i)
        : Entity(x, y, g), _vx(vx), _vy(vy), _image(std::move(g)), _i(i) {
        _image->set_alpha(200.0 / 255);
    }
    void update() override {
        x += _vx;
        y += _vy;
        if (x < 0 || x > 384 - kSpriteW) _vx = -_vx;
        if (y < 0 || y > 640 - kSpriteH) _vy = -_vy;
        if (_turning) _image->angle += 1;
    }
    /// Becomes a sprite of the given kind.
    void become(Kind kind) {
        _turning = kind.turning;
        _image->set_color(kind.ownTints ? ownTint(_i) : 0xFFD0A0);
        if (kind.turning) {
            _image->centerOrigin();
            _image->set_scale(1.25);
            _image->angle = _i % 360;
        } else {
            _image->originX = _image->originY = 0;
            _image->set_scale(1);
            _image->angle = 0;
        }
    }

private:
    double _vx, _vy;
    std::shared_ptr<graphics::Image> _image;
    int _i;
    bool _turning = false;
};

/// The scene running, one frame per call (presented when there is a window).
class Run {
public:
    Run(RenderMode mode, int n, Kind kind, const bench_support::RealWindow& window)
        : _run([&] { _engine = Engine::create<Engine>(0, 0, 60, false, mode); }), _window(window) {
        auto scene = std::make_shared<vantrel::Scene>();
        ZOD::set_scene(scene);
        _run.frame();  // the scene becomes current
        populate(*scene, mode, n);
        become(kind);
        for (int i = 0; i < 20; ++i) frame();
    }
    void frame() {
        _run.frame();
        _window.present(*platform::Runtime::instance().lastFrame());
    }
    /// Every sprite becomes one of the given kind.
    void become(Kind kind) {
        for (const auto& b : _bunnies) b->become(kind);
    }

private:
    void populate(vantrel::Scene& scene, RenderMode mode, int n) {
        const auto bitmap = atlasBitmap();
        const auto sheet = mode == RenderMode::HARDWARE ? graphics::atlas::Atlas::loadImageAsRegion(bitmap) : nullptr;
        std::uint32_t seed = 12345;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
        for (int i = 0; i < n; ++i) {
            platform::Rectangle cell(i % 4 * kSpriteW, i / 4 % 2 * kSpriteH, kSpriteW, kSpriteH);
            auto image = mode == RenderMode::HARDWARE ? std::make_shared<graphics::Image>(sheet->clip(cell))
                                                      : std::make_shared<graphics::Image>(bitmap, &cell);
            const double x = next() % (384 - kSpriteW), y = next() % (640 - kSpriteH);
            const double vx = (next() % 400) / 100.0 - 2, vy = (next() % 400) / 100.0 - 2;
            _bunnies.push_back(std::make_shared<Bunny>(x, y, vx, vy, image, i));
            scene.add(_bunnies.back());
        }
    }

    std::shared_ptr<Engine> _engine;
    bench_support::OffscreenRun _run;
    const bench_support::RealWindow& _window;
    std::vector<std::shared_ptr<Bunny>> _bunnies;
};

/// Milliseconds per frame of the one-tint upright scene and of `kind`, the same sprites
/// alternating between the two a few frames at a time, so that the machine's changing
/// load falls on both alike. Leaves the sprites of `kind`.
struct Paired {
    double oneTintUprightMs, ms;
};
Paired timePaired(Run& run, Kind kind) {
    constexpr int kRounds = 12, kSettle = 2, kTimed = 10;
    double sum[2] = {0, 0};
    for (int round = 0; round < kRounds; ++round)
        for (int k = 0; k < 2; ++k) {
            run.become(k == 0 ? Kind{} : kind);
            for (int i = 0; i < kSettle; ++i) run.frame();
            sum[k] += bench_support::timeFrames([&] { run.frame(); }, kTimed);
        }
    run.become(kind);
    return {sum[0] / kRounds, sum[1] / kRounds};
}

void Bunnymark(benchmark::State& state, RenderMode mode, Kind kind, bool present, double targetN) {
    const int n = static_cast<int>(state.range(0));
    bench_support::RealWindow window;
    if (!window.open(state, present)) return;
    Run run(mode, n, kind, window);
    bench_support::FrameMeter meter;
    meter.countAllocations([&] { run.frame(); }, 30);
    meter.start();
    for (auto _ : state) run.frame();
    // The time of a frame, and how many sprites fit a 60 fps frame at this cost each.
    const double ms = meter.msPerFrame(state);
    meter.report(state, kFrameBudgetMs);
    state.counters["sprites_at_60fps"] = n * kFrameBudgetMs / ms;
    state.counters["target_sprites"] = targetN;
    if (!kind.ownTints && !kind.turning) return;
    // Beside it, the one-tint upright scene of the same run, and the cost against it.
    const Paired paired = timePaired(run, kind);
    state.counters["one_tint_upright_ms"] = paired.oneTintUprightMs;
    state.counters["one_tint_upright_at_60fps"] = n * kFrameBudgetMs / paired.oneTintUprightMs;
    state.counters["cost_vs_one_tint"] = paired.ms / paired.oneTintUprightMs;
}

void Bunnymark_Hardware(benchmark::State& state) { Bunnymark(state, RenderMode::HARDWARE, {}, false, 10000); }
void Bunnymark_Buffer(benchmark::State& state) { Bunnymark(state, RenderMode::BUFFER, {}, false, 5000); }
BENCHMARK(Bunnymark_Hardware)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(Bunnymark_Buffer)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

/// Target: 10 000 at 60 fps with the present, cost_vs_one_tint at most 1.3.
void Bunnymark_OwnTints_Window(benchmark::State& state) {
    Bunnymark(state, RenderMode::HARDWARE, {true, false}, true, 10000);
}
/// Target: 4 000 at 60 fps with the present.
void Bunnymark_Turned_Window(benchmark::State& state) {
    Bunnymark(state, RenderMode::HARDWARE, {true, true}, true, 4000);
}
/// Target: 2 500 at 60 fps.
void Bunnymark_Turned_Buffer(benchmark::State& state) { Bunnymark(state, RenderMode::BUFFER, {true, true}, false, 2500); }
BENCHMARK(Bunnymark_OwnTints_Window)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Bunnymark_Turned_Window)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(Bunnymark_Turned_Buffer)->Arg(1000)->Arg(2500)->Unit(benchmark::kMillisecond);

}  // namespace
