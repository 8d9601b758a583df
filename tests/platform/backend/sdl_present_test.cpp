#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "platform/backend/sdl_backend.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/lib.hpp"
#include "support/scratch_dir.hpp"
#include "support/user_environment.hpp"
#include "support/x_window.hpp"

namespace {

using platform::BitmapData;

/// Every pixel its own mix of the three channels, so that a channel swapped, a row
/// shifted or a stride wrong shows; each channel takes all 256 values somewhere.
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

/// An X screen depth and the bits of red, green and blue its visual holds. `slack` is how
/// far, in steps of those bits, a channel may land from the frame's: at 5/6/5 one step,
/// as the colormap SDL gives its DirectColor window puts some reds and blues a step off.
struct Depth {
    int depth;
    std::array<int, 3> bits;
    int slack;
};
// 16 goes through SDL's window surface, 24 straight to X11 as it is, 30 packed into
// 10-bit channels.
constexpr Depth kDepths[] = {{16, {5, 6, 5}, 1}, {24, {8, 8, 8}, 0}, {30, {10, 10, 10}, 0}};

/// A channel's 8 bits as `bits` bits: narrower keeps the top ones, wider repeats them
/// (v << 2 | v >> 6 at 10), so that a read-back at 8 bits gives v again.
int widened(int v, int bits) { return bits <= 8 ? v >> (8 - bits) : (v << (bits - 8)) | (v >> (16 - bits)); }

/// The window read back at 16 bits a channel, finer than any depth here: the top bits of
/// each are what the server holds.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint16_t> rgb;
    int channel(int x, int y, int c) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]; }
};

/// Through imagemagick's import as a binary PPM (16-bit big-endian samples); empty when
/// it fails.
std::optional<Shot> windowShot(const std::string& id, const std::string& file) {
    const std::string command = "import -window " + id + " -depth 16 ppm:'" + file + "' 2>/dev/null";
    if (std::system(x_window::on(x_window::testDisplay(), command).c_str()) != 0) return {};
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Shot s;
    in >> magic >> s.width >> s.height >> maxval;
    in.get();  // the one whitespace before the samples
    if (!in || magic != "P6" || maxval != 65535 || s.width <= 0 || s.height <= 0) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(s.width) * s.height * 6);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return {};
    s.rgb.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < s.rgb.size(); ++i)
        s.rgb[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    return s;
}

/// Pixels of the shot that are not the expected colour at the depth's bits; all of them
/// when the sizes differ. `margin` leaves out the pixels that near the quarters' edges
/// (scaling may move them).
int mismatches(const std::optional<Shot>& shot, const Depth& d, int w, int h,
               const std::function<std::uint32_t(int, int)>& expected, int margin = 0) {
    if (!shot || shot->width != w || shot->height != h) return w * h;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (std::abs(x - w / 2) < margin || std::abs(y - h / 2) < margin) continue;
            const std::uint32_t want = expected(x, y);
            for (int c = 0; c < 3; ++c) {
                const int bits = d.bits[static_cast<std::size_t>(c)];
                const int got = shot->channel(x, y, c) >> (16 - bits);
                if (std::abs(got - widened(static_cast<int>(want >> (16 - 8 * c) & 0xFF), bits)) > d.slack) {
                    ++n;
                    break;
                }
            }
        }
    return n;
}

