// One collision test per iteration, through the masks' dispatch (a.collide(b)) as the
// entity tests run it. "allocs" is the heap allocations per test (none expected).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/entity.hpp"
#include "engine/masks/circle.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/pixelmask.hpp"
#include "engine/masks/polygon.hpp"
#include "engine/masks/sloped_grid.hpp"
#include "engine/zod.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;

/// Two entities carrying masks, placed, and the test between them timed.
struct Pair {
    EntityPtr a, b;
    Pair(const MaskPtr& ma, double ax, double ay, const MaskPtr& mb, double bx, double by) {
        ZOD::staticInit();
        a = std::make_shared<Entity>(ax, ay);
        b = std::make_shared<Entity>(bx, by);
        a->set_mask(ma);
        b->set_mask(mb);
    }
    void run(benchmark::State& state, bool expected) {
        if (a->get_mask()->collide(*b->get_mask()) != expected) {
            state.SkipWithError("unexpected answer");
            return;
        }
        const std::uint64_t start = bench_support::allocations();
        for (auto _ : state) benchmark::DoNotOptimize(a->get_mask()->collide(*b->get_mask()));
        state.counters["allocs"] =
            static_cast<double>(bench_support::allocations() - start) / static_cast<double>(state.iterations());
    }
};

void BM_HitboxVsHitbox(benchmark::State& state) {
    Pair p(std::make_shared<Hitbox>(10, 10), 0, 0, std::make_shared<Hitbox>(10, 10), 5, 5);
    p.run(state, true);
}
BENCHMARK(BM_HitboxVsHitbox);

void BM_CircleVsCircle(benchmark::State& state) {
    Pair p(std::make_shared<Circle>(10), 0, 0, std::make_shared<Circle>(10), 15, 5);
    p.run(state, true);
}
BENCHMARK(BM_CircleVsCircle);

/// A box over `cells` empty cells of a 100 × 100 grid of 10-pixel tiles (solid elsewhere),
/// so that every cell under it is read.
void BM_GridVsBox(benchmark::State& state) {
    const auto cells = static_cast<std::int32_t>(state.range(0));
    auto grid = std::make_shared<Grid>(1000, 1000, 10, 10);
    grid->setRect(0, 0, 100, 100);
    const std::int32_t w = cells >= 10 ? 10 : cells, h = cells / w;
    grid->clearRect(40, 40, w, h);
    Pair p(grid, 0, 0, std::make_shared<Hitbox>(w * 10, h * 10), 400, 400);
    p.run(state, false);
}
BENCHMARK(BM_GridVsBox)->Arg(1)->Arg(50);

/// Two 256 × 256 grids of random cells, each solid exactly where the other is empty: the
/// whole overlap is swept.
void BM_GridVsGrid256(benchmark::State& state) {
    auto a = std::make_shared<Grid>(2048, 2048, 8, 8), b = std::make_shared<Grid>(2048, 2048, 8, 8);
    std::mt19937 random(7);
    for (std::int32_t r = 0; r < 256; ++r)
        for (std::int32_t c = 0; c < 256; ++c) {
            const bool solid = random() & 1;
            a->setTileXY(c, r, solid);
            b->setTileXY(c, r, !solid);
        }
    Pair p(a, 0, 0, b, 0, 0);
    p.run(state, false);
}
BENCHMARK(BM_GridVsGrid256)->Unit(benchmark::kMicrosecond);

/// Two regular polygons of n sides overlapping (every axis is projected) or apart along a
/// diagonal (the test stops at the first separating axis).
void BM_PolygonVsPolygon(benchmark::State& state) {
    const auto sides = static_cast<std::int32_t>(state.range(0));
    const bool overlapping = state.range(1) != 0;
    Pair p(Polygon::createPolygon(sides, 50, 10), 0, 0, Polygon::createPolygon(sides, 50, 0),
           overlapping ? 30 : 80, overlapping ? 20 : 80);
    p.run(state, overlapping);
}
BENCHMARK(BM_PolygonVsPolygon)->ArgsProduct({{3, 8, 32}, {1, 0}})->ArgNames({"sides", "hit"});

/// An octagon inside a 100 × 100 grid of 10-pixel tiles whose solid cells all lie around
/// its border: no cell under the polygon is solid.
void BM_PolygonVsGrid100(benchmark::State& state) {
    auto grid = std::make_shared<Grid>(1000, 1000, 10, 10);
    grid->setRect(0, 0, 100, 100);
    grid->clearRect(1, 1, 98, 98);
    Pair p(Polygon::createPolygon(8, 50), 450, 450, grid, 0, 0);
    p.run(state, false);
}
BENCHMARK(BM_PolygonVsGrid100);

