// The shipped program in a real window on a virtual X display, driven by xdotool and seen
// through screenshots. The inner test runs on a private X server; the outer one starts it there.
// The tests of a display that goes away start an Xvfb of their own, to kill it. This is
// the one place that waits on the real clock: every wait is a bounded poll.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "support/file_bytes.hpp"
#include "support/memory_cap.hpp"
#include "support/refusing_display.hpp"
#include "support/scratch_dir.hpp"
#include "support/user_environment.hpp"
#include "support/x_server.hpp"
#include "support/x_window.hpp"

namespace {

namespace fs = std::filesystem;
using platform::BitmapData;
using x_window::Child;
using x_window::differing;
using x_window::output;
using x_window::poll;
using test_support::slurp;
using x_window::Window;

/// Dark pixels (every channel below 80) of a rectangle in window coordinates.
int dark(const BitmapData& shot, const Window& w, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = shot.getPixel(w.x + x, w.y + y);
            if ((p >> 16 & 0xFF) < 80 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) < 80) ++n;
        }
    return n;
}

/// The shipped program as a child, started from another folder, with no real sound output,
/// on the display DISPLAY names; `prepare` runs in the child just before the program
/// replaces it. The child's pid, or -1.
pid_t startGame(const std::function<void()>& prepare = [] {}) {
    return test_support::startAsAUserWould({VANTREL_BIN_DIR "/veldrim"}, [&] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Under X11, SDL opens libdbus, whose process-wide state only dbus_shutdown frees
        // and nothing here owns: a sanitized build checks every other fault, and the quit
        // test checks for leaks without X11.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        if (chdir("/") != 0) _exit(126);
        prepare();
    });
}

TEST(RealWindowInner, UnderXvfb) {
    if (!std::getenv("VELDRIM_REAL_WINDOW_INNER")) GTEST_SKIP() << "run by RealWindow on a private X server";
    const test_support::ScratchDir scratch("veldrim-shots");
    ASSERT_FALSE(scratch.path().empty());
    const std::string shotFile = (scratch / "shot.png").string();
    const std::string display = x_window::testDisplay();
    auto screenshot = [&] { return x_window::screenshot(display, shotFile); };
    auto xdo = [&](const std::string& script) { return x_window::xdo(display, script); };

    Child game;
    game.pid = startGame();
    ASSERT_GE(game.pid, 0);

    const std::string id = x_window::findWindow(display, "^VELDRIM$", 15);
    ASSERT_FALSE(id.empty()) << "no window titled VELDRIM";
    // Read again while waiting: the window is placed after it first appears.
    Window w;
    auto place = [&] { w.place(display, id); };
    place();
    ASSERT_EQ(w.width, 384);
    ASSERT_EQ(w.height, 640);

    // Universe 0's word, after the launch and its appear: the band around y = 140.
    std::shared_ptr<BitmapData> shot;
    ASSERT_TRUE(poll(15, [&] {
        place();
        return (shot = screenshot()) && dark(*shot, w, 0, 300, 384, 640) == 0 && dark(*shot, w, 0, 90, 384, 190) > 2000;
    })) << "universe 0 never showed";
    int left = 384, right = 0;
    for (int y = 90; y < 190; ++y)
        for (int x = 0; x < 384; ++x)
            if (dark(*shot, w, x, y, x + 1, y + 1)) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
    EXPECT_LT(dark(*shot, w, 364, 90, 384, 190), 10) << "the short title stops short of the right edge";

    // A picture that no longer changes and passes the check; null when none came in time.
    auto settled = [&](const std::function<bool(const BitmapData&)>& check) {
        return x_window::settled(display, shotFile, w, {.seconds = 10, .y0 = 0, .y1 = 640, .id = ""}, check);
    };

    // Press its centre and drag down past a zoom of 4: universe 1's title takes its place.
    const int cx = (left + right) / 2;
    ASSERT_EQ(xdo(w.at(cx, 140) + " sleep 0.3 mousedown 1 sleep 0.3" + w.at(cx, 200) + " sleep 0.2" + w.at(cx, 240) +
                  " sleep 0.3 mouseup 1"),
              0);
    const auto before = shot;
    auto rest = settled([&](const BitmapData& b) { return differing(*before, b, w, 90, 190) > 2000; });
    ASSERT_TRUE(rest) << "universe 1 never appeared";
    EXPECT_GT(dark(*rest, w, 0, 90, 384, 190), 2000);
    EXPECT_EQ(dark(*rest, w, 0, 300, 384, 640), 0);

    // A drag whose button is let go outside the window: the release still arrives, so the
    // zoom ends instead of following the pointer back in (which would open universe 2).
    // First a press and release in place, which leaves the title at exactly scale 1 (the
    // appear leaves it a little short), as the end of any zoom does.
    ASSERT_EQ(xdo(w.at(200, 140) + " sleep 0.3 mousedown 1 sleep 0.3 mouseup 1"), 0);
    rest = settled([](const BitmapData&) { return true; });
    ASSERT_TRUE(rest) << "universe 1 never settled";
    ASSERT_EQ(xdo(w.at(200, 140) + " sleep 0.3 mousedown 1 sleep 0.3" + w.at(200, 200) + " sleep 0.3" + w.at(600, 200) +
                  " sleep 0.3 mouseup 1 sleep 0.3" + w.at(50, 600)),
              0);
    int apart = -1;
    EXPECT_TRUE(settled([&](const BitmapData& b) { return (apart = differing(*rest, b, w, 0, 640)) < 30; }))
        << "universe 1 did not come back to rest: " << apart << " pixels differ";
    EXPECT_EQ(game.stop(), 0) << "a quit from the desktop ends the window's game with status 0";
}

