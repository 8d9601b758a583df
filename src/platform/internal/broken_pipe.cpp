#include "platform/internal/broken_pipe.hpp"

#include <signal.h>

#include <atomic>

namespace platform::broken_pipe {

void ignore() {
    static std::atomic<bool> decided{false};
    if (decided.exchange(true)) return;
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}

namespace {
// Before main, so that no connection opens while the signal still ends the process.
[[maybe_unused]] const struct AtLoad {
    AtLoad() { ignore(); }
} atLoad;
}  // namespace

}  // namespace platform::broken_pipe
