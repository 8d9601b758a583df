// The console in a real window on a virtual X display: a small scene of entities with
// masks, the real toggle key, a real drag selecting entities, the output page. The
// pictures go to the build's shots folder (console-*.png) for a person to look at.
// Three levels: the outer test starts a private X server, the inner one drives the window,
// and the demo (a child process of the inner one) is the program in the window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/debug/console.hpp"
#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/image.hpp"
#include "engine/masks/circle.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/scene.hpp"
#include "engine/utils/input.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/lib.hpp"
#include "support/scratch_dir.hpp"
#include "support/user_environment.hpp"
#include "support/x_window.hpp"

namespace {

namespace fs = std::filesystem;
using platform::BitmapData;
using x_window::Window;

constexpr const char* kTitle = "VANTREL-CONSOLE";

/// Pixels of a window rectangle [x0, x1) × [y0, y1) that pass the test.
template <class F>
int countWhere(const BitmapData& shot, const Window& w, int x0, int y0, int x1, int y1, F&& test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = shot.getPixel(w.x + x, w.y + y);
            n += test(static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF));
        }
    return n;
}
// Light and colourless: a selected outline (its 1-pixel line spreads over two pixels).
bool whiteish(int r, int g, int b) {
    return r > 130 && g > 130 && b > 130 && std::abs(r - g) < 24 && std::abs(g - b) < 24;
}
// The outlines' green, brighter than any square's.
bool greenish(int r, int g, int b) { return g > 150 && r < 120 && b < 120; }

// Six by six coloured squares on two layers, with circle and box masks; the console is
// turned on once the engine is on the stage, as a game does in its init.
class DemoEngine : public vantrel::Engine {
public:
    using Engine::Engine;
    void init() override;
};

void buildDemo() { vantrel::Engine::create<DemoEngine>(0, 0, 60, false); }

void DemoEngine::init() {
    auto scene = std::make_shared<vantrel::Scene>();
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col) {
            auto e = std::make_shared<vantrel::Entity>();
            const std::uint32_t colour = 0xFF000000u | ((40u * col) << 16) | (0x60u << 8) | (40u * row);
            e->set_graphic(std::make_shared<vantrel::graphics::Image>(vantrel::ZOD::createBitmap(24, 24, false, colour)));
            e->x = 40 + col * 50;
            e->y = 120 + row * 60;
            e->setHitbox(24, 24, 0, 0);
            if ((row + col) % 2) e->set_mask(std::make_shared<vantrel::masks::Circle>(9, 3, 3));
            else e->set_mask(std::make_shared<vantrel::masks::Hitbox>(16, 16, 4, 4));
            e->setHitbox(24, 24, 0, 0);
            e->set_layer(row < 3 ? 0 : 1);
            scene->add(e);
        }
    vantrel::ZOD::set_scene(scene);
    vantrel::ZOD::get_console().enable();
    vantrel::ZOD::log("the console demo is running");
}

TEST(ConsoleRealWindowDemo, Runs) {
    if (!std::getenv("VANTREL_CONSOLE_DEMO")) GTEST_SKIP() << "started by ConsoleRealWindowInner";
    vantrel::ZOD::staticInit();
    vantrel::utils::Input::staticInit();
    platform::Assets::setRoot(VANTREL_BIN_DIR);
    platform::Lib::create(&buildDemo, 384, 640, 60, 0xC8C8C8, 0, kTitle);
}

