/*
 * Keeps one process-wide list of running tweens and timers and advances them on the enter-frame
 * event of the current window's stage. start stamps each new animation with the current time and
 * first makes sure listen has hooked that stage; tween also reads the start value of each named
 * member by reflection and takes shared members over from older tweens of the same target. step
 * interpolates and writes every live member, marks finished animations done, runs their
 * completions, then erases the done ones. forgetAll marks everything done and unhooks the stage.
 */
#include "platform/animator.hpp"

#include <algorithm>
#include <cmath>

#include "core/reflect.hpp"
#include "platform/display/stage.hpp"
#include "platform/events/event.hpp"
#include "platform/lib.hpp"

namespace platform {

Animation& Animation::onComplete(std::function<void()> fn) {
    _complete = std::move(fn);
    return *this;
}

Animation& Animation::ease(easing::Function fn) {
    // A null easing falls back to expoOut, so step can always call _ease without a check.
    _ease = fn ? std::move(fn) : easing::Function(easing::expoOut);
    return *this;
}

namespace {

struct State {
    std::vector<AnimationPtr> running;  // creation order; only grows during a step
    std::weak_ptr<DisplayObject> stage;
    ListenerId listener = 0;
    // Set while a pass runs; a nested call to step returns at once, so only the outermost pass
    // erases from the list.
    bool stepping = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void Animator::forgetAll() {
    State& s = state();
    // Marking each animation done makes finished() true for anyone still holding it; none of their
    // completions will run.
    if (auto stage = s.stage.lock(); stage && s.listener != 0) stage->removeEventListener(Event::ENTER_FRAME, s.listener);
    for (auto& a : s.running) a->_done = true;
    s.running.clear();
    s.stage.reset();
    s.listener = 0;
}

// Listens on the current window's stage from the first use on. A different stage means
// a new window: whatever ran for the old one is forgotten.
void Animator::listen() {
    State& s = state();
    const auto& root = Lib::current();
    Stage* stage = root ? root->stage() : nullptr;
    if (!stage) return;
    // The stage already listened to: nothing to do.
    if (s.listener != 0 && s.stage.lock().get() == stage) return;
    if (s.listener != 0) forgetAll();
    s.stage = stage->weak_from_this();
    s.listener = stage->addEventListener(Event::ENTER_FRAME, [](Event&) { Animator::step(); });
}

AnimationPtr Animator::start(double durationSeconds) {
    listen();
    auto a = std::make_shared<Animation>();
    a->_startMs = Lib::getTimer();
    // Half a second becomes 500 ms. A zero, negative or non-finite duration becomes 0, so the
    // first step sees elapsed >= 0, writes the end values and completes it.
    a->_durationMs = std::isfinite(durationSeconds) && durationSeconds > 0 ? durationSeconds * 1000.0 : 0.0;
    state().running.push_back(a);
    return a;
}

AnimationPtr Animator::tween(const std::shared_ptr<vantrel::Object>& target, double durationSeconds,
                             const Values& values) {
    if (target) {
        // The newer tween takes over the properties it shares with older ones on this target.
        for (auto& older : state().running) {
            // Only tweens still running whose target is this same object give up properties; the
            // older tween keeps its other names and its end time.
            if (older->_done || !older->_hasTarget || older->_target.lock() != target) continue;
            for (auto& p : older->_props)
                for (const auto& [name, end] : values)
                    if (p.name == name) p.live = false;
        }
    }
    AnimationPtr a = start(durationSeconds);
    a->_hasTarget = true;
    a->_target = target;
    if (target) {
        a->_props.reserve(values.size());
        for (const auto& [name, end] : values) {
            auto v = vantrel::reflect::get(*target, name);
            // A name the target cannot read gets no Property, so this tween never writes it.
            if (!v) continue;
            a->_props.push_back({name, vantrel::reflect::toNumber(*v), end, true});
        }
    }
    return a;
}

AnimationPtr Animator::timer(double durationSeconds) { return start(durationSeconds); }

std::size_t Animator::active() {
    const auto& r = state().running;
    return static_cast<std::size_t>(std::count_if(r.begin(), r.end(), [](const AnimationPtr& a) { return !a->_done; }));
}

void Animator::reset() { forgetAll(); }

void Animator::step() {
    State& s = state();
    if (s.stepping) return;
    s.stepping = true;
    const double now = Lib::getTimer();
    // Index loop: completions may append tweens (a reallocation is fine, we hold a copy of
    // the pointer) and may reset the library (the size check ends the pass).
    for (std::size_t i = 0; i < s.running.size(); ++i) {
        AnimationPtr a = s.running[i];
        if (a->_done) continue;
        std::shared_ptr<vantrel::Object> target;
        if (a->_hasTarget) {
            target = a->_target.lock();
            // The target is gone: the tween is dropped and its completion never runs.
            if (!target) {
                a->_done = true;
                continue;
            }
        }
        const double elapsed = now - a->_startMs;
        const bool over = elapsed >= a->_durationMs;
        if (target) {
            // With 500 ms and 250 ms elapsed, the easing gets 0.5. At or past the end, e is
            // exactly 1 and each member gets prop.end itself, not an interpolated value.
            const double e = over ? 1.0 : a->_ease(elapsed / a->_durationMs);
            for (std::size_t p = 0; p < a->_props.size(); ++p) {
                const auto& prop = a->_props[p];
                if (!prop.live) continue;
                const double v = over ? prop.end : prop.start + (prop.end - prop.start) * e;
                vantrel::reflect::set(*target, prop.name, vantrel::Value(v));
            }
        }
        if (!over) continue;
        a->_done = true;
        // The pass holds no reference to the target while the completion runs, so a completion
        // that drops the target's last owner destroys it.
        target.reset();
        if (a->_complete) {
            // Moved out first, so the completion runs only once even if this animation is reached
            // again.
            auto complete = std::move(a->_complete);
            complete();
        }
    }
    // Done animations are erased only after the pass, so the indices used above stay valid
    // throughout it.
    std::erase_if(s.running, [](const AnimationPtr& a) { return a->_done; });
    s.stepping = false;
}

}  // namespace platform
