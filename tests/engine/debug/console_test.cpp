// The console object: enabling, the two layouts, the background, pause and resume, the
// button bar, show and hide.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/reflect.hpp"
#include "engine/debug/console_kit.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/display/stage.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace console_kit;
using vantrel::ZOD;
using vantrel::debug::Console;
using vantrel::debug::TraceCapture;

// One window size with the layout values startEnabled must produce; each field is compared with
// the console member of the same name.
struct LayoutCase {
    int width, height;
    double entReadX;
    int logHeight;
    platform::Rectangle logBar;
    double logBarGlobalY;
    int logLines;
    double debText1Height, debReadY, barX, memX;
    bool fpsInfoShown;
};

TEST_F(ConsoleTest, EnableLaysOutTheNarrowAndTheWideWindow) {
    // Both cases are 640 high. The narrow window puts the entity tab at width − 100 = 284, the bar
    // at 180 and the memory text at 84. It has a 68-line page and no frame-time panel, with a
    // 180-wide frame-rate tab. The wide window gives 540, 337, 200, 35 lines, and a 340-wide tab
    // with the panel.
    const LayoutCase cases[] = {
        {384, 640, 284, 580, {8, 24, 16, 572}, 64, 68, 160, 456, 180, 84, false},
        {640, 640, 540, 580, {8, 24, 16, 572}, 64, 35, 160, 456, 337, 200, true},
    };
    for (const LayoutCase& c : cases) {
        // Labels each failure with the window size, since both cases share the assertions.
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        startEnabled(c.width, c.height);
        Console& k = console();
        ASSERT_TRUE(k._enabled);
        EXPECT_EQ(k._entRead->x, c.entReadX);
        // The page height is the window height less 60, 580 here; the resize test sees 440 at
        // height 500.
        EXPECT_EQ(k._logHeight, c.logHeight);
        EXPECT_EQ(k._logBar, c.logBar);
        EXPECT_EQ(k._logBarGlobal.y, c.logBarGlobalY);
        EXPECT_EQ(k._logLines, c.logLines);
        EXPECT_EQ(k._debReadText1->get_height(), c.debText1Height);
        EXPECT_EQ(k._debRead->y, c.debReadY);
        EXPECT_EQ(k._butRead->x, c.barX);
        EXPECT_EQ(k._memReadText->x, c.memX);
        // The frame-time panel is attached only in the wide layout, at scale 1 either way.
        EXPECT_EQ(k._fpsInfo->parent() != nullptr, c.fpsInfoShown);
        EXPECT_EQ(k._fpsInfo->get_scaleX(), 1);
        EXPECT_EQ(k._fpsRead->graphics().bounds().width, (c.fpsInfoShown ? 340 : 180));
        EXPECT_EQ(k._sprite->parent(), ZOD::stage);
        // Running: the one-line log bar at the bottom with the banner line.
        EXPECT_EQ(k.LOG.back(), "-- Vantrel v2.5.2 --");
        EXPECT_EQ(k._logReadText1->get_text(), "-- Vantrel v2.5.2 --");
        // While running, the one-line log bar sits 40 pixels above the bottom edge.
        EXPECT_EQ(k._logRead->y, c.height - 40);
        EXPECT_EQ(k._fpsReadText->get_text().rfind("FPS: ", 0), 0u);
        EXPECT_EQ(k._entReadText->get_text(), "0 Entities");
        // The "Mem: " prefix appears only where the frame-time panel is shown.
        EXPECT_EQ(k._memReadText->get_text().rfind("Mem: ", 0) == 0, c.fpsInfoShown);
        // The paused page: its lines are closed up to the pitch its line count assumes.
        k.LOG.assign(200, "line");
        k.set_paused(true);
        k.set_debug(false);
        const double pitch = k._logReadText1->get_textHeight() / k._logReadText1->get_numLines();
        EXPECT_LE(pitch * k._logLines, c.logHeight) << "the page holds every line it counts";
        // Stops the engine so the next case starts from a new window and console.
        testing_support::stopOffscreen();
    }
}

