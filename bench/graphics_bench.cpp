// Tile batching and tile rasterisation. Each iteration is one frame; "per_tile" is the
// frame time divided by its tiles, in seconds (31n = 31 ns), and "allocs_per_frame" the
// heap allocations of a frame in steady state (warm-up frames run first, unmeasured).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "engine/graphics/image.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/tilesheet.hpp"

namespace {

using namespace vantrel;
using graphics::atlas::Atlas;
using graphics::atlas::AtlasData;
using graphics::atlas::AtlasRegionPtr;

constexpr int kWarmUp = 30;
constexpr int kFrameW = 384, kFrameH = 640;

struct AllocationMeter {
    std::uint64_t start = bench_support::allocations();
    void report(benchmark::State& state, double tiles) const {
        const double frames = static_cast<double>(state.iterations());
        state.counters["allocs_per_frame"] =
            static_cast<double>(bench_support::allocations() - start) / std::max(frames, 1.0);
        state.counters["per_tile"] =
            benchmark::Counter(tiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
};

/// A word-sized bitmap: anti-aliased-looking ink on a transparent ground.
platform::BitmapDataPtr word(int w, int h, std::uint32_t seed) {
    auto b = std::make_shared<platform::BitmapData>(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = (static_cast<std::uint32_t>(x * 7 + y * 13) + seed) % 5;
            b->setPixel32(x, y, v == 0 ? 0 : v == 1 ? 0x80FFFFFF : 0xFFFFFFFF);
        }
    return b;
}

// 10 000 tiles a frame through atlas regions, the tiles of each atlas drawn together;
// range(1) layers alternating tile by tile (2 cuts the batch at every tile).
void GraphicsBench_TileBatching(benchmark::State& state) {
    const auto atlases = static_cast<int>(state.range(0));
    const auto layers = static_cast<int>(state.range(1));
    constexpr int kTiles = 10000;
    ZOD::staticInit();
    ZOD::set_renderMode(RenderMode::HARDWARE);
    auto scene = std::make_shared<Scene>();
    std::vector<AtlasRegionPtr> regions;
    for (int i = 0; i < atlases; ++i)
        regions.push_back(Atlas::loadImageAsRegion(word(16, 16, static_cast<std::uint32_t>(i))));
    const int perAtlas = kTiles / atlases;
    auto frame = [&] {
        AtlasData::startScene(*scene);
        for (const AtlasRegionPtr& r : regions)
            for (int t = 0; t < perAtlas; ++t)
                r->draw(t % kFrameW, t % kFrameH, t % layers, 1, 1, 0, 1, 1, 1, 0.5);
        AtlasData::endScene();
    };
    for (int i = 0; i < kWarmUp; ++i) frame();
    AllocationMeter meter;
    for (auto _ : state) frame();
    meter.report(state, kTiles);
    state.counters["drawTiles_calls"] = static_cast<double>(scene->sprite->graphics().tileBatchCount());
    ZOD::staticInit();
}
BENCHMARK(GraphicsBench_TileBatching)->Args({1, 1})->Args({10, 1})->Args({100, 1})->Args({1, 2})->Args({100, 2});

// Rasterising 60 word tiles (each its own sheet, as the game's words are) at a scale,
// alpha 0.5, into a 384 × 640 frame.
void GraphicsBench_TileRaster(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    constexpr int kWords = 60;
    std::vector<platform::Tilesheet> sheets;
    sheets.reserve(kWords);
    for (int i = 0; i < kWords; ++i) {
        sheets.emplace_back(word(72 + i % 5 * 8, 20, static_cast<std::uint32_t>(i)));
        sheets.back().addTileRect(platform::Rectangle(0, 0, 72 + i % 5 * 8, 20));
    }
    platform::Sprite sprite;
    std::vector<double> record(11);
    auto draw = [&] {
        platform::Graphics& g = sprite.graphics();
        g.clear();
        for (int i = 0; i < kWords; ++i) {
            // Spread over the frame, centred words growing around their places.
            const double cx = (i % 6) * 64 + 32, cy = (i / 6) * 64 + 32;
            record = {cx - 40 * scale, cy - 10 * scale, 0, scale, 0, 0, scale, 1, 1, 1, 0.5};
            sheets[static_cast<std::size_t>(i)].drawTiles(g, record, false, 0x1C, 11);
        }
    };
    platform::BitmapData target(kFrameW, kFrameH, false, 0xFF333333);
    auto frame = [&] {
        draw();
        target.fillRect(target.rect(), 0xFF333333);
        target.draw(sprite);
    };
    for (int i = 0; i < 5; ++i) frame();
    AllocationMeter meter;
    for (auto _ : state) frame();
    meter.report(state, kWords);
}
BENCHMARK(GraphicsBench_TileRaster)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

// The engine side of a HARDWARE frame: 60 image entities (some turned, some tinted)
// through the scene's render pass into the scene sprite's command list.
void GraphicsBench_ImageRenderPass(benchmark::State& state) {
    ZOD::staticInit();
    ZOD::set_renderMode(RenderMode::HARDWARE);
    auto scene = std::make_shared<Scene>();
    for (int i = 0; i < 60; ++i) {
        auto image = std::make_shared<graphics::Image>(word(64, 20, static_cast<std::uint32_t>(i)));
        image->centerOrigin();
        if (i % 3 == 0) image->angle = 15.0 * i;
        if (i % 2 == 0) image->set_alpha(0.5);
        scene->addGraphic(image, i % 4, (i % 6) * 64 + 32, (i / 6) * 64 + 32);
    }
    scene->updateLists();
    for (int i = 0; i < kWarmUp; ++i) scene->render();
    AllocationMeter meter;
    for (auto _ : state) scene->render();
    meter.report(state, 60);
    ZOD::staticInit();
}
BENCHMARK(GraphicsBench_ImageRenderPass);

}  // namespace
