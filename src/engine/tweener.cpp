/*
 * Keeps tweens in a doubly linked list threaded through each tween's _prev and _next, with the
 * head in _tween and the newest tween first. addTween pushes a tween at the head and points its
 * _pin at itself, so list membership keeps it alive; removeTween unlinks it and drops that pin.
 * Every walk holds the current tween and its saved successor through held(), so callbacks may
 * remove either without freeing the node in use.
 */
#include "engine/tweener.hpp"

#include <utility>

#include "core/failure.hpp"
#include "core/reflect.hpp"
#include "engine/tween.hpp"

namespace vantrel {

namespace {
const Member kTweenerMembers[] = {
    reflect::field<&Tweener::active>("active"),
    reflect::field<&Tweener::autoClear>("autoClear"),
    reflect::getter<&Tweener::get_hasTween>("hasTween"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Tweener, Object, kTweenerMembers)

TweenPtr Tweener::held(Tween* tween) { return tween ? tween->_pin : nullptr; }

Tweener::~Tweener() {
    // Nothing is dispatched and removeTween is not used: each tween is unlinked and unpinned in
    // place, and the local t keeps it alive until the next step.
    TweenPtr t = held(_tween);
    _tween = nullptr;
    while (t) {
        TweenPtr next = held(t->_next);
        t->_prev = t->_next = nullptr;
        t->_parent = nullptr;
        t->active = false;
        t->_pin.reset();
        t = std::move(next);
    }
}

void Tweener::updateTweens() {
    // Both the current tween and the successor saved before its callbacks are held, so a
    // callback may cancel either, or drop this tweener, without freeing anything in use.
    // Nothing of `this` is touched after the first callback.
    TweenPtr t = held(_tween);
    while (t) {
        TweenPtr next = held(t->_next);
        if (t->active) {
            t->update();
            // update sets _finish once the elapsed amount reaches the duration, and finish clears
            // it again.
            if (t->_finish) t->finish();
        }
        t = std::move(next);
    }
}

void Tweener::clearTweens() {
    TweenPtr t = held(_tween);
    while (t) {
        TweenPtr next = held(t->_next);
        removeTween(t);
        t = std::move(next);
    }
}

TweenPtr Tweener::removeTween(const TweenPtr& tween) {
    if (!tween || tween->_parent != this) fail("Core object does not contain Tween.");
    Tween& t = *tween;
    if (t._next) t._next->_prev = t._prev;
    if (t._prev) t._prev->_next = t._next;
    else _tween = t._next;
    t._prev = t._next = nullptr;
    t._parent = nullptr;
    t.active = false;
    t._pin.reset();
    return tween;
}

TweenPtr Tweener::addTween(const TweenPtr& tween, bool start) {
    if (!tween) return nullptr;
    if (tween->_parent) fail("Cannot add a Tween object more than once.");
    tween->_parent = this;
    tween->_next = _tween;
    if (_tween) _tween->_prev = tween.get();
    _tween = tween.get();
    // The tween now owns itself until it is removed or this tweener is destroyed.
    tween->_pin = tween;
    if (start) tween->start();
    return tween;
}

}  // namespace vantrel
