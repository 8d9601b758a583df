#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/object.hpp"
#include "platform/events/event.hpp"

namespace platform {

using Listener = std::function<void(Event&)>;
/// Identity of a registered listener; 0 is never a valid id.
using ListenerId = std::uint64_t;

/// Listeners by event type. Higher priority runs first, then registration order.
/// A dispatch sees the listeners present when it began: ones added during it wait for
/// the next dispatch and ones removed during it are skipped. Nothing allocates while
/// dispatching.
class EventDispatcher : public vantrel::Object {
    VANTREL_OBJECT("platform.events.EventDispatcher")
public:
    EventDispatcher() = default;
    ~EventDispatcher() override;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    ListenerId addEventListener(std::string_view type, Listener listener, bool useCapture = false, int priority = 0,
                                bool useWeakReference = false);
    /// Removes by identity; false when no such listener is registered.
    bool removeEventListener(std::string_view type, ListenerId id, bool useCapture = false);
    bool hasEventListener(std::string_view type) const;
    /// Dispatches at this object only (display objects add capture and bubbling).
    virtual bool dispatchEvent(Event& event);

    /// Calls this object's listeners of the event's type and phase (capture or not).
    void invokeListeners(Event& event, bool capturePhase);

protected:
    /// Hooks for display objects (the enter-frame broadcast list). A constructor that adds
    /// a listener runs its own class's listenerAdded, never a subclass's override: in C++
    /// the override is not reached during construction.
    virtual void listenerAdded(std::string_view) {}
    virtual void listenersEmptied(std::string_view) {}

private:
    struct Entry {
        std::string type;
        ListenerId id;
        int priority;
        bool capture;
        bool live;
        Listener fn;
    };
    void compact();
    std::vector<Entry> _entries;
    std::vector<Entry> _pending;  // added while dispatching
    int _dispatching = 0;
    bool _dirty = false;
};

}  // namespace platform
