#pragma once
#include <memory>
#include <optional>

#include "engine/tween_type.hpp"
#include "engine/utils/ease.hpp"
#include "platform/events/event_dispatcher.hpp"

namespace vantrel {

class Tweener;

/// A timer over a duration that reports its progress from 0 to 1, optionally eased, and
/// ends as its type says. It lives in at most one tweener, which advances it.
class Tween : public platform::EventDispatcher, public std::enable_shared_from_this<Tween> {
    VANTREL_OBJECT("com.vantrel.Tween")
public:
    /// The completion callback is an ordinary FINISH listener, called at the first finish only.
    explicit Tween(double duration, TweenType type = TweenType::Persist, platform::Listener complete = {},
                   utils::EaseFn ease = {});
    ~Tween() override;

    bool active = false;

    /// Elapsed amount over duration; writing moves the elapsed amount only.
    virtual double get_percent() const { return _time / _target; }
    virtual double set_percent(double value);
    /// The eased progress, as of the last update.
    virtual double get_scale() const { return _t; }

    /// Deactivates and leaves the tweener, without any event.
    virtual void cancel();
    /// Runs the end behaviour of the type, then FINISH (with the completion callback the
    /// first time).
    virtual void finish();
    /// From 0 again: START, or only FINISH for a zero duration (which stays inactive).
    virtual void start();
    /// One step: seconds in variable-step mode, one step in fixed-step mode; then UPDATE.
    virtual void update();

protected:
    TweenType _type;
    utils::EaseFn _ease;
    double _t = 0;
    double _time = 0;
    double _target;
    platform::Listener _callback;
    platform::ListenerId _callbackId = 0;
    bool _finish = false;

    void dispatchTweenEvent(const char* type);
    /// `_ease` applied strictly inside (0, 1); the ends are never eased.
    double eased(double t) const { return (_ease && t > 0 && t < 1) ? _ease(t) : t; }

private:
    friend class Tweener;
    Tweener* _parent = nullptr;
    Tween* _prev = nullptr;
    Tween* _next = nullptr;
    // Set while in a tweener: the list's links are raw, so membership owns the tween.
    std::shared_ptr<Tween> _pin;
};

using TweenPtr = std::shared_ptr<Tween>;

/// Choices for ZOD::tween; absent ones keep their defaults. `delay` is consumed (reset)
/// by the call that schedules the delayed start.
struct TweenOptions {
    std::optional<double> delay = std::nullopt;
    std::optional<TweenType> type = std::nullopt;
    std::optional<platform::Listener> complete = std::nullopt;
    std::optional<utils::EaseFn> ease = std::nullopt;
    std::optional<std::shared_ptr<Tweener>> tweener = std::nullopt;
};

}  // namespace vantrel
