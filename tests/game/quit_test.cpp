// The shipped program ended by a signal while it plays, as a desktop or a terminal ends
// it: SDL turns SIGTERM and SIGINT into the quit event that closing the window also
// sends. The one other place that waits on the real clock: every wait is a bounded poll.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

bool poll(double seconds, const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}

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

std::string slurp(const fs::path& file) {
    std::ostringstream out;
    out << std::ifstream(file).rdbuf();
    return out.str();
}

TEST(Quit, ASignalEndsThePlayingGameWithStatusZeroAndNothingOnStandardError) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        const fs::path err = fs::temp_directory_path() / ("veldrim-quit-" + std::to_string(getpid()) + ".txt");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A shell may have started the tests with SIGINT ignored; the game must see it.
            std::signal(SIGINT, SIG_DFL);
            if (!std::freopen(err.c_str(), "w", stderr) || chdir("/") != 0) _exit(126);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(VANTREL_BIN_DIR "/veldrim", "veldrim", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The first sound opens SDL's output thread: the story has started.
        const bool playing = poll(30, [&] { return hasThread(pid, "SDLAudio"); });
        kill(pid, sig);
        int status = 0;
        if (!poll(30, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the game did not end";
        }
        EXPECT_TRUE(playing) << "the game never played a sound";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // A sanitizer report, or any other complaint, would be here.
        EXPECT_EQ(slurp(err), "");
        fs::remove(err);
    }
}

}  // namespace
