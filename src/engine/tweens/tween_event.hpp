#pragma once
#include <string>
#include <string_view>

#include "platform/events/event.hpp"

namespace vantrel::tweens {

/// What a tween dispatches to its listeners. The type strings are short enough to live
/// inside the string itself, so dispatching one every update allocates nothing.
class TweenEvent : public platform::Event {
public:
    static constexpr std::string_view kClassName = "com.vantrel.tweens.TweenEvent";
    static constexpr const char* START = "start";
    static constexpr const char* UPDATE = "update";
    static constexpr const char* FINISH = "finish";

    explicit TweenEvent(std::string type, bool bubbles = false, bool cancelable = false);
};

}  // namespace vantrel::tweens
