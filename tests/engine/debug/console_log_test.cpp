// The console's output log, trace capture and read-outs.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/trace.hpp"
#include "engine/debug/console_kit.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/pixelmask.hpp"
#include "engine/zod.hpp"

namespace {

using namespace console_kit;
using vantrel::ZOD;
using vantrel::debug::Console;
using vantrel::debug::TraceCapture;

// The grid's message for a pixel-mask test; the trace tests expect it after a prefix that depends
// on whether the console is capturing traces.
const std::string kGridMessage =
    "Pixelmasks cannot be tested against grids on this platform: hit testing is not implemented.";

/// What a grid tested against a pixel mask writes to standard output.
std::string gridTraceOutput() {
    // Both shapes are local and the result of collidePixelmask is ignored: only the trace line it
    // writes matters, and the 4 × 4 bitmap just gives the mask something to wrap.
    vantrel::masks::Grid grid(20, 20, 10, 10);
    vantrel::masks::Pixelmask pixels(std::make_shared<platform::BitmapData>(4, 4));
    ::testing::internal::CaptureStdout();
    grid.collidePixelmask(pixels);
    // Standard output is captured around that one call, so the returned text is exactly what the
    // call printed, with whatever prefix the current trace handler adds.
    return ::testing::internal::GetCapturedStdout();
}

/// Lines of a text, each ended by "\n".
int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

/// True when the log panel draws the 12 × 12 scroll handle.
bool drawsHandle(const Console& k) {
    // Walks the log panel's recorded draw commands. Only a rounded rectangle exactly 12 wide and
    // 12 high counts, so the track and other shapes never match.
    for (const auto& c : k._logRead->graphics().commands())
        if (const auto* r = std::get_if<platform::Graphics::RoundRect>(&c); r && r->width == 12 && r->height == 12)
            return true;
    return false;
}

// Resets the trace handler before the offscreen teardown, so a handler installed by an enabled
// console does not carry into the next test.
struct ConsoleLog : ConsoleTest {
    void TearDown() override {
        vantrel::setTraceHandler({});
        ConsoleTest::TearDown();
    }
};

TEST_F(ConsoleLog, LogJoinsValuesWithBlanksAndSplitsLines) {
    start();
    // Nothing is kept: the console only comes into being with the console() call below, which is
    // why consoleEnabled still reads false here.
    ZOD::log("dropped before the console exists");
    EXPECT_FALSE(ZOD::consoleEnabled());
    Console& k = console();
    // Values are joined with single blanks and nullptr prints as "null". Each newline starts a new
    // entry, so "end\n" leaves "end" and then "".
    ZOD::log("t", 5, nullptr);
    ZOD::log("a\nb");
    ZOD::log("end\n");
    ZOD::log(2.5, true);
    EXPECT_EQ(k.LOG, (std::vector<std::string>{"t 5 null", "a", "b", "end", "", "2.5 true"}));
    // An empty value list still appends one entry, the empty string.
    k.log({});
    EXPECT_EQ(k.LOG.back(), "") << "no values: one empty line";
}

TEST_F(ConsoleLog, LinesLoggedBeforeEnableShowOnceEnabled) {
    start();
    Console& k = console();
    ZOD::log("early");
    k.enable();
    EXPECT_EQ(k.LOG.front(), "early");
    EXPECT_EQ(k.LOG.back(), "-- Vantrel v2.5.2 --");
    // Scroll 0 starts the page at the oldest entry. Toggling pauses into the debug view, and
    // set_debug(false) switches to the output page, where each entry ends with a newline.
    k._logScroll = 0;
    toggle();
    k.set_debug(false);
    EXPECT_EQ(k._logReadText1->get_text(), "early\n-- Vantrel v2.5.2 --\n");
}

TEST_F(ConsoleLog, TheRunningBarShowsTheNewestLineEvenWhenEmpty) {
    startEnabled();
    Console& k = console();
    ZOD::log("one");
    EXPECT_EQ(k._logReadText1->get_text(), "one");
    ZOD::log("");
    // The running bar shows only the newest entry, with no newline, so an empty entry clears it.
    EXPECT_EQ(k._logReadText1->get_text(), "");
    EXPECT_EQ(k._logReadText1->y, 21);
    // Not selectable while running; the paused read-outs at the end of the next test are.
    EXPECT_FALSE(k._logReadText1->selectable);
}

TEST_F(ConsoleLog, ThePageShowsLogLinesFromTheScrollPosition) {
    startEnabled();
    Console& k = console();
    k.LOG.clear();
    // 100 entries against a 68-line page on the 384 × 640 window leave 32 lines of scroll range.
    for (int i = 0; i < 100; ++i) k.LOG.push_back("line " + std::to_string(i));
    toggle();
    k.set_debug(false);
    ASSERT_EQ(k._logLines, 68);
    k._logScroll = 0.5;
    k.updateLog();
    const std::string& text = k._logReadText1->get_text();
    EXPECT_EQ(lineCount(text), 68);
    EXPECT_EQ(text.rfind("line 16\n", 0), 0u);
    EXPECT_NE(text.find("\nline 83\n"), std::string::npos);
    EXPECT_EQ(text.find("line 84"), std::string::npos);
    EXPECT_TRUE(drawsHandle(k));
    EXPECT_TRUE(k._fpsReadText->selectable) << "the read-outs can be marked while paused";
    // The scroll handle: pressing the track starts the gesture, the pointer sets the position.
    pressAt(16, k._logBarGlobal.y + 1);
    EXPECT_TRUE(k._scrolling);
    // A pointer at the window's bottom clamps the scroll to 1, so the last line, 99, comes into
    // view.
    moveTo(16, 639);
    EXPECT_EQ(k._logScroll, 1);
    EXPECT_NE(k._logReadText1->get_text().find("line 99\n"), std::string::npos);
    release();
    frame();
    EXPECT_FALSE(k._scrolling);
}

TEST_F(ConsoleLog, AShortLogShowsEverythingWithoutHandleAndTheTrackDoesNothing) {
    startEnabled();
    Console& k = console();
    ZOD::log("a\nb");
    toggle();
    k.set_debug(false);
    // With three entries the whole log fits, so even scroll 1 shows everything from the top. There
    // is no handle, and a press on the track starts no gesture.
    k._logScroll = 1;
    k.updateLog();
    EXPECT_EQ(k._logReadText1->get_text(), "-- Vantrel v2.5.2 --\na\nb\n");
    EXPECT_FALSE(drawsHandle(k));
    pressAt(16, k._logBarGlobal.y + 100);
    EXPECT_FALSE(k._scrolling);
    release();
}

TEST_F(ConsoleLog, AHugeLogCostsOnlyTheLinesShown) {
    startEnabled();
    Console& k = console();
    // 200000 entries: the page text still holds exactly _logLines lines at the bottom of the log.
    k.LOG.assign(200000, std::string(40, 'x'));
    toggle();
    k.set_debug(false);
    k._logScroll = 1;
    k.updateLog();
    EXPECT_EQ(lineCount(k._logReadText1->get_text()), k._logLines);
}

TEST_F(ConsoleLog, TraceLinesAreCapturedAsClassAndLineUnlessTurnedOff) {
    start();
    // Without a console, the grid prints its short "Grid:399:" form.
    EXPECT_EQ(gridTraceOutput(), "Grid:399: " + kGridMessage + "\n");

    Console& k = console();
    k.enable(TraceCapture::No);
    EXPECT_EQ(gridTraceOutput(), "Grid:399: " + kGridMessage + "\n");
    // With TraceCapture::No the plain form stays, and no fully qualified trace line reaches LOG.
    EXPECT_NE(k.LOG.back().rfind("com.vantrel", 0), 0u);
    // Each capture setting below needs a fresh engine and console, so the offscreen run is stopped
    // first.
    testing_support::stopOffscreen();

    // Both an unset option and Yes capture traces. The line gains the qualified class name with
    // the line number in parentheses, is still printed, is appended to LOG and is shown in the
    // running bar.
    for (std::optional<TraceCapture> capture : {std::optional<TraceCapture>(), std::optional(TraceCapture::Yes)}) {
        start();
        console().enable(capture);
        const std::string line = "com.vantrel.masks.Grid(399): " + kGridMessage;
        EXPECT_EQ(gridTraceOutput(), line + "\n") << "still written to standard output";
        EXPECT_EQ(console().LOG.back(), line);
        EXPECT_EQ(console()._logReadText1->get_text(), line);
        testing_support::stopOffscreen();
    }
}

TEST_F(ConsoleLog, ATraceWithoutLineNumberReadsNull) {
    start();
    Console& k = console();
    ::testing::internal::CaptureStdout();
    // A missing line number prints as "null". A multi-line trace message stays one LOG entry,
    // unlike log, which splits it.
    k.traceLog("42\nmore", "Main", std::nullopt);
    k.traceLog("42", "Main", 17);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Main(null): 42\nmore\nMain(17): 42\n");
    EXPECT_EQ(k.LOG, (std::vector<std::string>{"Main(null): 42\nmore", "Main(17): 42"}));
}

TEST_F(ConsoleLog, WatchAppendsNames) {
    start();
    Console& k = console();
    ZOD::watch("a", "b");
    ZOD::watch("c");
    k.watch({});
    // WATCH_LIST starts as "x", "y". Each name is appended in order, and an empty list appends one
    // empty name.
    EXPECT_EQ(k.WATCH_LIST, (std::vector<std::string>{"x", "y", "a", "b", "c", ""}));
}

TEST_F(ConsoleLog, MemoryIsRoundedHalfUpToTwoDecimals) {
    // Bytes are divided by 1048576 and rounded to two decimals with trailing zeros dropped:
    // 12950000 gives 12.35008, shown as "12.35", and 1048576 gives "1".
    EXPECT_EQ(Console::megabytes(12950000), "12.35");
    EXPECT_EQ(Console::megabytes(0), "0");
    EXPECT_EQ(Console::megabytes(1048576), "1");
    // 1053819 bytes is 1.0050001 MB, just past the half, so it shows "1.01".
    EXPECT_EQ(Console::megabytes(1048576 + 5243), "1.01") << "1.005 rounds up";
}

TEST_F(ConsoleLog, ReadOutsShowFrameRatePhaseTimesAndEntities) {
    startEnabled();
    Console& k = console();
    addProbe("a", 10, 10);
    addProbe("b", 40, 10);
    ZOD::frameRate = 59.9;
    ZOD::_updateTime = 1.5;
    ZOD::_renderTime = 2;
    ZOD::_gameTime = 3.25;
    ZOD::_systemTime = 4;
    k.updateFPSRead();
    k.updateEntityCount();
    // 59.9 is shown truncated to 59, not rounded.
    EXPECT_EQ(k._fpsReadText->get_text(), "FPS: 59");
    EXPECT_EQ(k._fpsInfoText0->get_text(), "Update: 1.5ms\nRender: 2ms");
    EXPECT_EQ(k._fpsInfoText1->get_text(), "Game: 3.25ms\nSystem: 4ms");
    EXPECT_EQ(k._entReadText->get_text(), "2 Entities");
    for (int i = 0; i < 10; ++i) addProbe("more", 10, 40);
    k.updateEntityCount();
    EXPECT_EQ(k._entReadText->get_text(), "12 Entities");
    // The entity tab is wide enough that the count plus 2 pixels never overflows it.
    EXPECT_LE(k._entReadText->get_textWidth() + 2, k._entReadText->get_width()) << "the count is never cut";
    EXPECT_GE(k._entReadText->get_width() - k._entReadText->get_textWidth() - 2, 20)
        << "the first character stays off the tab's rounded corner; text " << k._entReadText->get_textWidth();
    // The tab is pinned to the right edge of the 384-pixel window.
    EXPECT_EQ(k._entRead->x, 384 - k._entReadText->get_width());
    const std::string mem = k._memReadText->get_text();
    // On the narrow window the memory read-out ends in "MB" but has no "Mem" prefix; the wide
    // layout adds it.
    EXPECT_TRUE(mem.size() > 2 && mem.substr(mem.size() - 2) == "MB" && mem.rfind("Mem", 0) != 0) << mem;
}

}  // namespace
