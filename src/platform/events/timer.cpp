/*
 * Each timer registers with the runtime when built and unregisters when destroyed; fired moves its
 * due time on by one period.
 */
#include "platform/events/timer.hpp"

#include <algorithm>

#include "platform/internal/runtime.hpp"

namespace platform {

Timer::Timer(int periodMs) : _period(std::max(1, periodMs)) {
    auto& rt = Runtime::instance();
    _next = rt.now() + _period;
    rt.addTimer(this);
}

Timer::~Timer() { Runtime::instance().removeTimer(this); }

void Timer::stop() {
    _running = false;
}

void Timer::fired(double now) {
    _next += _period;
    // With period 10, due time 100 and a firing at 135, 110 is already past, so the next due time
    // becomes 145.
    if (_next <= now) _next = now + _period;  // a late tick is not replayed
}

}  // namespace platform
