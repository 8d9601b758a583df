// The shipped program in a real window on a virtual X display, driven by xdotool and seen
// through screenshots. The inner test runs inside xvfb-run; the outer one starts it there.
// This is the one place that waits on the real clock: every wait is a bounded poll.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include "platform/display/bitmap_data.hpp"
#include "support/scratch_dir.hpp"
#include "support/x_window.hpp"

namespace {

namespace fs = std::filesystem;
using platform::BitmapData;
using x_window::Child;
using x_window::differing;
using x_window::output;
using x_window::poll;
using x_window::Window;
using x_window::xdo;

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

TEST(RealWindowInner, UnderXvfb) {
    if (!std::getenv("VELDRIM_REAL_WINDOW_INNER")) GTEST_SKIP() << "run by RealWindow under xvfb-run";
    const test_support::ScratchDir scratch("veldrim-shots");
    ASSERT_FALSE(scratch.path().empty());
    const std::string shotFile = (scratch / "shot.png").string();
    auto screenshot = [&] { return x_window::screenshot(shotFile); };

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

    const std::string id = x_window::findWindow("^VELDRIM$", 15);
    ASSERT_FALSE(id.empty()) << "no window titled VELDRIM";
    // Read again while waiting: the window is placed after it first appears.
    Window w;
    auto place = [&] { w.place(id); };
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
        return x_window::settled(shotFile, w, {.seconds = 10, .y0 = 0, .y1 = 640, .id = ""}, check);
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
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs xvfb-run, xdotool and imagemagick's import";
    const std::string log = x_window::runUnderXvfb("VELDRIM_REAL_WINDOW_INNER=1", "RealWindowInner.UnderXvfb");
    EXPECT_TRUE(x_window::innerPassed(log)) << log;
}

// A display neither X11 nor SDL can draw into (Xvfb's depth 8 is PseudoColor): the start
// fails at once, with one line naming the display and its depth, and status 1, where the
// game would otherwise run in a black window.
TEST(RealWindow, TheShippedGameRefusesADisplayItCannotDrawInto) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs xvfb-run, xdotool and imagemagick's import";
    const std::string log =
        x_window::underXvfb(8, "timeout 30 env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
                               "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 '" VANTREL_BIN_DIR "/veldrim'");
    const std::regex line("(^|\n)Error: Cannot open the window: the display :[0-9]+ \\(depth 8\\) cannot show "
                          "it \\([^\n]+\\); run it on a display of depth 16, 24 or 30\n");
    const auto lines = std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator());
    EXPECT_EQ(lines, 1) << log;
    EXPECT_NE(log.find("\nexit=1\n"), std::string::npos) << log;
}

}  // namespace