TEST(RealWindow, TheShippedGameOpensUniverseOneUnderADrag) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick's import";
    const std::string log = x_window::runUnderXvfb("VELDRIM_REAL_WINDOW_INNER=1", "RealWindowInner.UnderXvfb");
    EXPECT_TRUE(x_window::innerPassed(log)) << log;
}

/// How many lines of the text match the pattern whole.
long linesMatching(const std::string& text, const std::string& pattern) {
    const std::regex line("(^|\n)" + pattern + "(?=\n|$)");
    return std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator());
}

/// Puts the game's standard error in `file` (the child's side of startGame).
void errorsTo(const fs::path& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    close(fd);
}

/// The shipped game on `display`, its standard error kept in a scratch file; `prepare`
/// runs in the child once both are set.
struct GameOn {
    test_support::ScratchDir scratch{"veldrim-display"};
    fs::path err = scratch / "stderr.txt";
    Child game;
    explicit GameOn(const std::string& display, const std::function<void()>& prepare = [] {}) {
        if (scratch.path().empty()) return;
        game.pid = startGame([&] {
            setenv("DISPLAY", display.c_str(), 1);
            errorsTo(err);
            prepare();
        });
    }
    std::string log() const { return slurp(err); }
};

/// The environment of a running process, a "NAME=value" a line.
std::string environmentOf(pid_t pid) {
    std::string env = slurp("/proc/" + std::to_string(pid) + "/environ");
    std::replace(env.begin(), env.end(), '\0', '\n');
    return env;
}

// The test program as sdl2-compat leaves it: the dummy drivers under both SDL's names. The
// game and a command on a private display get neither, only the sound driver the test means.
TEST(RealWindow, ProgramsStartedByTheTestsGetAUsersEnvironment) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick's import";
    const test_support::ScopedEnv ctest("SDL_VIDEODRIVER", "dummy"), video("SDL_VIDEO_DRIVER", "dummy"),
        audio("SDL_AUDIO_DRIVER", "dummy");
    const test_support::XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    GameOn run(server.display());
    ASSERT_GE(run.game.pid, 0);
    const fs::path exe = "/proc/" + std::to_string(run.game.pid) + "/exe";
    std::string env;
    ASSERT_TRUE(poll(20, [&] {
        std::error_code ec;
        return fs::read_symlink(exe, ec).filename() == "veldrim" && !(env = environmentOf(run.game.pid)).empty();
    })) << "the game never started";
    EXPECT_EQ(linesMatching(env, "SDL_(VIDEO|AUDIO)_?DRIVER=.*"), 1) << env;
    EXPECT_EQ(linesMatching(env, "SDL_AUDIODRIVER=dummy"), 1) << env;
    const std::string shell = x_window::underXvfb(24, "env");
    EXPECT_EQ(linesMatching(shell, "SDL_(VIDEO|AUDIO)_?DRIVER=.*"), 0) << shell;
    EXPECT_EQ(linesMatching(shell, "exit=0"), 1) << shell;
}

/// The line of a game that finds no display it can open, and why.
std::string noDisplayLine(const std::string& display, const std::string& cause) {
    return "Error: Cannot open the window: a display is needed \\(the display DISPLAY=" + display +
           " cannot be opened: " + cause + "; run it in a desktop session or under xvfb-run\\)";
}