TEST_F(ConsoleTest, CreatingShowsNothingAndModesRefuseBeforeEnable) {
    start();
    Console& k = console();
    // console() creates the console, so it now counts as enabled at ZOD level. Without enable it
    // stays off the stage with key 0. Both modes refuse and return false, and the usual toggle key
    // does nothing.
    EXPECT_TRUE(ZOD::consoleEnabled());
    EXPECT_EQ(k._sprite->parent(), nullptr);
    EXPECT_EQ(k.toggleKey, 0);
    EXPECT_FALSE(k.set_paused(true));
    EXPECT_FALSE(k.set_debug(true));
    EXPECT_FALSE(k._paused);
    EXPECT_FALSE(engine->paused);
    backend->keyDown(kToggle);
    frame();
    EXPECT_FALSE(engine->paused);
    EXPECT_EQ(std::string(k.className()), "com.vantrel.debug.Console");
    EXPECT_EQ(k.WATCH_LIST, (std::vector<std::string>{"x", "y"}));
}

TEST_F(ConsoleTest, ASecondEnableChangesOnlyTheKey) {
    startEnabled();
    Console& k = console();
    const auto lines = k.LOG.size();
    const int children = ZOD::stage->numChildren();
    const int spriteChildren = k._sprite->numChildren();
    // A second enable with key 65 changes only toggleKey: no second banner, and no new children on
    // the stage or the sprite. The old key then no longer pauses, and 'A' with its character does.
    k.enable(TraceCapture::No, 65);
    EXPECT_EQ(k.toggleKey, 65);
    EXPECT_EQ(k.LOG.size(), lines);
    EXPECT_EQ(ZOD::stage->numChildren(), children);
    EXPECT_EQ(k._sprite->numChildren(), spriteChildren);
    tap(kToggle);
    EXPECT_FALSE(k._paused);
    tap(kKeyA, 'a');
    EXPECT_TRUE(k._paused);
}

TEST_F(ConsoleTest, FormatHandsOutTheSharedFormatAndKeepsAnUnknownAlignment) {
    start();
    Console& k = console();
    // format hands back the one shared _format and overwrites its size and colour on every call.
    platform::TextFormat& f = k.format(12, 0x123456, "right");
    EXPECT_EQ(&f, &k._format);
    EXPECT_EQ(f.size, 12);
    EXPECT_EQ(f.color, 0x123456);
    EXPECT_EQ(f.align, "right");
    // An unknown alignment such as "middle" leaves the previous one, "right", in place; the plain
    // call resets to "left" at size 16.
    EXPECT_EQ(k.format(16, 0xFFFFFF, "middle").align, "right");
    EXPECT_EQ(k.format().align, "left");
    EXPECT_EQ(k.format().size, 16);
}

TEST_F(ConsoleTest, TheToggleKeyPausesIntoTheDebugViewAndResumesWithEmptyLists) {
    startEnabled();
    addProbe("a", 50, 100);
    Console& k = console();
    EXPECT_FALSE(k._back->visible);
    EXPECT_FALSE(k._butRead->visible);
    // Toggling pauses the engine into the debug view. The sheet, bar, entity screen, read-out and
    // layer list show and the log hides, and the lists are filled from the one probe.
    toggle();
    EXPECT_TRUE(k._paused);
    EXPECT_TRUE(k._debug);
    EXPECT_TRUE(engine->paused);
    EXPECT_TRUE(k._back->visible);
    EXPECT_TRUE(k._butRead->visible);
    EXPECT_TRUE(k._entScreen->visible);
    EXPECT_TRUE(k._debRead->visible);
    EXPECT_FALSE(k._logRead->visible);
    EXPECT_TRUE(k._layerList->visible);
    EXPECT_EQ(k.ENTITY_LIST.size(), 1u);
    EXPECT_EQ(k.SCREEN_LIST.size(), 1u);
    k.selectAll();
    EXPECT_EQ(k.SELECT_LIST.size(), 1u);
    // The layer list hugs the right edge, centred.
    EXPECT_EQ(k._layerList->x, 384 - 250 - 20);
    EXPECT_EQ(k._layerList->y, (640 - 400) / 2);
    // The buttons: output (the debug view is open), play (the engine is halted), step.
    EXPECT_FALSE(k._butDebug->visible);
    EXPECT_TRUE(k._butOutput->visible);
    EXPECT_TRUE(k._butPlay->visible);
    EXPECT_FALSE(k._butPause->visible);
    EXPECT_TRUE(k._butStep->visible);

    // Resuming hides the overlay and empties the entity, screen and selection lists. LAYER_LIST
    // still maps layer 0 to 1.
    toggle();
    EXPECT_FALSE(k._paused);
    EXPECT_FALSE(engine->paused);
    EXPECT_FALSE(k._back->visible);
    EXPECT_FALSE(k._butRead->visible);
    EXPECT_FALSE(k._debRead->visible);
    EXPECT_TRUE(k._logRead->visible);
    EXPECT_TRUE(k.ENTITY_LIST.empty());
    EXPECT_TRUE(k.SCREEN_LIST.empty());
    EXPECT_TRUE(k.SELECT_LIST.empty());
    EXPECT_EQ(k.LAYER_LIST.at(0), 1) << "layer keys stay";
}

