// What the console looks like: the rendered window, checked by probes and written to the
// build's shots folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "engine/debug/console_kit.hpp"
#include "engine/masks/circle.hpp"
#include "engine/screen.hpp"
#include "engine/zod.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/stage.hpp"

namespace {

using namespace console_kit;
using platform::BitmapData;
using vantrel::ZOD;

struct Rgb {
    int r, g, b;
};
Rgb rgb(std::uint32_t p) { return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)}; }

/// Pixels of the rectangle [x0, x1) × [y0, y1) that pass the test.
int countWhere(const BitmapData& b, int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(rgb(b.getPixel(x, y)));
    return n;
}

bool greenish(Rgb c) { return c.g - c.r > 60 && c.g - c.b > 60; }
bool reddish(Rgb c) { return c.r - c.g > 60 && c.r - c.b > 60; }
bool bluish(Rgb c) { return c.b - c.r > 60 && c.b - c.g > 60; }
bool light(Rgb c) { return c.r > 0x70 && c.g > 0x70 && c.b > 0x70; }

void save(const BitmapData& b, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(VANTREL_BIN_DIR).parent_path() / "shots";
    std::filesystem::create_directories(dir);
    b.savePng((dir / name).string());
}

struct ConsolePixels : ConsoleTest {
    /// A light screen with two entities, each with a circle mask, and the console enabled.
    void scene() {
        startEnabled();
        ZOD::stage->color = 0xD0D0D0;
        for (auto [x, y] : {std::pair{100, 200}, {250, 350}}) {
            auto e = addProbe("e", x, y, 40, 30);
            e->set_mask(std::make_shared<vantrel::masks::Circle>(10, 10, 5));
            e->setHitbox(40, 30, 0, 0);
        }
        for (int i = 0; i < 12; ++i) ZOD::log("line " + std::to_string(i) + " of the log");
        frames(2);
    }
};

TEST_F(ConsolePixels, PausedDebugViewAndOutputLog) {
    scene();
    const std::uint32_t runningBack = window().getPixel(200, 500);
    EXPECT_EQ(rgb(runningBack).g, 0xD0);
    save(window(), "console-offscreen-running.png");

    toggle();
    const BitmapData& paused = window();
    save(paused, "console-offscreen-debug.png");
    // The sheet halves the light screen toward black; the logo's ring is lighter.
    EXPECT_NEAR(rgb(paused.getPixel(50, 500)).g, 0x68, 4);
    EXPECT_NEAR(rgb(paused.getPixel(200, 500)).g, 0x58, 4) << "and the layer list darkens a little more";
    EXPECT_GT(rgb(paused.getPixel(192 + 43, 320)).g, 0xB0) << "logo ring";
    // Outlines where the entities are: hitbox green, origin red, mask blue.
    EXPECT_GT(countWhere(paused, 98, 198, 143, 233, greenish), 60);
    EXPECT_GT(countWhere(paused, 96, 196, 105, 205, reddish), 6);
    EXPECT_GT(countWhere(paused, 98, 193, 123, 218, bluish), 20);
    EXPECT_GT(countWhere(paused, 248, 348, 293, 383, greenish), 60);
    EXPECT_EQ(countWhere(paused, 150, 100, 240, 190, greenish), 0) << "nothing between them";
    // The button bar at x 180: light glyphs on the dark bar, nothing light beside them.
    EXPECT_GT(countWhere(paused, 200, 0, 220, 20, light), 20) << "play";
    EXPECT_GT(countWhere(paused, 220, 0, 240, 20, light), 20) << "step";
    EXPECT_EQ(countWhere(paused, 244, 2, 256, 18, light), 0);
    // The layer list at the right edge.
    EXPECT_GT(countWhere(paused, 114, 120, 364, 160, light), 30) << "rows";

    console().set_debug(false);
    frame();
    const BitmapData& log = window();
    save(log, "console-offscreen-output.png");
    EXPECT_LT(rgb(log.getPixel(300, 600)).g, 0x30) << "the page";
    EXPECT_NEAR(rgb(log.getPixel(16, 300)).g, 0x20, 6) << "the scroll track";
    EXPECT_GT(countWhere(log, 2, 42, 80, 60, light), 30) << "OUTPUT:";
    EXPECT_GT(countWhere(log, 32, 64, 200, 170, light), 100) << "the lines";
    EXPECT_EQ(countWhere(log, 98, 198, 143, 233, greenish), 0) << "no outlines on the log page";
}

}  // namespace
