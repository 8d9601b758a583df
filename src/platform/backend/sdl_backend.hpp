#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/backend.hpp"

namespace platform {

/// The real window: SDL for the window, events and clock; frames arrive already
/// composited and go to the window with one copy (straight to X11 when SDL runs on it,
/// else into SDL's window surface). With the environment
/// variable VANTREL_ANNOUNCE_FIRST_FRAME set, the first present writes "first frame
/// presented" to standard error (start-up measurements wait for it).
class SdlBackend : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;
    void open(const WindowRequest& request) override;
    int getTimer() override;
    double stamp() override;
    void run(Runtime& runtime) override;
    void present(const BitmapData& frame) override;
    void resizeWindow(int width, int height) override;
    void setFullscreen(bool on) override;
    void showMessageBox(const std::string& title, const std::string& text) override;
    /// True once SDL knows of a touch device.
    bool touchSupported() const override;

    /// Ends run() after the current iteration.
    void quit() { _quit = true; }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    bool _quit = false;
};

}  // namespace platform