TEST_F(ConsoleTest, APressInTheTopStripOrOverTheReadOutStartsNoGesture) {
    startEnabled();
    Console& k = console();
    toggle();
    const double readY = k._debRead->y;
    // x 300 is clear of the button bar (180 to 240).
    for (auto [x, y] : {std::pair{300.0, 20.0}, {300.0, 0.0}, {2.0, readY + 10}, {k._debReadText1->get_width(), 639.0}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        pressAt(x, y);
        release();
        EXPECT_FALSE(k._selecting);
        EXPECT_FALSE(k._panning);
        EXPECT_FALSE(k._dragging);
    }
    hold(kShift);
    // y 21 is the first row below the strip; with Shift held and nothing selected it pans, and a
    // plain press in open space selects.
    pressAt(300, 21);
    EXPECT_TRUE(k._panning) << "just below the strip: Shift with nothing selected pans";
    release();
    letGo(kShift);
    pressAt(200, 300);
    EXPECT_TRUE(k._selecting);
    release();
}

TEST_F(ConsoleTest, PlayRunsTheEngineUnderTheOverlayAndTheToggleThenResumes) {
    startEnabled();
    int updates = 0;
    auto e = addProbe("a", 50, 100);
    e->onUpdate = [&](scene_kit::Probe&) { ++updates; };
    Console& k = console();
    toggle();
    const int paused = updates;  // the toggle's own frame updated before the console paused
    frames(3);
    EXPECT_EQ(updates, paused);
    // The play button: its pair sits at x 20 of the bar.
    pressAt(k._butRead->x + 25, 5);
    release();
    EXPECT_FALSE(engine->paused);
    EXPECT_TRUE(k._paused);
    EXPECT_TRUE(k._butPause->visible);
    EXPECT_FALSE(k._layerList->visible);
    const int before = updates;
    frames(3);
    EXPECT_EQ(updates, before + 3);
    EXPECT_TRUE(k._back->visible);
    // The toggle key then resumes fully: console and engine unpaused and the sheet gone.
    toggle();
    EXPECT_FALSE(k._paused);
    EXPECT_FALSE(engine->paused);
    EXPECT_FALSE(k._back->visible);
}

TEST_F(ConsoleTest, TheDebugAndOutputButtonSwitchesThePausedPage) {
    startEnabled();
    Console& k = console();
    toggle();
    // The first button, 5 pixels into the bar, switches to the output page. The log is at y 40,
    // and the debug button appears at full alpha while hovered and 0.5 once the pointer leaves.
    pressAt(k._butRead->x + 5, 5);
    release();
    EXPECT_FALSE(k._debug);
    EXPECT_TRUE(k._logRead->visible);
    EXPECT_EQ(k._logRead->y, 40);
    EXPECT_TRUE(k._butDebug->visible);
    EXPECT_EQ(k._butDebug->alpha, 1) << "hovered";
    moveTo(5, 300);
    EXPECT_EQ(k._butDebug->alpha, 0.5);
    pressAt(k._butRead->x + 5, 5);
    release();
    EXPECT_TRUE(k._debug);
}

TEST_F(ConsoleTest, HideStopsTheToggleKeyUntilShow) {
    startEnabled();
    Console& k = console();
    // hide takes the sprite off the stage and the toggle key is ignored until show puts it back.
    k.hide();
    EXPECT_EQ(k._sprite->parent(), nullptr);
    toggle();
    EXPECT_FALSE(k._paused);
    k.show();
    EXPECT_EQ(k._sprite->parent(), ZOD::stage);
    toggle();
    EXPECT_TRUE(k._paused);
    // visible = false hides the sprite only; the console keeps working.
    k.set_visible(false);
    toggle();
    EXPECT_FALSE(k._paused);
    EXPECT_FALSE(k.get_visible());
}

// Resizing from 384 to 640 wide keeps the 68-line page and the detached frame-time panel built by
// enable. The "Mem: " prefix, the entity tab at 640 − 100, the bar at 337 and the 640 × 500 sheet
// follow the new size.
TEST_F(ConsoleTest, AResizeAcross420KeepsTheBuiltLayoutButMovesTheBarAndTheMemoryPrefix) {
    startEnabled(384, 640);
    Console& k = console();
    ZOD::stage->windowResized(640, 500);
    frame();
    EXPECT_EQ(k._logLines, 68) << "built once by enable";
    EXPECT_EQ(k._fpsInfo->parent(), nullptr);
    EXPECT_EQ(k._memReadText->get_text().rfind("Mem: ", 0), 0u);
    EXPECT_EQ(k._entRead->x, 540);
    toggle();
    EXPECT_EQ(k._butRead->x, 195 + 172 - 30);
    ASSERT_TRUE(k._back->bitmapData);
    EXPECT_EQ(k._back->bitmapData->width(), 640);
    EXPECT_EQ(k._back->bitmapData->height(), 500);
    EXPECT_EQ(k._logHeight, 440);
}

TEST_F(ConsoleTest, TheBackgroundIsAHalfClearBlackSheetWithTheLogoInvertedInItsCentre) {
    startEnabled();
    const platform::BitmapData& back = *console()._back->bitmapData;
    ASSERT_EQ(back.width(), 384);
    ASSERT_EQ(back.height(), 640);
    const platform::BitmapData& logo = *console()._bmpLogo->bitmapData;
    const int lx = (384 - logo.width()) / 2, ly = (640 - logo.height()) / 2;
    // Drawn into itself with INVERT from a snapshot: white became black everywhere, the
    // logo's dark strokes became light, and nothing was inverted twice.
    for (auto [x, y] : {std::pair{0, 0}, {383, 639}, {lx - 1, ly + logo.height() / 2}}) {
        // Away from the logo every pixel is black with alpha 0x7F.
        EXPECT_EQ(back.getPixel32(x, y), 0x7F000000u) << x << ", " << y;
    }
    int light = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) {
            const std::uint32_t l = logo.getPixel32(x, y), b = back.getPixel32(lx + x, ly + y);
            // Only fully opaque logo pixels are checked: each must appear with its RGB inverted
            // under the same 0x7F alpha.
            if (l >> 24 != 0xFF) continue;  // the logo's solid pixels
            EXPECT_EQ(b, 0x7F000000u | (0xFFFFFF - (l & 0xFFFFFF))) << x << ", " << y;
            ++light;
        }
    // More than 500 such pixels shows the logo really was drawn, not just skipped.
    EXPECT_GT(light, 500);
}

