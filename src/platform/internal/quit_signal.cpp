#include "platform/internal/quit_signal.hpp"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace platform::quit_signal {
namespace {

// Lock-free, so a handler may store to it and any thread read it.
std::atomic<bool> arrived{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onSignal(int) { arrived.store(true, std::memory_order_relaxed); }

}  // namespace

void install() {
    for (int sig : {SIGTERM, SIGINT}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no restart: a wait the signal interrupts returns to look at it
        sigaction(sig, &sa, nullptr);
    }
}

bool requested() { return arrived.load(std::memory_order_relaxed); }

}  // namespace platform::quit_signal
