// ZOD's shortcuts that make tweens and alarms on a tweener.
#include <memory>
#include <optional>
#include <utility>

#include "engine/tween.hpp"
#include "engine/tweener.hpp"
#include "engine/tweens/misc/alarm.hpp"
#include "engine/tweens/misc/multi_var_tween.hpp"
#include "engine/zod.hpp"

namespace vantrel {

using tweens::misc::Alarm;
using tweens::misc::MultiVarTween;

std::shared_ptr<Alarm> ZOD::alarm(double delay, platform::Listener complete, TweenType type,
                                  const std::shared_ptr<Tweener>& tweener) {
    auto a = std::make_shared<Alarm>(delay, std::move(complete), type);
    (tweener ? tweener : ZOD::tweener)->addTween(a, true);
    return a;
}

std::shared_ptr<MultiVarTween> ZOD::tween(const std::shared_ptr<Object>& object, const TweenValues* values,
                                          double duration, TweenOptions* options) {
    if (options && options->delay) {
        const double delay = *options->delay;
        options->delay.reset();
        // The alarm keeps its own copies of the arguments alive until it runs out.
        std::optional<TweenValues> held = values ? std::optional<TweenValues>(*values) : std::nullopt;
        alarm(delay, [object, held = std::move(held), duration, again = *options](platform::Event&) mutable {
            tween(object, held ? &*held : nullptr, duration, &again);
        });
        return nullptr;
    }
    TweenType type = TweenType::OneShot;
    platform::Listener complete;
    utils::EaseFn ease;
    std::shared_ptr<Tweener> target = std::dynamic_pointer_cast<Tweener>(object);
    if (!target) target = ZOD::tweener;
    if (options) {
        if (options->type) type = *options->type;
        if (options->complete) complete = *options->complete;
        if (options->ease) ease = *options->ease;
        if (options->tweener) target = *options->tweener;
    }
    auto t = std::make_shared<MultiVarTween>(std::move(complete), type);
    t->tween(object, values, duration, std::move(ease));
    // A null tweener given in the options leaves the running tween unattached.
    if (target) target->addTween(t);
    return t;
}

}  // namespace vantrel
