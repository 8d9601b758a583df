// One tweener pass over N running tweens: plain looping tweens, and looping
// MultiVarTweens writing one field through the member table.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/reflect.hpp"
#include "engine/tween.hpp"
#include "engine/tweener.hpp"
#include "engine/tweens/misc/multi_var_tween.hpp"
#include "engine/utils/ease.hpp"
#include "engine/zod.hpp"

namespace bench_tweens {

// A minimal reflected class whose one by-name member, the double x, is what each MultiVarTween
// writes.
class Body : public vantrel::Object {
    VANTREL_OBJECT("bench.Body")
public:
    double x = 0;
};
// x is a stored field, so a write by name assigns Body::x directly, with no setter in between.
constexpr vantrel::Member kBodyMembers[] = {vantrel::reflect::field<&Body::x>("x")};
VANTREL_DEFINE_CLASS_MEMBERS(Body, vantrel::Object, kBodyMembers)

}  // namespace bench_tweens

namespace {

using namespace vantrel;

void BM_UpdateTweens(benchmark::State& state) {
    ZOD::fixed = false;
    ZOD::elapsed = 1.0 / 60;
    Tweener tweener;
    // Durations cycle through 1 to 7 (i = 0 gives 1, i = 7 gives 1 again), so the looping tweens
    // are spread over different lengths.
    for (int i = 0; i < state.range(0); ++i)
        tweener.addTween(std::make_shared<Tween>(1 + i % 7, TweenType::Looping, platform::Listener{},
                                                 &utils::Ease::quadInOut),
                         true);
    for (auto _ : state) tweener.updateTweens();
    // Items are iterations times N, so the reported rate counts tween updates, not passes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateTweens)->Arg(1000)->Arg(10000);

void BM_UpdateMultiVarTweens(benchmark::State& state) {
    ZOD::fixed = false;
    ZOD::elapsed = 1.0 / 60;
    Tweener tweener;
    std::vector<std::shared_ptr<bench_tweens::Body>> bodies;
    // One target table shared by every tween: each moves its own body's x toward 100.
    const TweenValues to{{"x", 100}};
    for (int i = 0; i < state.range(0); ++i) {
        bodies.push_back(std::make_shared<bench_tweens::Body>());
        auto t = std::make_shared<tweens::misc::MultiVarTween>(platform::Listener{}, TweenType::Looping);
        t->tween(bodies.back(), &to, 1 + i % 7);
        tweener.addTween(t);
    }
    for (auto _ : state) tweener.updateTweens();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateMultiVarTweens)->Arg(1000)->Arg(10000);

}  // namespace
