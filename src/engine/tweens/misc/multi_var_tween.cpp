/*
 * Records each named field's start value, its distance to the target and its writable member once,
 * in tween. Every update then writes start plus range times the eased progress back through those
 * members. The object is held weakly, so updates after it is gone only advance the timer and
 * dispatch UPDATE.
 */
#include "engine/tweens/misc/multi_var_tween.hpp"

#include <cmath>
#include <cstddef>

#include "core/failure.hpp"
#include "core/reflect.hpp"

namespace vantrel::tweens::misc {

VANTREL_DEFINE_CLASS(MultiVarTween, Tween)

MultiVarTween::MultiVarTween(platform::Listener complete, TweenType type) : Tween(0, type, std::move(complete)) {}

void MultiVarTween::tween(const std::shared_ptr<Object>& object, const TweenValues* values, double duration,
                          utils::EaseFn ease) {
    _object = object;
    // All four lists are cleared together and grow together, so index i names the same field in
    // each.
    _vars.clear();
    _start.clear();
    _range.clear();
    _members.clear();
    _target = duration;
    _ease = std::move(ease);
    if (!values) fail("Unsupported MultiVar properties container - use Object containing key/value pairs.");
    for (const auto& [name, target] : values->fields) {
        const Member* member = object ? reflect::find(*object, name) : nullptr;
        // From what the writes store, so an entity that adds the camera to its x when
        // read still moves smoothly from where it is.
        const double from = member ? reflect::toNumber(reflect::getAsWritten(*object, *member)) : 0;
        if (std::isnan(from)) fail("The property \"" + name + "\" is not numeric.");
        _vars.push_back(name);
        _start.push_back(from);
        // Example: a field at 10 with target 30 gets range 20, and at scale 0.5 the write is 20.
        _range.push_back(target - from);
        _members.push_back(member && member->set ? member : nullptr);
    }
    start();
}

void MultiVarTween::update() {
    Tween::update();
    auto object = _object.lock();
    if (!object) return;
    // Last recorded first.
    for (std::size_t i = _vars.size(); i-- > 0;)
        if (_members[i]) _members[i]->set(*object, Value(_start[i] + _range[i] * _t));
}

}  // namespace vantrel::tweens::misc
