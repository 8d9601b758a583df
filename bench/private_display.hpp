#pragma once
// An X display for the benchmarks that need a real window.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace bench_support {

/// Starts a private Xvfb for as long as it lives when the process has no DISPLAY.
class PrivateDisplay {
public:
    PrivateDisplay() {
        if (std::getenv("DISPLAY")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the benchmark, however it ends
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number and a line break, not always in one write.
        std::string display(1, ':');
        char c = 0;
        while (_pid > 0 && display.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') display += c;
        close(fds[0]);
        if (c != '\n' || display.size() < 2) return;
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~PrivateDisplay() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
        unsetenv("DISPLAY");
    }

private:
    pid_t _pid = -1;
};

}  // namespace bench_support
