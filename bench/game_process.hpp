#pragma once
// A program of ours started for a measurement: from the root folder, with no sound output,
// on the X display the benchmark has, its standard error into a pipe where it says when
// its first frame is presented.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/user_environment.hpp"

namespace bench_support {

struct Started {
    pid_t pid = -1;
    int err = -1;  // the reading end of the program's standard error
};

inline Started startAnnouncing(const std::string& program) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = test_support::startAsAUserWould({program}, [&] {
        dup2(fds[1], STDERR_FILENO);
        setenv("VANTREL_ANNOUNCE_FIRST_FRAME", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir("/") != 0) _exit(126);
    });
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {};
    }
    return {pid, fds[0]};
}

}  // namespace bench_support
