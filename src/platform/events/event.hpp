/*
 * Declares the base event. Its type and its bubbling and cancelable flags are fixed at
 * construction, while target, current target and phase are filled in by a dispatcher as it runs
 * listeners. reset clears those three, so one event object can be dispatched again.
 */
#pragma once
#include <string>
#include <utility>

namespace platform {

// Events hold only pointers to dispatchers, so a forward declaration is enough.
class EventDispatcher;

/// Event phases: capture runs on the ancestors top-down, then the target, then bubbling up.
enum class EventPhase { CAPTURING = 1, AT_TARGET = 2, BUBBLING = 3 };

class Event {
public:
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* DEACTIVATE = "deactivate";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* SOUND_COMPLETE = "soundComplete";

    explicit Event(std::string type_, bool bubbles_ = false, bool cancelable_ = false)
        : type(std::move(type_)), bubbles(bubbles_), cancelable(cancelable_) {}
    virtual ~Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;

    std::string type;
    bool bubbles;
    bool cancelable;
    EventDispatcher* target = nullptr;
    // The dispatcher whose listeners are running now; target stays the object that the event was
    // dispatched at.
    EventDispatcher* currentTarget = nullptr;
    EventPhase eventPhase = EventPhase::AT_TARGET;

    /// Ready for another dispatch (events reused every frame).
    void reset() { target = currentTarget = nullptr; eventPhase = EventPhase::AT_TARGET; }
};

}  // namespace platform