TEST_F(ConsoleTest, AZeroSizeWindowBuildsNoEmptyBackground) {
    startEnabled();
    Console& k = console();
    auto old = k._back->bitmapData;
    ASSERT_TRUE(old);
    // Minimised: the engine keeps the last size, so the background is rebuilt at it.
    ZOD::stage->windowResized(0, 0);
    EXPECT_TRUE(old->disposed()) << "the old background is disposed of first";
    ASSERT_TRUE(k._back->bitmapData);
    EXPECT_EQ(k._back->bitmapData->width(), 384);
    // With no size at all there is no background until there is one again.
    ZOD::windowWidth = 0;
    // With windowWidth 0, onResize leaves no bitmap at all until a later resize, here 300 × 200,
    // rebuilds it.
    k.onResize();
    EXPECT_EQ(k._back->bitmapData, nullptr);
    ZOD::stage->windowResized(300, 200);
    ASSERT_TRUE(k._back->bitmapData);
    EXPECT_EQ(k._back->bitmapData->width(), 300);
}

TEST_F(ConsoleTest, MissingBitmapsAreNamedOnceAndLeaveItDisabledWithTheKeyAndALaterEnableRetries) {
    start();
    const test_support::ScratchDir dir("console-no-bitmaps");
    // The asset root holds only a manifest with a comment, so the console logo cannot load.
    std::ofstream(dir / "manifest") << "# no console bitmaps\n";
    platform::Assets::setRoot(dir.path().string());
    Console& k = console();
    // The first missing bitmap is named once, however often the game asks.
    ::testing::internal::CaptureStderr();
    k.enable(std::nullopt, 69);
    k.enable(std::nullopt, 70);
    // Two failing calls print the missing-asset line once. The console stays off and off the stage
    // with LOG empty, but toggleKey takes the last key asked for, 70.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Console: cannot load \"gfx/debug/console_logo.png\" (an engine asset); the console stays off\n");
    EXPECT_FALSE(k._enabled);
    EXPECT_EQ(k.toggleKey, 70);
    EXPECT_EQ(k._sprite->parent(), nullptr);
    EXPECT_TRUE(k.LOG.empty());
    frame();  // the game keeps running
    platform::Assets::setRoot(VANTREL_BIN_DIR);
    // Back on the normal root, a later enable succeeds and adopts its own key.
    k.enable(std::nullopt, 71);
    EXPECT_TRUE(k._enabled);
    EXPECT_EQ(k.toggleKey, 71);
    EXPECT_EQ(k._sprite->parent(), ZOD::stage);
}

