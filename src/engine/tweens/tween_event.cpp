/*
 * Builds a tween event by passing its type and flags to the platform event.
 */
#include "engine/tweens/tween_event.hpp"

#include <utility>

namespace vantrel::tweens {

TweenEvent::TweenEvent(std::string type, bool bubbles, bool cancelable)
    : platform::Event(std::move(type), bubbles, cancelable) {}

}  // namespace vantrel::tweens
