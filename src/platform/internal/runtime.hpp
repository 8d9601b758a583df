#pragma once
// The loop shared by every backend: deferred added-to-stage delivery, timers, the
// enter-frame broadcast, rendering and the fatal-failure guard. Main thread only.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/backend/backend.hpp"
#include "platform/display/bitmap_data.hpp"

namespace platform {

class DisplayObject;
class Sprite;
class Stage;
class Timer;

class Runtime {
public:
    /// The process's runtime; exists before any window (display objects register with it)
    /// and is never destroyed.
    static Runtime& instance();

    /// Builds the stage and the root sprite for a window of that request. The first frame
    /// is due at once, the next ones one frame period apart.
    void setup(const WindowRequest& request, Backend* backend);
    /// Drops the stage, root (and so the display list) and backend link, and the queued
    /// work, while every list a display object leaves is still there (the process's
    /// teardown; tests start again from a clean state with it).
    void teardown();
    Stage* stage() const { return _stage.get(); }
    const std::shared_ptr<Sprite>& root() const { return _root; }
    Backend* backend() const { return _backend; }

    // Time.
    int now() const;
    /// Milliseconds from `now` to the next frame or timer tick (0 when one is due).
    int msUntilNext(int now) const;
    /// Runs whatever is due at `now`: timer ticks, then at most one frame.
    void advance(int now);
    /// One frame: deferred added-to-stage events, the enter-frame broadcast (display
    /// objects first, the stage last), then the stage is rendered and presented.
    void frame();
    /// The last rendered frame.
    const BitmapData* lastFrame() const { return _frame.get(); }
    int framesRendered() const { return _framesRendered; }

    /// Delivers queued added-to-stage events (after the call that added the object).
    void deliverAddedToStage();
    void queueAddedToStage(DisplayObject* o);
    void forgetDisplayObject(DisplayObject* o);
    void registerEnterFrame(DisplayObject* o);
    void unregisterEnterFrame(DisplayObject* o);

    /// Queues work from any thread; it runs on the main thread at the start of the next
    /// frame, before the enter-frame broadcast.
    void postToMainThread(std::function<void()> fn);
    /// Runs the work queued so far (the frame does this first).
    void drainMainThreadQueue();

    void addTimer(Timer* t);
    void removeTimer(Timer* t);

    /// Runs fn; a failure escaping it is fatal: its text, a line break and the call stack
    /// go to standard error and the process exits with status 1.
    void guarded(const std::function<void()>& fn);

private:
    Runtime() = default;

    std::shared_ptr<Stage> _stage;
    std::shared_ptr<Sprite> _root;
    Backend* _backend = nullptr;
    std::unique_ptr<BitmapData> _frame;
    int _framesRendered = 0;
    double _nextFrame = 0;

    std::vector<DisplayObject*> _enterFrame;  // null entries are removed after a broadcast
    bool _broadcasting = false;
    std::vector<DisplayObject*> _addedQueue;
    std::vector<DisplayObject*> _addedDelivering;
    std::vector<Timer*> _timers;
    std::mutex _postedMutex;
    std::vector<std::function<void()>> _posted;
    std::vector<std::function<void()>> _running;
};

/// Writes the failure report (text, line break, the stack where it was thrown when
/// recorded) to standard error and exits with status 1; after a quit signal, exits with
/// status 0 and no report.
[[noreturn]] void fatal(const std::exception& failure);
/// The same end for a line with no stack, allocating nothing: for a library's callback
/// that must not return (a broken display connection), where an exception cannot go.
[[noreturn]] void fatal(const char* line);

}  // namespace platform