TEST(ConsoleRealWindowInner, UnderXvfb) {
    if (!std::getenv("VANTREL_CONSOLE_INNER")) GTEST_SKIP() << "run by ConsoleRealWindow on a private X server";
    const fs::path shots = fs::path(VANTREL_BIN_DIR).parent_path() / "shots";
    fs::create_directories(shots);
    fs::remove(shots / "console-failed.png");
    const test_support::ScratchDir scratch("console-shots");
    ASSERT_FALSE(scratch.path().empty());
    const std::string shotFile = (scratch / "shot.png").string();

    x_window::Child demo;
    demo.pid = test_support::startAsAUserWould({"/proc/self/exe", "--gtest_filter=ConsoleRealWindowDemo.Runs"}, [] {
        unsetenv("VANTREL_CONSOLE_INNER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTREL_CONSOLE_DEMO", "1", 1);
    });
    ASSERT_GE(demo.pid, 0);
    const std::string display = x_window::testDisplay();
    const std::string id = x_window::findWindow(display, std::string("^") + kTitle + "$", 15);
    ASSERT_FALSE(id.empty()) << "no window titled " << kTitle;
    Window w;
    auto xdo = [&](const std::string& script) { return x_window::xdo(display, script); };
    auto save = [&](const BitmapData& shot, const std::string& name) {
        x_window::crop(shot, w)->savePng((shots / name).string());
    };
    // A picture that no longer changes and passes the check; null when none came in time
    // (the last picture is then kept as console-failed.png). The running read-outs change
    // every frame: only the rows below them are compared.
    auto settled = [&](const std::function<bool(const BitmapData&)>& check, double seconds = 15) {
        std::shared_ptr<BitmapData> last;
        auto out = x_window::settled(display, shotFile, w, {.seconds = seconds, .y0 = 40, .y1 = 600, .id = id}, check, &last);
        if (!out && last) save(*last, "console-failed.png");
        return out;
    };

    // Running: the squares, the frame-rate tab top left and the log bar at the bottom.
    auto running = settled([&](const BitmapData& s) {
        return countWhere(s, w, 40, 120, 64, 144, [](int r, int g, int b) { return r < 40 && g > 80 && g < 120 && b < 40; }) > 400 &&
               countWhere(s, w, 0, 0, 60, 20, [](int r, int g, int b) { return r + g + b < 200; }) > 300;
    });
    ASSERT_TRUE(running) << "the demo never showed";
    ASSERT_EQ(w.width, 384);
    ASSERT_EQ(w.height, 640);
    save(*running, "console-running.png");
    EXPECT_EQ(countWhere(*running, w, 30, 110, 330, 460, greenish), 0) << "no outlines while running";

    // The real toggle key pauses into the debug view: the sheet darkens, outlines appear.
    // A key sent before the window has the focus is lost: then it is sent again.
    std::shared_ptr<BitmapData> paused;
    for (int attempt = 0; attempt < 3 && !paused; ++attempt) {
        ASSERT_EQ(xdo(w.at(370, 600) + " sleep 0.2 windowfocus --sync " + id + " sleep 0.2 key grave"), 0);
        paused = settled(
            [&](const BitmapData& s) {
                return countWhere(s, w, 30, 110, 330, 460, greenish) > 500 &&
                       countWhere(s, w, 0, 580, 20, 600, [](int r, int g, int b) { return r < 120 && g < 120 && b < 120; }) > 300;
            },
            6);
    }
    ASSERT_TRUE(paused) << "the toggle key did not pause into the debug view";
    const int whiteBefore = countWhere(*paused, w, 20, 160, 170, 280, whiteish);

    // A real drag over the six squares at x 40 to 140, y 180 and 240 selects them.
    ASSERT_EQ(xdo(w.at(20, 170) + " sleep 0.2 mousedown 1 sleep 0.2" + w.at(80, 220) + " sleep 0.2" + w.at(150, 262) +
                  " sleep 0.3 mouseup 1 sleep 0.2" + w.at(20, 520)),
              0);
    auto selected = settled([&](const BitmapData& s) { return countWhere(s, w, 20, 160, 170, 280, whiteish) > whiteBefore + 150; });
    ASSERT_TRUE(selected) << "the drag selected nothing";
    save(*selected, "console-debug.png");

    // The output button (the left one of the bar at x 180) opens the full log.
    ASSERT_EQ(xdo(w.at(190, 10) + " sleep 0.2 click 1 sleep 0.3" + w.at(20, 520)), 0);
    auto log = settled([&](const BitmapData& s) { return countWhere(s, w, 30, 110, 330, 460, greenish) == 0; });
    ASSERT_TRUE(log) << "the output page never opened";
    save(*log, "console-output.png");
    demo.stop();
    fs::remove(shots / "console-failed.png");
}

TEST(ConsoleRealWindow, ToggleDragAndOutputPageInARealWindow) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick's import";
    const std::string log = x_window::runUnderXvfb("VANTREL_CONSOLE_INNER=1", "ConsoleRealWindowInner.UnderXvfb");
    EXPECT_TRUE(x_window::innerPassed(log)) << log;
}

}  // namespace
