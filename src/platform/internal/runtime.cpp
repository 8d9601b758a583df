#include "platform/internal/runtime.hpp"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "platform/audio/sound.hpp"
#include "platform/display/display_object.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/stage.hpp"
#include "platform/events/timer.hpp"
#include "platform/internal/quit_signal.hpp"

namespace platform {

Runtime& Runtime::instance() {
    // Never destroyed: a display object held in static storage anywhere may still forget
    // itself here at exit. What it holds is released, in order, by teardown().
    static Runtime& rt = *new Runtime();
    return rt;
}

void Runtime::setup(const WindowRequest& request, Backend* backend) {
    _backend = backend;
    _stage = std::make_shared<Stage>(request.width, request.height, request.color, request.frameRate);
    _root = std::make_shared<Sprite>();
    _stage->addChild(_root);
    _frame = std::make_unique<BitmapData>(std::max(1, request.width), std::max(1, request.height), false, 0xFF000000);
    _framesRendered = 0;
    _nextFrame = now();  // the first frame is due at once
}

void Runtime::teardown() {
    _addedQueue.clear();
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        _posted.clear();
    }
    _root.reset();
    _stage.reset();
    _frame.reset();
    _backend = nullptr;
    _framesRendered = 0;
}

int Runtime::now() const { return _backend ? _backend->getTimer() : 0; }

int Runtime::msUntilNext(int t) const {
    double next = _stage ? _nextFrame : t + 1000.0;
    for (const Timer* tm : _timers)
        if (tm && tm->running()) next = std::min(next, tm->nextDue());
    double wait = std::ceil(next - t);
    return wait <= 0 ? 0 : static_cast<int>(std::min(wait, 1000.0));
}

void Runtime::advance(int t) {
    // Timers first; each due timer ticks once. A tick may add or remove timers.
    for (std::size_t i = 0; i < _timers.size(); ++i) {
        Timer* tm = _timers[i];
        if (!tm || !tm->running() || tm->nextDue() > t) continue;
        tm->fired(t);
        if (tm->run) guarded(tm->run);
    }
    std::erase(_timers, nullptr);
    if (_stage && t >= _nextFrame) {
        double period = 1000.0 / _stage->get_frameRate();
        _nextFrame += period;
        if (_nextFrame <= t) _nextFrame = t + period;
        frame();
    }
}

void Runtime::postToMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(_postedMutex);
    _posted.push_back(std::move(fn));
}

void Runtime::drainMainThreadQueue() {
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        if (_posted.empty()) return;
        _running.swap(_posted);
    }
    for (auto& fn : _running) guarded(fn);
    _running.clear();
}

void Runtime::frame() {
    if (!_stage) return;
    drainMainThreadQueue();
    deliverAddedToStage();
    static Event enterFrame(Event::ENTER_FRAME);
    // Display objects below the stage first, in registration order, then the stage.
    _broadcasting = true;
    const std::size_t n = _enterFrame.size();
    for (std::size_t i = 0; i < n; ++i) {
        DisplayObject* o = _enterFrame[i];
        if (!o || o == _stage.get()) continue;
        enterFrame.reset();
        enterFrame.target = o;
        guarded([&] { o->invokeListeners(enterFrame, false); });
    }
    if (_stage->hasEventListener(Event::ENTER_FRAME)) {
        enterFrame.reset();
        enterFrame.target = _stage.get();
        guarded([&] { _stage->invokeListeners(enterFrame, false); });
    }
    _broadcasting = false;
    std::erase(_enterFrame, nullptr);

    int w = std::max(1, _stage->stageWidth()), h = std::max(1, _stage->stageHeight());
    if (_frame->width() != w || _frame->height() != h) _frame = std::make_unique<BitmapData>(w, h, false, 0xFF000000);
    _frame->fillRect(_frame->rect(), 0xFF000000u | (_stage->color & 0xFFFFFFu));
    _frame->draw(*_stage);
    ++_framesRendered;
    if (_backend) _backend->present(*_frame);
    if (_framesRendered == 1) Sound::releaseDecoding();  // held while the window opened
}

void Runtime::deliverAddedToStage() {
    // Objects queued while delivering are delivered in the same call.
    while (!_addedQueue.empty()) {
        _addedDelivering.swap(_addedQueue);
        for (std::size_t i = 0; i < _addedDelivering.size(); ++i) {
            DisplayObject* o = _addedDelivering[i];
            if (!o || !o->stage()) continue;
            auto keep = o->weak_from_this().lock();
            Event e(Event::ADDED_TO_STAGE);
            guarded([&] { o->dispatchEvent(e); });
        }
        _addedDelivering.clear();
    }
}

void Runtime::queueAddedToStage(DisplayObject* o) { _addedQueue.push_back(o); }

void Runtime::forgetDisplayObject(DisplayObject* o) {
    std::replace(_addedQueue.begin(), _addedQueue.end(), o, static_cast<DisplayObject*>(nullptr));
    std::replace(_addedDelivering.begin(), _addedDelivering.end(), o, static_cast<DisplayObject*>(nullptr));
    unregisterEnterFrame(o);
}

void Runtime::registerEnterFrame(DisplayObject* o) {
    if (std::find(_enterFrame.begin(), _enterFrame.end(), o) == _enterFrame.end()) _enterFrame.push_back(o);
}

void Runtime::unregisterEnterFrame(DisplayObject* o) {
    if (_broadcasting) std::replace(_enterFrame.begin(), _enterFrame.end(), o, static_cast<DisplayObject*>(nullptr));
    else std::erase(_enterFrame, o);
}

void Runtime::addTimer(Timer* t) { _timers.push_back(t); }

void Runtime::removeTimer(Timer* t) { std::replace(_timers.begin(), _timers.end(), t, static_cast<Timer*>(nullptr)); }

void Runtime::guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        fatal(e);
    } catch (...) {
        std::runtime_error unknown("unknown failure");
        fatal(unknown);
    }
}

namespace {

/// The one end of a fatal failure: no destructor or exit handler runs, since they could
/// wait on what failed (a window on a display that is gone).
[[noreturn]] void endWith(const char* text, const std::vector<void*>* stack) {
    std::fflush(stdout);
    // Once a quit was asked for, a failure is the work it cut short (a picture whose decode
    // it stopped): the program ends as the quit would have it, with status 0 and no report.
    if (quit_signal::requested()) std::_Exit(0);
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    if (stack && !stack->empty())
        backtrace_symbols_fd(const_cast<void* const*>(stack->data()), static_cast<int>(stack->size()), STDERR_FILENO);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

[[noreturn]] void fatal(const std::exception& failure) {
    const auto* f = dynamic_cast<const vantrel::Failure*>(&failure);
    endWith(failure.what(), f ? &f->stack() : nullptr);
}

[[noreturn]] void fatal(const char* line) { endWith(line, nullptr); }

}  // namespace platform
