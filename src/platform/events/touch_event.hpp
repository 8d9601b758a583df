#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "platform/events/event.hpp"

namespace platform {

/// A finger touched, moved on or left the screen. Dispatched on the stage.
class TouchEvent : public Event {
public:
    static constexpr const char* TOUCH_BEGIN = "touchBegin";
    static constexpr const char* TOUCH_MOVE = "touchMove";
    static constexpr const char* TOUCH_END = "touchEnd";

    TouchEvent(std::string type_, std::int32_t touchPointID_, double stageX_, double stageY_)
        : Event(std::move(type_), true), touchPointID(touchPointID_), stageX(stageX_), stageY(stageY_) {}

    /// Unique among the fingers down at the same time; reused after a finger leaves.
    std::int32_t touchPointID;
    /// In stage pixels.
    double stageX, stageY;
};

}  // namespace platform
