#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/backend.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/sprite.hpp"

namespace platform {

/// Window flags of Lib::create (stored; rendering is always our software compositor).
struct WindowFlags {
    static constexpr int FULLSCREEN = 1, BORDERLESS = 2, RESIZABLE = 4, HARDWARE = 8, VSYNC = 16, HW_AA = 32,
                         HW_AA_HIRES = 64, ALLOW_SHADERS = 0x80, REQUIRE_SHADERS = 0x100, DEPTH_BUFFER = 0x200,
                         STENCIL_BUFFER = 0x400;
};

struct PackageInfo {
    std::string company, file, appId, version;
};

/// Stand-in for the loader information of the root object; it carries nothing.
class LoaderInfo {
public:
    static std::shared_ptr<LoaderInfo> create(std::optional<std::string> url = std::nullopt);
    std::optional<std::string> url;
};

/// The application: the window, the root display object and the clock.
///
/// A program that links the platform ignores SIGPIPE from its start, unless it handles
/// the signal itself: a display that goes away, or a standard error whose reader has left,
/// fails the write, and the process ends with its own line and status, not by the signal.
class Lib {
public:
    static void setPackage(const std::string& company, const std::string& file, const std::string& appId,
                           const std::string& version);
    static const PackageInfo& package();

    /// From now on SIGTERM and SIGINT end the application as closing its window does, also
    /// before the window exists (the program's first statement calls this).
    static void quitOnSignals();
    /// Opens the window, calls onReady once its stage exists, then runs the loop until the
    /// application ends. A window that cannot be opened is a Failure. A quit signal that
    /// came first ends it before the window opens.
    static void create(const std::function<void()>& onReady, int width, int height, double frameRate,
                       std::uint32_t color, int flags, const std::string& title, BitmapDataPtr icon = nullptr);
    /// The root display object (a sprite on the stage); null before create.
    static const SpritePtr& current();
    static std::shared_ptr<LoaderInfo> currentLoaderInfo;
    static int windowFlags();
    /// Whole milliseconds since the window was requested.
    static int getTimer();
    /// High-resolution seconds.
    static double stamp();

    /// True on the thread that runs the frame loop (the program's main thread).
    static bool isMainThread();
    /// Queues work from any thread (an audio callback, say); it runs on the main thread
    /// at the start of the next frame, before the enter-frame broadcast.
    static void runOnMainThread(std::function<void()> work);

    /// The backend the next create uses (default: the real window). Tests install the
    /// offscreen one.
    static void useBackend(std::unique_ptr<Backend> backend);
    static Backend* backend();
    /// Forgets the display list, the stage and then the backend with its window (the
    /// process's teardown; tests start again from a clean state with it).
    static void shutdown();
};

}  // namespace platform
