#include "engine/tween.hpp"

#include <cmath>
#include <utility>

#include "core/reflect.hpp"
#include "engine/tweener.hpp"
#include "engine/tweens/tween_event.hpp"
#include "engine/zod.hpp"

namespace vantrel {

using tweens::TweenEvent;

namespace {
const Member kTweenMembers[] = {
    reflect::field<&Tween::active>("active"),
    reflect::prop<&Tween::get_percent, &Tween::set_percent>("percent"),
    reflect::getter<&Tween::get_scale>("scale"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Tween, platform::EventDispatcher, kTweenMembers)

Tween::Tween(double duration, TweenType type, platform::Listener complete, utils::EaseFn ease)
    : _type(type), _ease(std::move(ease)), _target(duration), _callback(std::move(complete)) {
    if (_callback) _callbackId = addEventListener(TweenEvent::FINISH, _callback);
}

// A tween in a tweener is pinned, so it can only be destroyed once it has left.
Tween::~Tween() = default;

double Tween::set_percent(double value) {
    _time = _target * value;
    return get_percent();
}

void Tween::dispatchTweenEvent(const char* type) {
    TweenEvent event(type);
    dispatchEvent(event);
}

void Tween::cancel() {
    // Leaving the tweener drops the pin; a caller that held nothing else must not lose us
    // before we return.
    auto self = weak_from_this().lock();
    active = false;
    if (_parent) _parent->removeTween(self);
}

void Tween::finish() {
    auto self = weak_from_this().lock();
    switch (_type) {
        case TweenType::Persist:
            _time = _target;
            active = false;
            break;
        case TweenType::Looping:
            _time = std::fmod(_time, _target);
            _t = eased(_time / _target);
            start();
            break;
        case TweenType::OneShot:
            active = false;
            _time = _target;
            // Driven by hand outside any tweener there is nothing to leave.
            if (_parent) _parent->removeTween(self);
            break;
    }
    _finish = false;
    dispatchTweenEvent(TweenEvent::FINISH);
    if (_callbackId != 0) {
        removeEventListener(TweenEvent::FINISH, _callbackId);
        _callbackId = 0;
    }
}

void Tween::start() {
    _time = 0;
    if (_target == 0) {
        active = false;
        dispatchTweenEvent(TweenEvent::FINISH);
        return;
    }
    active = true;
    dispatchTweenEvent(TweenEvent::START);
}

void Tween::update() {
    _time += ZOD::fixed ? 1 : ZOD::elapsed;
    _t = eased(_time / _target);
    if (_time >= _target) {
        _t = 1;
        _finish = true;
    }
    dispatchTweenEvent(TweenEvent::UPDATE);
}

}  // namespace vantrel
