#pragma once
// For the real-window tests: a program's window on a virtual X display, driven by xdotool
// and seen through screenshots. The one place that waits on the real clock: every wait is
// a bounded poll. Every X tool is pointed at the test's own display, named each time:
// the environment's DISPLAY may be unset, or a desktop's.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/display/bitmap_data.hpp"
#include "support/scratch_dir.hpp"
#include "support/user_environment.hpp"
#include "support/x_server.hpp"

namespace x_window {

/// What a shell command writes to standard output.
inline std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

/// A shell command run against `display` (":N"), whatever DISPLAY the test has.
inline std::string on(const std::string& display, const std::string& command) {
    return "DISPLAY='" + display + "' " + command;
}

/// Polls every 100 ms for at most `seconds`.
inline bool poll(double seconds, const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ready();
}

/// The first window on `display` whose title matches the pattern; empty when none within
/// `seconds`.
inline std::string findWindow(const std::string& display, const std::string& titlePattern, double seconds) {
    std::string id;
    poll(seconds, [&] {
        std::istringstream(output(on(display, "xdotool search --name '" + titlePattern + "' 2>/dev/null"))) >> id;
        return !id.empty();
    });
    return id;
}

struct Window {
    int x = 0, y = 0, width = 0, height = 0;
    /// Reads the window's place and size again (it is placed after it first appears).
    void place(const std::string& display, const std::string& id) {
        std::istringstream geometry(output(on(display, "xdotool getwindowgeometry --shell " + id)));
        for (std::string line; std::getline(geometry, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") x = value;
            if (key == "Y") y = value;
            if (key == "WIDTH") width = value;
            if (key == "HEIGHT") height = value;
        }
    }
    /// An xdotool step moving the pointer to (x, y) in window coordinates.
    std::string at(int x, int y) const { return " mousemove " + std::to_string(this->x + x) + " " + std::to_string(this->y + y); }
};

/// Runs an xdotool script (steps such as Window::at, "mousedown 1", "sleep 0.3") on
/// `display`; its status.
inline int xdo(const std::string& display, const std::string& script) {
    return std::system(on(display, "xdotool " + script).c_str());
}

/// The whole screen of `display`, through imagemagick's import; null when it fails.
inline std::shared_ptr<platform::BitmapData> screenshot(const std::string& display, const std::string& file) {
    if (std::system(on(display, "import -window root '" + file + "' 2>/dev/null").c_str()) != 0) return nullptr;
    return platform::BitmapData::fromFile(file);
}

/// The window's part of a screenshot.
inline std::shared_ptr<platform::BitmapData> crop(const platform::BitmapData& shot, const Window& w) {
    auto out = std::make_shared<platform::BitmapData>(w.width, w.height, false, 0xFF000000);
    out->copyPixels(shot, platform::Rectangle(w.x, w.y, w.width, w.height), platform::Point(0, 0));
    return out;
}

/// Pixels of rows [y0, y1) of the window that differ by more than 24 in a channel.
inline int differing(const platform::BitmapData& a, const platform::BitmapData& b, const Window& w, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < w.width; ++x) {
            const std::uint32_t p = a.getPixel(w.x + x, w.y + y), q = b.getPixel(w.x + x, w.y + y);
            for (int s : {0, 8, 16})
                if (std::abs(static_cast<int>(p >> s & 0xFF) - static_cast<int>(q >> s & 0xFF)) > 24) {
                    ++n;
                    break;
                }
        }
    return n;
}

/// How settled() waits: for at most `seconds`, comparing rows [y0, y1) of the window
/// (rows that change every frame are left out). With a window id the window's place is
/// read again before each look.
struct Settle {
    double seconds = 10;
    int y0 = 0, y1 = 0;
    std::string id;
};

/// A screenshot that no longer changes (two in a row agree) and passes the check; null
/// when none came in time. `last`, when given, keeps the last screenshot taken, for a
/// picture of the failure.
inline std::shared_ptr<platform::BitmapData> settled(const std::string& display, const std::string& shotFile,
                                                     Window& w, const Settle& how,
                                                     const std::function<bool(const platform::BitmapData&)>& check,
                                                     std::shared_ptr<platform::BitmapData>* last = nullptr) {
    std::shared_ptr<platform::BitmapData> out;
    poll(how.seconds, [&] {
        if (!how.id.empty()) w.place(display, how.id);
        auto a = screenshot(display, shotFile);
        auto b = screenshot(display, shotFile);
        if (last) *last = b;
        if (!a || !b || !check(*b) || differing(*a, *b, w, how.y0, how.y1) != 0) return false;
        out = b;
        return true;
    });
    return out;
}

/// A child process, ended (politely, then not) when the test is done with it.
struct Child {
    pid_t pid = -1;
    ~Child() { stop(); }
    /// Asks the program to quit as the desktop would; its exit status, or -1 when it had
    /// to be killed.
    int stop() {
        if (pid <= 0) return -1;
        kill(pid, SIGTERM);
        const int status = ended(5);
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    /// Waits at most `seconds` for the program to end by itself; its wait status, or -1
    /// when it had to be killed.
    int ended(double seconds) {
        if (pid <= 0) return -1;
        int status = 0;
        if (!poll(seconds, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
        }
        pid = -1;
        return status;
    }
};

/// The tools every real-window test needs.
inline bool toolsPresent() {
    return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwininfo >/dev/null "
                       "&& command -v import >/dev/null") == 0;
}

/// The id of a window on `display` whose title is `title`, or empty. xwininfo, as xdotool
/// does not match the UTF-8 titles some boxes have.
inline std::string windowTitled(const std::string& display, const std::string& title) {
    std::istringstream tree(output(on(display, "xwininfo -root -tree 2>/dev/null")));
    for (std::string line; std::getline(tree, line);) {
        std::istringstream words(line);
        std::string id, name;
        words >> id >> std::ws;
        std::getline(words, name, ':');
        if (name == "\"" + title + "\"") return id;
    }
    return "";
}

/// How long a command run by underXvfb may take before it is killed: the longest run, a
/// whole test driving the game's window, takes 20 s; a sanitized build on a loaded machine
/// several times that.
inline constexpr int kMostSecondsUnderXvfb = 120;

/// The variable naming the private display a test run by runUnderXvfb is on.
inline constexpr const char* kTestDisplay = "VANTREL_TEST_DISPLAY";

/// Runs a shell command on a private X server (test_support::XServer) of one screen of
/// `depth` bits (Xvfb takes 8, 16, 24 and 30; 8 is PseudoColor): DISPLAY, for the programs
/// it starts, and kTestDisplay, for the X tools the test runs, name it. Its output with
/// "exit=<status>" appended. The server never resets between clients, which xvfb-run's
/// would do as soon as a poll of the test's left it alone, refusing a client that came
/// during the reset. TMPDIR points the run at a folder of this process's, removed on
/// return: what imagemagick and the tests inside write there goes with it, even when the
/// timeout cuts the run short.
inline std::string underXvfb(int depth, const std::string& command) {
    const test_support::ScratchDir scratch("xvfb");
    if (scratch.path().empty()) return "cannot make a folder under the temp directory";
    const test_support::XServer server("1024x768x" + std::to_string(depth));
    if (server.display().empty()) return "Xvfb did not start";
    std::string log = output(test_support::asAUserRunsIt(
        "TMPDIR='" + scratch.path().string() + "' " + kTestDisplay + "=" + server.display() + " " +
        on(server.display(), "timeout -k 5 " + std::to_string(kMostSecondsUnderXvfb) + " " + command +
                                 " 2>&1; echo \"exit=$?\"")));
    if (log.ends_with("exit=124\n") || log.ends_with("exit=137\n"))
        log += "killed after " + std::to_string(kMostSecondsUnderXvfb) + " s: " + command + "\n";
    return log;
}

/// In a test runUnderXvfb runs: the display it is on (empty when run otherwise).
inline std::string testDisplay() {
    const char* display = std::getenv(kTestDisplay);
    return display ? display : "";
}

/// A shell command that runs one test of this very program with `env` set.
inline std::string thisTest(const std::string& env, const std::string& filter) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "false";
    self[n] = '\0';
    return "env " + env + " '" + std::string(self) + "' --gtest_filter=" + filter;
}

/// Runs one test of this very program on a private X server with `env` set; its output with
/// "exit=<status>" appended.
inline std::string runUnderXvfb(const std::string& env, const std::string& filter, int depth = 24) {
    return underXvfb(depth, thisTest(env, filter));
}

/// True when the log of runUnderXvfb shows its one test run, passed and not skipped.
inline bool innerPassed(const std::string& log) {
    return log.find("[  PASSED  ] 1 test") != std::string::npos && log.find("exit=0") != std::string::npos &&
           log.find("SKIPPED") == std::string::npos;
}

}  // namespace x_window
