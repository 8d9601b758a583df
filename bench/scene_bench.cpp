// Scene passes, collision probes and list churn. Each benchmark iteration is one frame
// (or one probe); "per_entity" is that time divided by the entities involved, in seconds
// (7.7n = 7.7 ns), and "allocs_per_frame" the heap allocations of an iteration in steady
// state (warm-up iterations run first, outside the measurement).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/entity.hpp"
#include "engine/graphic.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"

namespace {

using namespace vantrel;

// The world is 384 × 640; boxes bounce inside it with their 8-pixel size taken off, and probe
// points and fields are drawn across it.
constexpr double kWorldW = 384, kWorldH = 640;
// Frames run before every measurement, at the 1/60 s step freshScene sets, one second of game
// time.
constexpr int kWarmUp = 60;

/// Counts the allocations of the measured frames.
struct AllocationMeter {
    // Snapshot taken at construction, so a meter must be built after the warm-up and just before
    // the timed loop, or warm-up allocations would count.
    std::uint64_t start = bench_support::allocations();
    // `entities` is the count per iteration; for the churn case that is 2k, not n.
    void report(benchmark::State& state, double entities) const {
        const double frames = static_cast<double>(state.iterations());
        // The floor of one iteration keeps a run with no iterations from dividing by zero.
        state.counters["allocs_per_frame"] =
            static_cast<double>(bench_support::allocations() - start) / std::max(frames, 1.0);
        // Iteration-invariant rate multiplies `entities` by iterations and divides by time;
        // kInvert turns that into seconds per entity. Example: 1000 entities at 10 µs a frame
        // gives 10 ns.
        state.counters["per_entity"] = benchmark::Counter(
            entities, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
};

/// An entity with a trivial update.
class Ticker : public Entity {
public:
    using Entity::Entity;
    // Gives update a side effect at the least possible cost.
    std::int64_t ticks = 0;
    void update() override { ++ticks; }
};

/// A box that moves, probes its own type and bounces on a hit.
class Bouncer : public Entity {
public:
    Bouncer(double x, double y, double vx, double vy) : Entity(x, y), _vx(vx), _vy(vy) {
        // The 8 × 8 hitbox matches the 8 taken off the world size in the bounce checks and start
        // positions.
        setHitbox(8, 8);
        set_type("a");
    }
    void update() override {
        moveBy(_vx, _vy, "a");
        // Only the velocity's sign flips, with no clamp, so a box can stand up to one step (under
        // 2 pixels) past an edge before it comes back.
        if (get_x() < 0 || get_x() > kWorldW - 8) _vx = -_vx;
        if (get_y() < 0 || get_y() > kWorldH - 8) _vy = -_vy;
        // A box probes its own type at its own position; any hit reverses both velocity
        // components.
        if (collide("a", get_x(), get_y())) {
            _vx = -_vx;
            _vy = -_vy;
        }
    }

private:
    double _vx, _vy;
};

// Each benchmark starts from ZOD::staticInit, then sets a fixed 1/60 s step and installs the new
// scene as ZOD::_scene.
std::shared_ptr<Scene> freshScene() {
    ZOD::staticInit();
    ZOD::elapsed = 1.0 / 60;
    auto scene = std::make_shared<Scene>();
    ZOD::_scene = scene;
    return scene;
}

void BM_UpdatePass(benchmark::State& state) {
    auto scene = freshScene();
    const auto n = state.range(0);
    // Positions wrap modulo the world size and layers cycle through 0 to 3, so entities spread
    // evenly over four layers.
    for (std::int64_t i = 0; i < n; ++i) {
        auto e = std::make_shared<Ticker>(static_cast<double>(i % 384), static_cast<double>(i % 640));
        e->set_layer(static_cast<std::int32_t>(i % 4));
        scene->add(e);
    }
    // The lists are updated once after the adds, before any pass runs.
    scene->updateLists();
    for (int i = 0; i < kWarmUp; ++i) scene->update();
    AllocationMeter meter;
    for (auto _ : state) scene->update();
    meter.report(state, static_cast<double>(n));
}
BENCHMARK(BM_UpdatePass)->Arg(1000)->Arg(10000)->Arg(50000);

void BM_RenderPass(benchmark::State& state) {
    auto scene = freshScene();
    // Set after freshScene, so the staticInit there comes first.
    ZOD::set_renderMode(RenderMode::HARDWARE);
    const auto n = state.range(0);
    // One Graphic is shared by every entity.
    auto graphic = std::make_shared<Graphic>();  // the base: the pass's own cost only
    for (std::int64_t i = 0; i < n; ++i) {
        auto e = std::make_shared<Entity>(static_cast<double>(i % 384), static_cast<double>(i % 640), graphic);
        e->set_layer(static_cast<std::int32_t>(i % 4));
        scene->add(e);
    }
    scene->updateLists();
    for (int i = 0; i < kWarmUp; ++i) scene->render();
    AllocationMeter meter;
    for (auto _ : state) scene->render();
    meter.report(state, static_cast<double>(n));
}
BENCHMARK(BM_RenderPass)->Arg(1000)->Arg(10000)->Arg(50000);

void BM_MoveAndCollideOwnType(benchmark::State& state) {
    auto scene = freshScene();
    const auto n = state.range(0);
    // A fixed seed places the same boxes with the same velocities, under 2 pixels a frame, on
    // every run.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> px(0, kWorldW - 8), py(0, kWorldH - 8), v(-2, 2);
    for (std::int64_t i = 0; i < n; ++i) scene->add(std::make_shared<Bouncer>(px(rng), py(rng), v(rng), v(rng)));
    scene->updateLists();
    for (int i = 0; i < kWarmUp; ++i) scene->update();
    AllocationMeter meter;
    for (auto _ : state) scene->update();
    meter.report(state, static_cast<double>(n));
    // Each mover walks the whole type list at least once per frame (its collide; moveBy
    // probes the destination too).
    state.counters["mover_pairs_per_s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(n),
                                                           benchmark::Counter::kIsIterationInvariantRate);
}
// Reported in milliseconds: by the counter below, the work grows with n², about 25 M pairs at
// 5000.
BENCHMARK(BM_MoveAndCollideOwnType)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Seed 7 gives the same field on every run; every entity has type "t", and layers cycle through
// four.
std::shared_ptr<Scene> probeField(std::int64_t n) {
    auto scene = freshScene();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> px(0, kWorldW), py(0, kWorldH);
    for (std::int64_t i = 0; i < n; ++i) {
        auto e = std::make_shared<Entity>(px(rng), py(rng));
        e->setHitbox(6, 6, 3, 3);
        e->set_type("t");
        e->set_layer(static_cast<std::int32_t>(i % 4));
        scene->add(e);
    }
    scene->updateLists();
    return scene;
}

void BM_CollidePoint(benchmark::State& state) {
    auto scene = probeField(state.range(0));
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> px(0, kWorldW), py(0, kWorldH);
    // 1024 is a power of two, so `i & 1023` stays in range however far i grows.
    std::vector<std::pair<double, double>> points(1024);
    for (auto& p : points) p = {px(rng), py(rng)};
    std::size_t i = 0;
    // Warm-up probes use one fixed point.
    for (int w = 0; w < kWarmUp; ++w) benchmark::DoNotOptimize(scene->collidePoint("t", 1, 1));
    AllocationMeter meter;
    for (auto _ : state) {
        const auto& p = points[i++ & 1023];
        benchmark::DoNotOptimize(scene->collidePoint("t", p.first, p.second));
    }
    meter.report(state, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_CollidePoint)->Arg(1000)->Arg(10000);

void BM_CollideLine(benchmark::State& state) {
    auto scene = probeField(state.range(0));
    // Second argument: the precision, 1 or 8.
    const auto precision = static_cast<std::int32_t>(state.range(1));
    // Just above the world: the line crosses its whole width and never stops early, so
    // every step walks the whole type list (the worst case).
    auto probe = [&](platform::Point& p) { return scene->collideLine("t", 0, -10, 383, -10, precision, &p); };
    // Receives the hit point; one Point is reused by every probe.
    platform::Point p;
    for (int w = 0; w < kWarmUp; ++w) benchmark::DoNotOptimize(probe(p));
    AllocationMeter meter;
    for (auto _ : state) benchmark::DoNotOptimize(probe(p));
    meter.report(state, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_CollideLine)->Args({1000, 1})->Args({1000, 8})->Args({10000, 1})->Args({10000, 8});

void BM_AddRemoveChurn(benchmark::State& state) {
    auto scene = freshScene();
    const auto n = state.range(0);
    // k is the given percent of n, at least 1: {10000, 10} gives 1000, {10000, 1} gives 100.
    const auto k = std::max<std::int64_t>(1, n * state.range(1) / 100);
    std::vector<EntityPtr> members, spare;
    // n + k entities: types alternate between "a" and "b", and every tenth one is named.
    for (std::int64_t i = 0; i < n + k; ++i) {
        auto e = std::make_shared<Ticker>(0, 0);
        e->set_type(i % 2 ? "a" : "b");
        if (i % 10 == 0) e->set_name(std::to_string(i));
        (i < n ? members : spare).push_back(e);
    }
    scene->addList(members);
    scene->updateLists();
    std::mt19937 rng(3);
    std::size_t cursor = 0;
    auto frame = [&] {
        // Swap k members for k spares, and move k members to another layer.
        for (std::int64_t j = 0; j < k; ++j) {
            const std::size_t m = rng() % members.size();
            scene->remove(members[m]);
            scene->add(spare[cursor]);
            // The swap keeps members at n; the removed entity takes the spare slot and comes back
            // in a later frame.
            std::swap(members[m], spare[cursor]);
            // The cursor cycles through the k spares.
            cursor = (cursor + 1) % spare.size();
        }
        // Layer moves are not counted in the entity count passed to the meter.
        for (std::int64_t j = 0; j < k; ++j) members[rng() % members.size()]->set_layer(static_cast<int>(rng() % 4));
        scene->updateLists();
    };
    for (int w = 0; w < kWarmUp; ++w) frame();
    AllocationMeter meter;
    for (auto _ : state) frame();
    // 2k: k removes plus k adds per frame.
    meter.report(state, static_cast<double>(2 * k));
}
BENCHMARK(BM_AddRemoveChurn)->Args({10000, 1})->Args({10000, 10});

}  // namespace
