#pragma once
#include <functional>

namespace platform {

/// A repeating timer, stepped by the platform's loop on the main thread. A tick that is
/// late runs once; missed ticks are not replayed.
class Timer {
public:
    explicit Timer(int periodMs);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    std::function<void()> run;
    void stop();
    bool running() const { return _running; }
    int period() const { return _period; }

    // For the loop.
    double nextDue() const { return _next; }
    void fired(double now);

private:
    int _period;
    double _next;
    bool _running = true;
};

}  // namespace platform