/// The line of a game whose display is of depth 8.
std::string depth8Line(const std::string& display) {
    return "Error: Cannot open the window: the display " + display +
           " \\(depth 8\\) cannot show it \\([^\n]+\\); run it on a display of depth 16, 24 or 30";
}

// A display neither X11 nor SDL can draw into (Xvfb's depth 8 is PseudoColor): the start
// fails at once, with one line naming the display and its depth, and status 1, where the
// game would otherwise run in a black window. SDL's "Error" box then shows where the
// server has a core font for it, and the game ends once its OK is pressed; with only the
// server's built-in fonts SDL 2 shows none, and the game ends at once, where SDL 3 draws
// its box with fonts of its own.
TEST(RealWindow, TheShippedGameRefusesADisplayItCannotDrawInto) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and imagemagick's import";
    ASSERT_TRUE(fs::exists("/usr/share/fonts/X11/misc/fonts.dir")) << "needs package xfonts-base (scripts/deps.sh)";
    for (const bool fonts : {false, true}) {
        SCOPED_TRACE(fonts ? "misc fonts: a box" : "built-in fonts alone: a box with SDL 3 only");
        test_support::XServer server("1024x768x8", fonts ? test_support::XServer::kMiscFonts
                                                         : test_support::XServer::kBuiltInFonts);
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        GameOn run(server.display());
        ASSERT_GE(run.game.pid, 0);
        int status = 0;
        std::string box;
        ASSERT_TRUE(poll(60, [&] {
            return waitpid(run.game.pid, &status, WNOHANG) == run.game.pid ||
                   !(box = x_window::windowTitled(server.display(), "Error")).empty();
        })) << run.log();
        if (fonts) {
            ASSERT_FALSE(box.empty()) << "no box; the game ended with " << status << "\n" << run.log();
        }
        if (!box.empty()) {
            EXPECT_EQ(x_window::xdo(server.display(), "key --window " + box + " Return"), 0);
            status = run.game.ended(30);
            ASSERT_NE(status, -1) << "the game did not end after its box's OK\n" << run.log();
        } else {
            run.game.pid = -1;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << run.log();
        EXPECT_EQ(linesMatching(run.log(), depth8Line(server.display())), 1) << run.log();
    }
}

/// The pids of the running processes (zombies have no environment) whose environment
/// holds `entry`.
std::vector<pid_t> processesWith(const std::string& entry) {
    std::vector<pid_t> found;
    for (const auto& dir : fs::directory_iterator("/proc")) {
        const std::string name = dir.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream environ(slurp(dir.path() / "environ"));
        for (std::string e; std::getline(environ, e, '\0');)
            if (e == entry) {
                found.push_back(std::stoi(name));
                break;
            }
    }
    return found;
}

// While the error box of a failed start waits for its OK, a quit signal still ends the
// game, as at any other moment: with the start's status 1 and its line, and with the
// box's processes and window gone. A kill takes them along too.
TEST(RealWindow, ASignalEndsTheGameWhileItsErrorBoxWaits) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and imagemagick's import";
    test_support::XServer server("1024x768x8", test_support::XServer::kMiscFonts);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const int sig : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        // Every process of this run carries it, the box's among them.
        const std::string runId = std::to_string(getpid()) + "-" + std::to_string(sig);
        const std::string mark = "VELDRIM_TEST_RUN=" + runId;
        struct Sweep {
            const std::string& mark;
            ~Sweep() {
                for (const pid_t p : processesWith(mark)) kill(p, SIGKILL);
            }
        } sweep{mark};
        GameOn run(server.display(), [&] { setenv("VELDRIM_TEST_RUN", runId.c_str(), 1); });
        ASSERT_GE(run.game.pid, 0);
        std::string box;
        ASSERT_TRUE(poll(60, [&] { return !(box = x_window::windowTitled(server.display(), "Error")).empty(); }))
            << "no box\n" << run.log();
        ASSERT_EQ(kill(run.game.pid, sig), 0);
        const int status = run.game.ended(10);
        ASSERT_NE(status, -1) << "the game was still running 10 s after the signal\n" << run.log();
        if (sig == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << run.log();
            EXPECT_EQ(linesMatching(run.log(), depth8Line(server.display())), 1) << run.log();
        }
        std::vector<pid_t> left;
        EXPECT_TRUE(poll(10, [&] { return (left = processesWith(mark)).empty(); }))
            << left.size() << " of the game's processes left, the first " << left.front();
        EXPECT_TRUE(poll(10, [&] { return x_window::windowTitled(server.display(), "Error").empty(); }))
            << "the box's window is still there";
    }
}

