// The shipped program ended by a signal, as a desktop or a terminal ends it: from the
// program's first statement on, SIGTERM and SIGINT are the quit that closing the window
// also is. The one other place that waits on the real clock: every wait is a bounded poll.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <system_error>
#include <thread>

#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"
#include "support/user_environment.hpp"
#include "support/x_window.hpp"

namespace {

namespace fs = std::filesystem;
using x_window::poll;
using test_support::slurp;

/// True once the process has a thread of that name prefix.
bool hasThread(pid_t pid, const std::string& prefix) {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

/// The shipped game, started from another folder with its standard error in a file.
struct Game {
    pid_t pid = -1;
    test_support::ScratchDir scratch{"veldrim-quit"};
    fs::path err = scratch / "stderr.txt";

    /// Returns once the game's program has replaced the child (exec closed the pipe).
    /// realDisplay: on the display DISPLAY names; otherwise SDL's dummy video driver.
    void start(bool realDisplay) {
        pid = test_support::startAsAUserWould({VANTREL_BIN_DIR "/veldrim"}, [&] {
            if (!std::freopen(err.c_str(), "w", stderr) || chdir("/") != 0) _exit(126);
            if (!realDisplay) setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // The program's own handlers end it, not SDL's (which the program also turns off).
            setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
            // Under X11 SDL loads libdbus, whose process-wide state only dbus_shutdown frees
            // and nothing of ours owns: the file names it, and nothing else.
            setenv("LSAN_OPTIONS", "suppressions=" VANTREL_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0", 1);
        });
        ASSERT_GE(pid, 0);
    }

    /// Sends the signal and waits for the end; the wait status, or -1 when it had to be
    /// killed.
    int quit(int sig) {
        kill(pid, sig);
        int status = 0;
        if (!poll(30, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        return status;
    }
};

/// Status 0 and nothing on standard error: no sanitizer report, no complaint.
void expectOrderlyEnd(int status, const Game& game) {
    ASSERT_NE(status, -1) << "the game did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(game.err), "");
}

void quitWhilePlaying(bool realDisplay) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        Game game;
        game.start(realDisplay);
        // The first sound opens SDL's output thread: the story has started.
        EXPECT_TRUE(poll(30, [&] { return hasThread(game.pid, "SDLAudio"); })) << "the game never played a sound";
        expectOrderlyEnd(game.quit(sig), game);
    }
}

TEST(Quit, ASignalEndsThePlayingGameWithStatusZeroAndNothingOnStandardError) { quitWhilePlaying(false); }

/// True once the process catches the signal: its handler is installed.
bool catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1;
    return false;
}

// Before the window exists, while SDL starts and the window opens: the same quit. The
// milliseconds count from the program's first statement, which installs the handlers: the
// dynamic loader's work before it, loading and linking the libraries, runs no code of the
// program's.
TEST(Quit, ASignalInTheFirstMillisecondsEndsTheStartWithStatusZero) {
    for (int sig : {SIGTERM, SIGINT})
        for (int ms : {0, 5, 20}) {
            SCOPED_TRACE((sig == SIGTERM ? "SIGTERM at " : "SIGINT at ") + std::to_string(ms) + " ms");
            Game game;
            game.start(false);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!catches(game.pid, sig) && std::chrono::steady_clock::now() < end) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            expectOrderlyEnd(game.quit(sig), game);
        }
}

TEST(QuitInner, UnderXvfb) {
    if (!std::getenv("VELDRIM_QUIT_INNER")) GTEST_SKIP() << "run by Quit.UnderARealDisplay on a private X server";
    quitWhilePlaying(true);
}

// As a player runs it: on an X display, where SDL brings in libdbus.
TEST(Quit, UnderARealDisplayASignalEndsThePlayingGameTheSameWay) {
    if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "needs Xvfb";
    const std::string log = x_window::runUnderXvfb("VELDRIM_QUIT_INNER=1", "QuitInner.UnderXvfb");
    EXPECT_TRUE(x_window::innerPassed(log)) << log;
}

}  // namespace
