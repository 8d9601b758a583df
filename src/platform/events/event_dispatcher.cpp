/*
 * Keeps each dispatcher's listeners in a vector ordered by descending priority. During a dispatch,
 * new listeners go to a side list and removed ones only lose their live flag. compact folds both
 * into the main list once the outermost dispatch ends. A counter shared by every dispatcher hands
 * out listener ids, and dispatchEvent here runs only this object's non-capture listeners.
 */
#include "platform/events/event_dispatcher.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>

namespace platform {
namespace {
// Starts at 1, so 0 is never handed out; fetch_add keeps ids distinct even across threads.
std::atomic<ListenerId> nextId{1};
}

VANTREL_DEFINE_CLASS(EventDispatcher, vantrel::Object)

EventDispatcher::~EventDispatcher() = default;

ListenerId EventDispatcher::addEventListener(std::string_view type, Listener listener, bool useCapture, int priority,
                                             bool) {
    ListenerId id = nextId.fetch_add(1);
    Entry e{std::string(type), id, priority, useCapture, true, std::move(listener)};
    // Inserting into _entries now could reallocate it while invokeListeners holds a reference to a
    // running entry, so the entry waits in _pending.
    if (_dispatching > 0) {
        _pending.push_back(std::move(e));
    } else {
        // Stable: after every entry of equal or higher priority.
        auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& x) { return x.priority < priority; });
        _entries.insert(it, std::move(e));
    }
    listenerAdded(type);
    return id;
}

bool EventDispatcher::removeEventListener(std::string_view type, ListenerId id, bool useCapture) {
    bool found = false;
    for (auto& e : _entries) {
        if (e.live && e.id == id && e.type == type && e.capture == useCapture) {
            e.live = false;
            found = true;
        }
    }
    for (auto& e : _pending) {
        if (e.live && e.id == id && e.type == type && e.capture == useCapture) {
            e.live = false;
            found = true;
        }
    }
    if (!found) return false;
    // Mid-dispatch, erasing would shift the indices that the running loop walks, so only _dirty is
    // set and compact runs when the dispatch unwinds.
    if (_dispatching > 0) _dirty = true;
    else compact();
    // Checked after marking, so listenersEmptied fires only once the last live listener of the
    // type is gone.
    if (!hasEventListener(type)) listenersEmptied(type);
    return true;
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    for (const auto& e : _entries)
        if (e.live && e.type == type) return true;
    for (const auto& e : _pending)
        if (e.live && e.type == type) return true;
    return false;
}

void EventDispatcher::compact() {
    std::erase_if(_entries, [](const Entry& e) { return !e.live; });
    for (auto& e : _pending) {
        if (!e.live) continue;
        auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& x) { return x.priority < e.priority; });
        _entries.insert(it, std::move(e));
    }
    _pending.clear();
    _dirty = false;
}

void EventDispatcher::invokeListeners(Event& event, bool capturePhase) {
    ++_dispatching;
    struct Leave {
        EventDispatcher* self;
        ~Leave() {
            // Runs on every exit, including a listener throwing, and only the outermost dispatch
            // (counter back at 0) compacts.
            if (--self->_dispatching == 0 && (self->_dirty || !self->_pending.empty())) self->compact();
        }
    } leave{this};
    event.currentTarget = this;
    // Entries only grow at the end of _pending while dispatching, so indices stay valid.
    const std::size_t n = _entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!_entries[i].live || _entries[i].capture != capturePhase || _entries[i].type != event.type) continue;
        // A listener that removes itself only marks its entry, so the reference stays valid.
        _entries[i].fn(event);
    }
}

bool EventDispatcher::dispatchEvent(Event& event) {
    event.target = this;
    event.eventPhase = EventPhase::AT_TARGET;
    invokeListeners(event, false);
    return true;
}

}  // namespace platform