/// Whether the running process ignores the signal (its SigIgn mask in /proc).
bool ignores(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1;
    return false;
}

/// The game on a display of its own, killed under it once the first frame is out and
/// `meanwhile` has returned (given the display): the game ends by itself within a
/// generous wait, with status 1 and its own line naming the display, where Xlib's default
/// would run the exit handlers into a wait on the dead connection that never ends.
void killTheDisplayUnderTheGame(const std::function<void(const std::string&, const fs::path&)>& meanwhile) {
    test_support::XServer server;
    const std::string display = server.display();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    GameOn run(display, [] { setenv("VANTREL_ANNOUNCE_FIRST_FRAME", "1", 1); });
    ASSERT_GE(run.game.pid, 0);
    ASSERT_TRUE(poll(60, [&] { return run.log().find("first frame presented\n") != std::string::npos; }))
        << run.log();
    // A write to the dead connection must fail with EPIPE and reach Xlib's I/O error
    // handler, not end the game by the signal before the handler writes the line.
    EXPECT_TRUE(ignores(run.game.pid, SIGPIPE)) << "the game does not ignore SIGPIPE";
    meanwhile(display, run.scratch.path());
    server.kill();
    const int status = run.game.ended(10);
    const std::string log = run.log();
    ASSERT_NE(status, -1) << "the game was still running 10 s after its display went away\n" << log;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << log;
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_EQ(linesMatching(log, "Lost the connection to the display " + display +
                                     " \\(its X server closed it or went away\\)"),
              1)
        << log;
    EXPECT_EQ(log.find("X connection to"), std::string::npos) << "Xlib's own handler ran\n" << log;
}

/// A shell running `script` in a process group of its own, ended with all it started.
struct Shell {
    pid_t pid = -1;
    explicit Shell(const std::string& script)
        : pid(test_support::startAsAUserWould({"/bin/sh", "-c", script}, [] { setpgid(0, 0); })) {}
    ~Shell() {
        if (pid <= 0) return;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// The display killed while the game plays its story untouched, at a few moments after
// its first frame: at once, then after another client's round trips to the server.
TEST(RealWindow, TheShippedGameEndsWithItsLineWhenItsDisplayIsKilledWhileIdle) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick's import";
    for (int trips : {0, 4, 12}) {
        SCOPED_TRACE("killed after " + std::to_string(trips) + " round trips past the first frame");
        killTheDisplayUnderTheGame([&](const std::string& display, const fs::path&) {
            const std::string search = x_window::on(display, "xdotool search --name '^VELDRIM$' >/dev/null 2>&1");
            for (int i = 0; i < trips; ++i) EXPECT_EQ(std::system(search.c_str()), 0);
        });
    }
}

// The display killed while another client resizes the window again and again: frames go
// through the scaled present and SDL's configure events are in flight.
TEST(RealWindow, TheShippedGameEndsWithItsLineWhenItsDisplayIsKilledWhileItsWindowIsResized) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick's import";
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::unique_ptr<Shell> storm;
        killTheDisplayUnderTheGame([&](const std::string& display, const fs::path& scratch) {
            // The mark appears once the window has been resized a few times.
            const fs::path going = scratch / "resizing";
            storm = std::make_unique<Shell>(
                "exec 2>/dev/null; export DISPLAY=" + display +
                "; id=$(xdotool search --name '^VELDRIM$' | head -n 1); n=0; "
                "while xdotool windowsize \"$id\" 300 500 && xdotool windowsize \"$id\" 384 640; do "
                "n=$((n + 1)); [ $n = 3 ] && : > '" + going.string() + "'; done");
            EXPECT_TRUE(poll(20, [&] { return fs::exists(going); })) << "the window was never resized";
        });
    }
}