TEST_F(ConsoleTest, EnableBeforeTheStageExistsWaitsForALaterCall) {
    start();
    platform::Stage* stage = ZOD::stage;
    ZOD::stage = nullptr;  // as before the engine is on the stage
    Console& k = console();
    // With no stage, enable only records the key; a call after the stage exists completes the
    // setup.
    k.enable(std::nullopt, 80);
    EXPECT_FALSE(k._enabled);
    EXPECT_EQ(k.toggleKey, 80);
    ZOD::stage = stage;
    k.enable();
    EXPECT_TRUE(k._enabled);
    EXPECT_EQ(k._sprite->parent(), stage);
}

TEST_F(ConsoleTest, AMissingConsoleFontFallsBackToTheDefaultFont) {
    start();
    namespace fs = std::filesystem;
    const test_support::ScratchDir dir("console-no-font");
    fs::create_directories(dir / "font");
    fs::copy_file(fs::path(VANTREL_BIN_DIR) / "font/PetitaMedium.ttf", dir / "font/PetitaMedium.ttf",
                  fs::copy_options::overwrite_existing);
    // The scratch root's manifest lists only that one font, under the key "font".
    std::ofstream(dir / "manifest") << "font font/PetitaMedium.ttf font/PetitaMedium.ttf\n";
    platform::Assets::setRoot(dir.path().string());
    ZOD::defaultFont = "font/PetitaMedium.ttf";
    // Both the console's format and the layer list's report "DejaVu Sans" here.
    EXPECT_EQ(console()._format.font, "DejaVu Sans");
    EXPECT_EQ(console()._layerList->_textFormat.font, "DejaVu Sans");
    // The normal root is restored so later tests load the usual assets.
    platform::Assets::setRoot(VANTREL_BIN_DIR);
}

TEST_F(ConsoleTest, FieldsAndPropertiesAreReachableByName) {
    startEnabled();
    Console& k = console();
    using vantrel::reflect::get;
    using vantrel::reflect::set;
    // Fields, such as toggleKey and _logLines, and properties, such as width, are read by name.
    EXPECT_EQ(get(k, "toggleKey"), vantrel::Value(192));
    EXPECT_EQ(get(k, "_logLines"), vantrel::Value(68));
    EXPECT_EQ(get(k, "width"), vantrel::Value(384));
    // Setting "paused" by name goes through the property, so the engine pauses too; debugDraw is a
    // plain field set directly.
    EXPECT_TRUE(set(k, "paused", vantrel::Value(true)));
    EXPECT_TRUE(k._paused);
    EXPECT_TRUE(engine->paused);
    EXPECT_TRUE(set(k, "debugDraw", vantrel::Value(false)));
    EXPECT_FALSE(k.debugDraw);
}

}  // namespace
