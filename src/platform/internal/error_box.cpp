#include "platform/internal/error_box.hpp"

#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/internal/quit_signal.hpp"

namespace platform::error_box {
namespace {

void showHere(const std::string& title, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

// The box's own group: itself and the child SDL forks for the box.
extern "C" void endGroup(int) { kill(0, SIGKILL); }

[[noreturn]] void runBox(pid_t parent, const std::string& title, const std::string& text) {
    setpgid(0, 0);
    struct sigaction sa {};
    sa.sa_handler = endGroup;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT}) sigaction(sig, &sa, nullptr);
    // A program killed outright takes its box along too.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    showHere(title, text);
    // No exit handlers: they belong to the program, which goes on.
    _exit(0);
}

}  // namespace

void show(const std::string& title, const std::string& text) {
    if (quit_signal::requested()) return;
    const pid_t parent = getpid();
    const pid_t box = fork();
    if (box < 0) return showHere(title, text);
    if (box == 0) runBox(parent, title, text);
    setpgid(box, box);  // whichever of the two runs first
    // A signal wakes the sleep early; the poll only bounds a signal that came to another
    // thread.
    const timespec step{0, 50'000'000};
    while (waitpid(box, nullptr, WNOHANG) == 0) {
        if (quit_signal::requested()) {
            kill(-box, SIGKILL);
            waitpid(box, nullptr, 0);
            return;
        }
        nanosleep(&step, nullptr);
    }
}

}  // namespace platform::error_box
