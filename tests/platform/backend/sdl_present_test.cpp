#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/sdl_backend.hpp"
#include "platform/display/bitmap_data.hpp"
#include "support/x_window.hpp"

namespace {

using platform::BitmapData;

/// Every pixel its own mix of the three channels, so that a channel swapped, a row
/// shifted or a stride wrong shows.
std::uint32_t patternAt(int x, int y) {
    return static_cast<std::uint32_t>((x * 5 & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) * 3 & 0xFF));
}

/// Four quarters of distinct colours: what a scaled picture still shows.
std::uint32_t quarterAt(int x, int y, int w, int h) {
    static constexpr std::uint32_t kQuarters[] = {0xC03010, 0x10C030, 0x3010C0, 0xE0E0E0};
    return kQuarters[(x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0)];
}

void paint(BitmapData& frame, const std::function<std::uint32_t(int, int)>& colour) {
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) frame.setPixel(x, y, colour(x, y));
}

/// The window as the server holds it, through imagemagick's import; null when it fails.
std::shared_ptr<BitmapData> windowShot(const std::string& id) {
    const std::string file = ::testing::TempDir() + "sdl_present_window.png";
    if (std::system(("import -window " + id + " " + file + " 2>/dev/null").c_str()) != 0) return nullptr;
    return BitmapData::fromFile(file);
}

/// Pixels of the shot that are not the expected colour; all of them when the sizes differ.
/// `margin` leaves out the pixels that near the quarters' edges (scaling may move them).
int mismatches(const BitmapData* shot, int w, int h, const std::function<std::uint32_t(int, int)>& expected,
               int margin = 0) {
    if (!shot || shot->width() != w || shot->height() != h) return w * h;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool nearEdge = std::abs(x - w / 2) < margin || std::abs(y - h / 2) < margin;
            if (!nearEdge && shot->getPixel(x, y) != expected(x, y)) ++n;
        }
    return n;
}

// Run by the next test inside xvfb-run: a frame of the window's size goes to X11 as it is,
// a window of another size gets the frame scaled, and the frame may change as soon as it
// has been presented.
TEST(SdlPresentInner, FramesReachTheX11Window) {
    if (!std::getenv("VANTREL_X11_PRESENT")) GTEST_SKIP() << "run by SdlPresentX11.WindowShowsTheFramesPixels";
    constexpr int kW = 384, kH = 640;
    platform::SdlBackend window;
    platform::WindowRequest request;
    request.width = kW;
    request.height = kH;
    request.title = "sdl-present-test";
    window.open(request);
    BitmapData frame(kW, kH, false, 0xFF000000);
    paint(frame, patternAt);
    window.present(frame);  // the first present returns once the server has the frame
    const std::string id = x_window::findWindow("sdl-present-test", 10);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(mismatches(windowShot(id).get(), kW, kH, patternAt), 0);

    // A window of another size: the frame is scaled to it.
    window.resizeWindow(kW / 2, kH / 2);
    BitmapData quarters(kW, kH, false, 0xFF000000);
    paint(quarters, [](int x, int y) { return quarterAt(x, y, kW, kH); });
    window.present(quarters);
    const auto quarter = [](int x, int y) { return quarterAt(x, y, kW / 2, kH / 2); };
    std::shared_ptr<BitmapData> shot;
    EXPECT_TRUE(x_window::poll(10, [&] {
        shot = windowShot(id);
        return mismatches(shot.get(), kW / 2, kH / 2, quarter, 2) == 0;
    })) << "a window of " << (shot ? shot->width() : 0) << " x " << (shot ? shot->height() : 0) << " shows "
        << mismatches(shot.get(), kW / 2, kH / 2, quarter, 2) << " pixels wrong";

    // Back to the frame's size, and the frame painted over at once: the window keeps what
    // was presented.
    window.resizeWindow(kW, kH);
    window.present(frame);
    frame.fillRect(frame.rect(), 0xFF00FF00);
    EXPECT_TRUE(x_window::poll(10, [&] {
        shot = windowShot(id);
        return mismatches(shot.get(), kW, kH, patternAt) == 0;
    })) << mismatches(shot.get(), kW, kH, patternAt) << " pixels wrong";
}

TEST(SdlPresentX11, WindowShowsTheFramesPixels) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs xvfb-run, xdotool and imagemagick";
    // X11 brings in libdbus, whose process-wide state nothing here owns (see the game's
    // real-window test): leaks are not looked for there.
    const std::string log = x_window::runUnderXvfb(
        "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VANTREL_X11_PRESENT=1 ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0",
        "SdlPresentInner.FramesReachTheX11Window");
    EXPECT_TRUE(x_window::innerPassed(log)) << log;
}

}  // namespace