// Run by the next test on a private X server, at the depth VANTREL_X11_PRESENT names: a frame of
// the window's size shows pixel for pixel, a window of another size gets the frame
// scaled, and the frame may change as soon as it has been presented.
TEST(SdlPresentInner, FramesReachTheX11Window) {
    const char* depthName = std::getenv("VANTREL_X11_PRESENT");
    if (!depthName) GTEST_SKIP() << "run by SdlPresentX11.WindowShowsTheFramesPixelsAtEveryDepth";
    const Depth* depth = nullptr;
    for (const Depth& d : kDepths)
        if (d.depth == std::atoi(depthName)) depth = &d;
    ASSERT_TRUE(depth) << "no row for depth " << depthName;
    const Depth& d = *depth;
    test_support::ScratchDir scratch("sdl-present");
    ASSERT_FALSE(scratch.path().empty());
    const std::string file = (scratch / "window.ppm").string();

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
    const std::string id = x_window::findWindow(x_window::testDisplay(), "sdl-present-test", 10);
    ASSERT_FALSE(id.empty());
    std::optional<Shot> shot = windowShot(id, file);
    EXPECT_EQ(mismatches(shot, d, kW, kH, patternAt), 0);

    // A window of another size: the frame is scaled to it.
    window.resizeWindow(kW / 2, kH / 2);
    BitmapData quarters(kW, kH, false, 0xFF000000);
    paint(quarters, [](int x, int y) { return quarterAt(x, y, kW, kH); });
    window.present(quarters);
    const auto quarter = [](int x, int y) { return quarterAt(x, y, kW / 2, kH / 2); };
    EXPECT_TRUE(x_window::poll(10, [&] {
        shot = windowShot(id, file);
        return mismatches(shot, d, kW / 2, kH / 2, quarter, 2) == 0;
    })) << "a window of " << (shot ? shot->width : 0) << " x " << (shot ? shot->height : 0) << " shows "
        << mismatches(shot, d, kW / 2, kH / 2, quarter, 2) << " pixels wrong";

    // Back to the frame's size, and the frame painted over at once: the window keeps what
    // was presented.
    window.resizeWindow(kW, kH);
    window.present(frame);
    frame.fillRect(frame.rect(), 0xFF00FF00);
    EXPECT_TRUE(x_window::poll(10, [&] {
        shot = windowShot(id, file);
        return mismatches(shot, d, kW, kH, patternAt) == 0;
    })) << mismatches(shot, d, kW, kH, patternAt) << " pixels wrong";
}

TEST(SdlPresentX11, WindowShowsTheFramesPixelsAtEveryDepth) {
    if (!x_window::toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick";
    for (const Depth& d : kDepths) {
        SCOPED_TRACE("depth " + std::to_string(d.depth));
        // X11 brings in libdbus, whose process-wide state nothing here owns (see the game's
        // real-window test): leaks are not looked for there.
        const std::string log = x_window::runUnderXvfb("SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VANTREL_X11_PRESENT=" +
                                                           std::to_string(d.depth) +
                                                           " ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0",
                                                       "SdlPresentInner.FramesReachTheX11Window", d.depth);
        EXPECT_TRUE(x_window::innerPassed(log)) << log;
    }
}

// A window whose surface is lost after the start (here it grows past any surface SDL can
// make) ends the run with a failure naming the display, rather than drawing nothing.
TEST(SdlPresentInner, ALostWindowSurface) {
    if (!std::getenv("VANTREL_LOST_SURFACE_INNER")) GTEST_SKIP() << "run by SdlPresent.ALostWindowSurface…";
    test_support::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    platform::Lib::shutdown();  // no stage to hear of the resize
    platform::SdlBackend window;
    platform::WindowRequest request;
    request.width = 64;
    request.height = 32;
    request.title = "lost-surface";
    window.open(request);
    BitmapData frame(64, 32, false, 0xFF336699);
    window.present(frame);
    window.resizeWindow(1 << 30, 1 << 30);
    try {
        window.present(frame);
        ADD_FAILURE() << "the present went on without a surface";
    } catch (const vantrel::Failure& f) {
        EXPECT_THAT(f.what(), ::testing::ContainsRegex("^Cannot draw the window: the display of the dummy video driver "
                                                       "\\(depth [0-9]+\\) no longer gives it a surface \\(.+\\)$"));
    }
}

// In a child whose sanitizer lets an allocation too large return null, as the C library
// does, where it would end the run: SDL 3 asks for the surface's bytes without a limit.
TEST(SdlPresent, ALostWindowSurfaceFailsNamingTheDisplay) {
    const std::string log = x_window::output(test_support::asAUserRunsIt(
        "timeout -k 5 60 " +
        x_window::thisTest("VANTREL_LOST_SURFACE_INNER=1 SDL_VIDEODRIVER=dummy "
                           "ASAN_OPTIONS=$ASAN_OPTIONS:allocator_may_return_null=1",
                           "SdlPresentInner.ALostWindowSurface") +
        " 2>&1; echo \"exit=$?\""));
    EXPECT_TRUE(x_window::innerPassed(log)) << log;
}

}  // namespace
