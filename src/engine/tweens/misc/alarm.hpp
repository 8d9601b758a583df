#pragma once
#include "engine/tween.hpp"

namespace vantrel::tweens::misc {

/// A tween used only as a timer: fires its completion callback after its duration.
class Alarm : public Tween {
    VANTREL_OBJECT("com.vantrel.tweens.misc.Alarm")
public:
    explicit Alarm(double duration, platform::Listener complete = {}, TweenType type = TweenType::Persist);

    virtual double get_remaining() const { return _target - _time; }
    virtual double get_duration() const { return _target; }
    virtual double get_elapsed() const { return _time; }
    /// Runs again from 0 with a new duration.
    virtual void reset(double duration);
};

}  // namespace vantrel::tweens::misc
