// Bunnymark: N entities, each an Image of one 26 × 37 sprite of a shared atlas, tinted,
// alpha 200/255, moving every frame over a 384 × 640 stage, rendered offscreen on one
// thread through the whole frame loop. Each iteration is one frame. Targets: 10 000
// sprites within a 60 fps frame (16.7 ms) in HARDWARE mode, 5 000 in BUFFER mode; no
// heap allocation per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "frame_meter.hpp"
#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "engine/graphics/image.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"
#include "offscreen_run.hpp"
#include "platform/display/bitmap_data.hpp"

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

class Bunny : public Entity {
public:
    Bunny(double x, double y, double vx, double vy, GraphicPtr g) : Entity(x, y, std::move(g)), _vx(vx), _vy(vy) {}
    void update() override {
        x += _vx;
        y += _vy;
        if (x < 0 || x > 384 - kSpriteW) _vx = -_vx;
        if (y < 0 || y > 640 - kSpriteH) _vy = -_vy;
    }

private:
    double _vx, _vy;
};

void populate(Scene& scene, RenderMode mode, int n) {
    const auto bitmap = atlasBitmap();
    const auto sheet = mode == RenderMode::HARDWARE ? graphics::atlas::Atlas::loadImageAsRegion(bitmap) : nullptr;
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
    for (int i = 0; i < n; ++i) {
        platform::Rectangle cell(i % 4 * kSpriteW, i / 4 % 2 * kSpriteH, kSpriteW, kSpriteH);
        auto image = mode == RenderMode::HARDWARE ? std::make_shared<graphics::Image>(sheet->clip(cell))
                                                  : std::make_shared<graphics::Image>(bitmap, &cell);
        image->set_color(0xFFD0A0);
        image->set_alpha(200.0 / 255);
        const double x = next() % (384 - kSpriteW), y = next() % (640 - kSpriteH);
        const double vx = (next() % 400) / 100.0 - 2, vy = (next() % 400) / 100.0 - 2;
        scene.add(std::make_shared<Bunny>(x, y, vx, vy, image));
    }
}

void Bunnymark(benchmark::State& state, RenderMode mode, double targetN) {
    const int n = static_cast<int>(state.range(0));
    std::shared_ptr<Engine> engine;
    bench_support::OffscreenRun run([&] { engine = Engine::create<Engine>(0, 0, 60, false, mode); });
    auto scene = std::make_shared<Scene>();
    ZOD::set_scene(scene);
    run.frame();  // the scene becomes current
    populate(*scene, mode, n);
    for (int i = 0; i < 20; ++i) run.frame();
    bench_support::FrameMeter meter;
    meter.countAllocations([&] { run.frame(); }, 30);
    meter.start();
    for (auto _ : state) run.frame();
    // The time of a frame, and how many sprites fit a 60 fps frame at this cost each.
    const double ms = meter.msPerFrame(state);
    meter.report(state, kFrameBudgetMs);
    state.counters["sprites_at_60fps"] = n * kFrameBudgetMs / ms;
    state.counters["target_sprites"] = targetN;
}

void Bunnymark_Hardware(benchmark::State& state) { Bunnymark(state, RenderMode::HARDWARE, 10000); }
void Bunnymark_Buffer(benchmark::State& state) { Bunnymark(state, RenderMode::BUFFER, 5000); }
BENCHMARK(Bunnymark_Hardware)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(Bunnymark_Buffer)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
