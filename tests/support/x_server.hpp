#pragma once
// A private X server (Xvfb) for a test or a benchmark: started on the first free display,
// ended with its owner, and killable under its clients as a crash or a dropped session
// ends a real one. It listens on Linux's abstract socket alone, so it leaves no file behind
// even when killed, and its clients (Xlib, xcb, xdotool) reach it there. Like a desktop's
// server, which always has other clients, it does not reset when its last client leaves:
// a client connecting during a reset would be refused or dropped. Its core fonts are the
// ones asked for, never the machine's default path, which changes with what is installed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace test_support {

class XServer {
public:
    /// Core fonts a client can open only where the server has them: the built-in "fixed"
    /// and "cursor" alone, or also the misc folder of package xfonts-base.
    static constexpr const char* kBuiltInFonts = "built-ins";
    static constexpr const char* kMiscFonts = "/usr/share/fonts/X11/misc,built-ins";

    /// Starts Xvfb with one screen of that geometry and that font path; display() stays
    /// empty when it does not come up within `seconds`.
    explicit XServer(const std::string& screen = "1024x768x24", const std::string& fontPath = kBuiltInFonts,
                     int seconds = 20) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t parent = getpid();
        _pid = fork();
        if (_pid == 0) {
            // Gone with its owner, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            const std::string fd = std::to_string(dup(fds[1]));
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-fp", fontPath.c_str(),
                   "-nolisten", "tcp", "-nolisten", "unix", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number and a line break, not always in one write.
        std::string display(1, ':');
        char c = 0;
        pollfd ready{fds[0], POLLIN, 0};
        while (_pid > 0 && display.size() < 16 && poll(&ready, 1, seconds * 1000) == 1 && read(fds[0], &c, 1) == 1 &&
               c != '\n')
            display += c;
        close(fds[0]);
        if (c == '\n' && display.size() > 1) _display = display;
    }
    ~XServer() { end(SIGTERM); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    /// ":N", or empty when the server did not start.
    const std::string& display() const { return _display; }

    /// Ends the server at once, with no chance to tell its clients.
    void kill() { end(SIGKILL); }

private:
    void end(int sig) {
        if (_pid <= 0) return;
        ::kill(_pid, sig);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    pid_t _pid = -1;
    std::string _display;
};

}  // namespace test_support
