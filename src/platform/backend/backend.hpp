#pragma once
#include <cstdint>
#include <string>

namespace platform {

class BitmapData;
class Runtime;

struct WindowRequest {
    int width = 0, height = 0;
    double frameRate = 60;
    std::uint32_t color = 0;
    int flags = 0;
    std::string title;
};

/// What differs between the real window and the offscreen stand-in used by tests: the
/// clock, the loop that waits for events, and where a rendered frame goes.
class Backend {
public:
    virtual ~Backend() = default;
    /// Opens the window; throws a Failure when it cannot.
    virtual void open(const WindowRequest& request) = 0;
    /// Whole milliseconds since the backend started.
    virtual int getTimer() = 0;
    /// High-resolution seconds.
    virtual double stamp() = 0;
    /// Runs the loop until the application ends (the offscreen backend returns at once:
    /// tests step it).
    virtual void run(Runtime& runtime) = 0;
    virtual void present(const BitmapData& frame) = 0;
    virtual void resizeWindow(int, int) {}
    virtual void setFullscreen(bool) {}
    /// Shows a modal box where one can be shown (its text is on standard error already).
    virtual void showMessageBox(const std::string&, const std::string&) {}
    /// Whether a touch screen is there to send touch events.
    virtual bool touchSupported() const { return false; }
};

}  // namespace platform
