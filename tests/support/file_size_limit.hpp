#pragma once
// Writes that fail part-way, made at will, even for root: past a file-size limit a write
// fails with EFBIG, as on a full disk or under a quota, when SIGXFSZ (which would end the
// process) is ignored. The shell's `trap '' XFSZ; ulimit -f N`, in bytes.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

namespace file_size_limit {

/// Limits every file this process writes to `bytes`, for good: for a child about to run a
/// program. Only calls a forked child may make.
inline void impose(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    setrlimit(RLIMIT_FSIZE, &limit);
}

/// The limit for the life of the object, then the limit and the signal as they were.
class Scoped {
public:
    explicit Scoped(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_limit);
        sigaction(SIGXFSZ, nullptr, &_signal);
        impose(bytes);
    }
    ~Scoped() {
        setrlimit(RLIMIT_FSIZE, &_limit);
        sigaction(SIGXFSZ, &_signal, nullptr);
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    struct rlimit _limit {};
    struct sigaction _signal {};
};

/// What `write` returns, run under the limit. Nothing else is written meanwhile, a test's
/// report included (a log file past the limit would lose it): check the result after.
template <class Write>
auto under(rlim_t bytes, Write write) {
    const Scoped limit(bytes);
    return write();
}

}  // namespace file_size_limit