// The game's standard error a pipe whose reader has left (a terminal's pager quit, a log
// collector gone), then its display killed: the line about the display meets the broken
// pipe, and the game still ends as it says, with status 1, not by SIGPIPE.
TEST(RealWindow, TheShippedGameEndsWithStatus1WhenItsDisplayIsKilledAfterItsErrorReaderLeft) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick's import";
    test_support::XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    Child game;
    game.pid = startGame([&] {
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("VANTREL_ANNOUNCE_FIRST_FRAME", "1", 1);
        if (dup2(errors[1], STDERR_FILENO) < 0) _exit(126);
    });
    close(errors[1]);
    ASSERT_GE(game.pid, 0);
    // Read until the first frame is out, then leave.
    std::string said;
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    const bool framed = poll(60, [&] {
        char buf[256];
        for (ssize_t n; (n = read(errors[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
        return said.find("first frame presented\n") != std::string::npos;
    });
    close(errors[0]);
    ASSERT_TRUE(framed) << said;
    server.kill();
    const int status = game.ended(10);
    ASSERT_NE(status, -1) << "the game was still running 10 s after its display went away";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// The display cannot be opened: the line says why, in the system's words, where SDL
// quietly falls back to drawing nowhere. With one descriptor free, the display itself
// answers; SDL's X11 driver needs two connections.
TEST(RealWindow, TheShippedGameSaysWhyItsDisplayCannotBeOpened) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick's import";
    test_support::XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    struct Row {
        const char* name;
        std::string display;
        rlim_t files;  // the descriptor limit, or 0 to leave it
        const char* cause;
    } rows[] = {
        {"one descriptor free", server.display(), 4, "Too many open files \\(SDL: [^)]+\\)"},
        // Far above the numbers servers take from 0 and xvfb-run from 99.
        {"no server at the display", ":59999", 0, "(Connection refused|No such file or directory) \\(SDL: [^)]+\\)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // UBSan checks a dynamic type by reading through a pipe of its own, and reports a
        // fault where it cannot make one: a sanitized game cannot run short of descriptors.
        if (r.files && memory_cap::kSanitized) continue;
        GameOn run(r.display, [&] {
            if (!r.files) return;
            // Standard input, output and error open, nothing else, then the limit.
            const int devnull = open("/dev/null", O_RDWR);
            if (devnull < 0 || dup2(devnull, STDIN_FILENO) < 0 || dup2(devnull, STDOUT_FILENO) < 0) _exit(126);
            close_range(3, ~0u, 0);
            const rlimit limit{r.files, r.files};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        });
        ASSERT_GE(run.game.pid, 0);
        int status = -1;
        ASSERT_TRUE(poll(60, [&] {
            if (waitpid(run.game.pid, &status, WNOHANG) == run.game.pid) return run.game.pid = -1, true;
            return run.log().find("Error: ") != std::string::npos;
        })) << "the game neither ended nor said why\n" << run.log();
        // SDL 2's box cannot open either; SDL 3's tries for ever with no descriptor to
        // spare. The game says why first, and a quit ends it while its box waits.
        if (run.game.pid > 0) {
            kill(run.game.pid, SIGTERM);
            status = run.game.ended(10);
        }
        const std::string log = run.log();
        ASSERT_NE(status, -1) << "the game did not end\n" << log;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << log;
        EXPECT_EQ(linesMatching(log, noDisplayLine(r.display, r.cause)), 1) << log;
    }
}

// A display that drops the game's first connection, as a server resetting between two
// clients does, is tried once more and opens; one that drops every connection ends the
// game with the system's reason and SDL's, where SDL alone would pass it over in silence.
TEST(RealWindow, TheShippedGameOpensADisplayThatRefusedItOnceAndSaysWhyWhenItKeepsRefusing) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick's import";
    test_support::XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const int refusals : {1, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(std::to_string(refusals) + " refused");
        test_support::RefusingDisplay display(server.display(), refusals);
        ASSERT_FALSE(display.display().empty());
        GameOn run(display.display(), [] { setenv("VANTREL_ANNOUNCE_FIRST_FRAME", "1", 1); });
        ASSERT_GE(run.game.pid, 0);
        if (refusals == 1) {
            // Until the first frame, or the line of a game that gave up.
            poll(60, [&] {
                const std::string log = run.log();
                return log.find("first frame presented\n") != std::string::npos || log.find("Error: ") != std::string::npos;
            });
            EXPECT_NE(run.log().find("first frame presented\n"), std::string::npos) << run.log();
            continue;
        }
        const int status = run.game.ended(60);
        const std::string log = run.log();
        ASSERT_NE(status, -1) << "the game did not end\n" << log;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << log;
        EXPECT_EQ(linesMatching(log, noDisplayLine(display.display(), "Connection reset by peer \\(SDL: [^)]+\\)")), 1)
            << log;
    }
}

}  // namespace
