#pragma once
// Our small tween library: moves numeric members of an object, written by name, from
// their values at creation to end values over a duration, and runs plain timers. It
// steps on the stage's enter-frame, which the platform delivers after every display
// object below the stage, so it always runs after the engine's own frame handler.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/object.hpp"
#include "platform/easing.hpp"

namespace platform {

/// One running tween or timer, returned by Animator. Settings chain:
/// `Animator::tween(t, 0.5, {{"alpha", 0}})->onComplete(f).ease(easing::quadIn)`.
class Animation {
public:
    /// Runs once, on the main thread, after the end values have been written. Arguments
    /// are given by capture.
    Animation& onComplete(std::function<void()> fn);
    Animation& ease(easing::Function fn);
    /// Completed, dropped with its target, or cleared by Animator::reset.
    bool finished() const { return _done; }

private:
    friend class Animator;
    struct Property {
        std::string name;
        double start, end;
        bool live;  // false once a newer tween of the same target took it over
    };
    std::weak_ptr<vantrel::Object> _target;
    bool _hasTarget = false;
    std::vector<Property> _props;
    double _startMs = 0, _durationMs = 0;
    easing::Function _ease = easing::expoOut;
    std::function<void()> _complete;
    bool _done = false;
};

using AnimationPtr = std::shared_ptr<Animation>;

/// The library's entry points. All on the main thread; the time base is Lib::getTimer(),
/// which keeps running while the engine is paused.
///
/// - Targets are watched weakly: a tween whose target is gone is dropped at its next step
///   without its completion.
/// - Two tweens on one property of one target: the newer takes the property over, and the
///   older stops writing it. The older keeps its other properties and still completes at
///   its own end time, so no completion is ever lost to an overlap.
/// - A name the target cannot read is ignored; so is a write the target refuses.
/// - Completions and setters may start tweens and destroy targets while a step runs; a tween
///   started during a step takes its first step (its start values) in that same step.
class Animator {
public:
    using Values = std::vector<std::pair<std::string, double>>;

    /// Moves each named member of target from its current value to the given end value over
    /// durationSeconds with exponential ease-out, then writes the exact end values and runs
    /// the completion.
    static AnimationPtr tween(const std::shared_ptr<vantrel::Object>& target, double durationSeconds,
                              const Values& values);
    /// Runs only its completion, once durationSeconds have passed.
    static AnimationPtr timer(double durationSeconds);

    /// Tweens and timers still running.
    static std::size_t active();
    /// Forgets every tween and timer and stops listening to the stage (tests, between
    /// windows). A stage other than the one listened to is also noticed on the next use.
    static void reset();

private:
    static AnimationPtr start(double durationSeconds);
    static void listen();
    static void forgetAll();
    static void step();
};

}  // namespace platform
