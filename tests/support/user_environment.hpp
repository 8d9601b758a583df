#pragma once
// What a program started by a test or a benchmark gets: the environment a user's shell
// would give it. The test program runs with SDL's dummy drivers (ctest sets them under
// SDL 2's names), and sdl2-compat, SDL 2's interface over SDL 3, copies them into the
// environment under SDL 3's own names as it loads: a child that inherited either would run
// on the dummy driver, with no window, whatever else the test sets. A test that means a
// driver sets it after these, in `prepare`.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

/// The driver variables under both SDL's names.
inline constexpr std::array<const char*, 4> kSdlDriverVariables = {"SDL_VIDEODRIVER", "SDL_VIDEO_DRIVER",
                                                                   "SDL_AUDIODRIVER", "SDL_AUDIO_DRIVER"};

/// A shell command (which may start with NAME=value words) run without the driver
/// variables.
inline std::string asAUserRunsIt(const std::string& command) {
    std::string out = "env";
    for (const char* name : kSdlDriverVariables) out += std::string(" -u ") + name;
    return out + " " + command;
}

/// Starts the program `argv[0]` (a path) as a user's shell would: no driver variable, and
/// the signals a shell starts a foreground program with (the tests ignore SIGPIPE, as any
/// program on the platform does, and a runner may ignore the quit signals; an exec hands
/// that on). The child goes with the test, however that ends; `prepare` runs in it just
/// before the program replaces it. Returns once the program has (or the child has ended):
/// its pid, or -1.
inline pid_t startAsAUserWould(const std::vector<std::string>& argv, const std::function<void()>& prepare = [] {}) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int exec[2];
    if (argv.empty() || pipe2(exec, O_CLOEXEC) != 0) return -1;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(126);
        for (const char* name : kSdlDriverVariables) unsetenv(name);
        for (int sig : {SIGPIPE, SIGTERM, SIGINT}) signal(sig, SIG_DFL);
        prepare();
        execv(args[0], args.data());
        _exit(127);
    }
    close(exec[1]);
    // The pipe closes at the exec, or with the child.
    char byte;
    while (pid > 0 && read(exec[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(exec[0]);
    return pid;
}

/// A variable set for the life of a test, then as it was.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() { _old ? setenv(_name, _old->c_str(), 1) : unsetenv(_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* _name;
    std::optional<std::string> _old;
};

}  // namespace test_support
