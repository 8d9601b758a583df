#include "engine/tweens/misc/alarm.hpp"

namespace vantrel::tweens::misc {

VANTREL_DEFINE_CLASS(Alarm, Tween)

Alarm::Alarm(double duration, platform::Listener complete, TweenType type)
    : Tween(duration, type, std::move(complete)) {}

void Alarm::reset(double duration) {
    _target = duration;
    start();
}

}  // namespace vantrel::tweens::misc
