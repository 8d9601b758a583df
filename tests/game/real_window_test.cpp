// The shipped program in a real window on a virtual X display, driven by xdotool and seen
// through screenshots. The inner test runs inside xvfb-run; the outer one starts it there.
// This is the one place that waits on the real clock: every wait is a bounded poll.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/bitmap_data.hpp"

namespace {

namespace fs = std::filesystem;
using platform::BitmapData;

std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

/// Polls every 100 ms for at most `seconds`.
bool poll(double seconds, const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ready();
}

struct Window {
    int x = 0, y = 0, width = 0, height = 0;
};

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

/// Pixels of the rectangle that differ by more than 24 in a channel.
int differing(const BitmapData& a, const BitmapData& b, const Window& w, int y0, int y1) {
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

struct Child {
    pid_t pid = -1;
    ~Child() { stop(); }
    /// Asks the program to quit as the desktop would; its exit status, or -1 when it had
    /// to be killed.
    int stop() {
        if (pid <= 0) return -1;
        kill(pid, SIGTERM);
        int status = 0;
        const bool ended = poll(5, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(RealWindowInner, UnderXvfb) {
    if (!std::getenv("VELDRIM_REAL_WINDOW_INNER")) GTEST_SKIP() << "run by RealWindow under xvfb-run";
    const std::string shotFile = (fs::temp_directory_path() / ("veldrim-shot-" + std::to_string(getpid()) + ".png")).string();
    auto screenshot = [&]() -> std::shared_ptr<BitmapData> {
        if (std::system(("import -window root " + shotFile + " 2>/dev/null").c_str()) != 0) return nullptr;
        return BitmapData::fromFile(shotFile);
    };

    // The program, started from another folder, with no real sound output.
    Child game;
    game.pid = fork();
    ASSERT_GE(game.pid, 0);
    if (game.pid == 0) {
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Under X11, SDL opens libdbus, whose process-wide state only dbus_shutdown frees
        // and nothing here owns: a sanitized build checks every other fault, and the quit
        // test checks for leaks without X11.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        if (chdir("/") != 0) _exit(126);
        execl(VANTREL_BIN_DIR "/veldrim", "veldrim", static_cast<char*>(nullptr));
        _exit(127);
    }

    std::string id;
    ASSERT_TRUE(poll(15, [&] {
        std::istringstream(output("xdotool search --name '^VELDRIM$' 2>/dev/null")) >> id;
        return !id.empty();
    })) << "no window titled VELDRIM";
    // Read again while waiting: the window is placed after it first appears.
    Window w;
    auto place = [&] {
        std::istringstream geometry(output("xdotool getwindowgeometry --shell " + id));
        for (std::string line; std::getline(geometry, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") w.x = value;
            if (key == "Y") w.y = value;
            if (key == "WIDTH") w.width = value;
            if (key == "HEIGHT") w.height = value;
        }
    };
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

    auto xdo = [&](const std::string& script) { return std::system(("xdotool " + script).c_str()); };
    auto at = [&](int x, int y) { return " mousemove " + std::to_string(w.x + x) + " " + std::to_string(w.y + y); };
    // A picture that no longer changes and passes the check; null when none came in time.
    auto settled = [&](const std::function<bool(const BitmapData&)>& check) {
        std::shared_ptr<BitmapData> out;
        poll(10, [&] {
            auto a = screenshot();
            auto b = screenshot();
            if (!a || !b || differing(*a, *b, w, 0, 640) != 0 || !check(*b)) return false;
            out = b;
            return true;
        });
        return out;
    };

    // Press its centre and drag down past a zoom of 4: universe 1's title takes its place.
    const int cx = (left + right) / 2;
    ASSERT_EQ(xdo(at(cx, 140) + " sleep 0.3 mousedown 1 sleep 0.3" + at(cx, 200) + " sleep 0.2" + at(cx, 240) +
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
    ASSERT_EQ(xdo(at(200, 140) + " sleep 0.3 mousedown 1 sleep 0.3 mouseup 1"), 0);
    rest = settled([](const BitmapData&) { return true; });
    ASSERT_TRUE(rest) << "universe 1 never settled";
    ASSERT_EQ(xdo(at(200, 140) + " sleep 0.3 mousedown 1 sleep 0.3" + at(200, 200) + " sleep 0.3" + at(600, 200) +
                  " sleep 0.3 mouseup 1 sleep 0.3" + at(50, 600)),
              0);
    int apart = -1;
    EXPECT_TRUE(settled([&](const BitmapData& b) { return (apart = differing(*rest, b, w, 0, 640)) < 30; }))
        << "universe 1 did not come back to rest: " << apart << " pixels differ";
    EXPECT_EQ(game.stop(), 0) << "a quit from the desktop ends the window's game with status 0";
    std::remove(shotFile.c_str());
}

TEST(RealWindow, TheShippedGameOpensUniverseOneUnderADrag) {
    if (std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null") != 0)
        GTEST_SKIP() << "needs xvfb-run, xdotool and imagemagick's import";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string log = output("timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' env VELDRIM_REAL_WINDOW_INNER=1 '" +
                                   self + "' --gtest_filter=RealWindowInner.UnderXvfb 2>&1; echo \"exit=$?\"");
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
    EXPECT_NE(log.find("exit=0"), std::string::npos) << log;
    EXPECT_EQ(log.find("SKIPPED"), std::string::npos) << log;
}

}  // namespace
