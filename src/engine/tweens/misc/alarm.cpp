/*
 * Builds an Alarm as a Tween with no ease, so its scale is its plain progress, and exposes its
 * duration and elapsed time for reading.
 */
#include "engine/tweens/misc/alarm.hpp"

#include <utility>

#include "core/reflect.hpp"

namespace vantrel::tweens::misc {

namespace {
const Member kAlarmMembers[] = {
    reflect::getter<&Alarm::get_remaining>("remaining"),
    reflect::getter<&Alarm::get_duration>("duration"),
    reflect::getter<&Alarm::get_elapsed>("elapsed"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Alarm, Tween, kAlarmMembers)

Alarm::Alarm(double duration, platform::Listener complete, TweenType type)
    : Tween(duration, type, std::move(complete)) {}

// The duration is replaced before start, so a zero duration dispatches FINISH at once and stays
// inactive.
void Alarm::reset(double duration) {
    _target = duration;
    start();
}

}  // namespace vantrel::tweens::misc