/// Two 256 × 256 bitmaps on each other, each opaque exactly where the other is clear.
void BM_PixelmaskFullOverlapNoHit(benchmark::State& state) {
    auto a = std::make_shared<platform::BitmapData>(256, 256, true, 0), b = std::make_shared<platform::BitmapData>(256, 256, true, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ((x + y) % 2 ? a : b)->setPixel32(x, y, 0xFF00FF00);
    Pair p(std::make_shared<Pixelmask>(a), 0, 0, std::make_shared<Pixelmask>(b), 0, 0);
    p.run(state, false);
}
BENCHMARK(BM_PixelmaskFullOverlapNoHit)->Unit(benchmark::kMicrosecond);

/// A circle of radius 10 resting one pixel above a row of half-height slope tiles: two rows
/// of cells in the window, the slope cells tested against their solid parts.
void BM_CircleVsSlopedGrid(benchmark::State& state) {
    auto grid = std::make_shared<SlopedGrid>(1024, 1024, 16, 16);
    grid->setRect(0, 20, 64, 1, TileType::BelowSlope, 0, 0.5);
    grid->setRect(0, 21, 64, 43, TileType::Solid);
    // Centre 11 above the line at 20 × 16 + 8.
    Pair p(std::make_shared<Circle>(10), 100 - 10, 328 - 11 - 10, grid, 0, 0);
    p.run(state, false);
}
BENCHMARK(BM_CircleVsSlopedGrid);

/// What a sloped grid's cells hold: its rows and their stored cells, records not counted.
double cellBytes(const SlopedGrid& grid) {
    double bytes = static_cast<double>(grid.data.capacity() * sizeof(SlopeRow));
    for (const SlopeRow& row : grid.data) bytes += static_cast<double>(row.bytes());
    return bytes;
}

/// Building an n × n sloped grid of one-pixel tiles and drawing one slope tile per row
/// along its diagonal, as a level's ground line would. "bytes" is what the cells hold
/// afterwards (rows and stored cells, records not counted), "allocs" the heap allocations
/// per build. Target at n = 4000: under 1 ms and 256 KB (a cell is stored only once written).
void BM_SlopedGridBuild(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::uint64_t start = bench_support::allocations();
    double bytes = 0;
    for (auto _ : state) {
        SlopedGrid grid(n, n, 1, 1);
        for (std::int32_t i = 0; i < n; ++i) grid.setTile(i, i, TileType::TopLeft);
        bytes = cellBytes(grid);
        benchmark::DoNotOptimize(grid.data.data());
    }
    state.counters["bytes"] = bytes;
    state.counters["allocs"] =
        static_cast<double>(bench_support::allocations() - start) / static_cast<double>(state.iterations());
    state.SetLabel("target at n = 4000: < 1 ms, < 256 KB");
}
BENCHMARK(BM_SlopedGridBuild)->Arg(1000)->Arg(4000)->Arg(50000)->Unit(benchmark::kMillisecond);

/// Writing n cells of one row of an n × 1 sparse sloped grid (one-pixel tiles) in a given
/// column order: left to right, right to left, or shuffled (the same order every run).
/// Target: every order within 2× of left to right. "bytesPerCell" is what the row holds
/// per cell written (as cellBytes counts it).
void BM_SlopedGridRowWrites(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto order = state.range(1);
    std::vector<std::int32_t> columns(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) columns[static_cast<std::size_t>(i)] = order == 1 ? n - 1 - i : i;
    if (order == 2) std::shuffle(columns.begin(), columns.end(), std::mt19937(11));
    double bytes = 0;
    for (auto _ : state) {
        SlopedGrid grid(n, 1, 1, 1);
        for (const std::int32_t c : columns) grid.setTile(c, 0, TileType::Solid);
        bytes = cellBytes(grid);
        benchmark::DoNotOptimize(grid.data.data());
    }
    state.counters["bytesPerCell"] = bytes / n;
    static const char* const kOrders[] = {"left to right", "right to left", "random"};
    state.SetLabel(std::string(kOrders[order]) + "; target: within 2x of left to right");
}
BENCHMARK(BM_SlopedGridRowWrites)
    ->ArgsProduct({{50000, 100000}, {0, 1, 2}})
    ->ArgNames({"cells", "order"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
