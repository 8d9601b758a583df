#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/recording_audio_device.hpp"
#include "platform/backend/backend.hpp"
#include "platform/events/keyboard_event.hpp"
#include "platform/events/mouse_event.hpp"

namespace platform {

/// A window that exists only in memory: a virtual clock that moves when the test says,
/// frames rendered into a bitmap, the message boxes it was asked to show, and a
/// recording audio output (current while the backend exists).
class OffscreenBackend : public Backend {
public:
    OffscreenBackend();
    ~OffscreenBackend() override;
    OffscreenBackend(const OffscreenBackend&) = delete;
    OffscreenBackend& operator=(const OffscreenBackend&) = delete;
    void open(const WindowRequest& request) override;
    int getTimer() override { return _now; }
    double stamp() override { return _now / 1000.0; }
    void run(Runtime&) override {}
    void present(const BitmapData&) override { ++_presented; }
    void resizeWindow(int width, int height) override;
    void showMessageBox(const std::string& title, const std::string& text) override;

    /// Runs everything due over the next ms milliseconds, in time order.
    void advance(int ms);
    /// Moves the clock without running anything (a stall).
    void stall(int ms) { _now += ms; }
    /// Runs what is due now.
    void poll();

    // Scripted input, each event dispatched at once as the real window would.
    void keyDown(std::int32_t keyCode, std::int32_t charCode = 0, KeyModifiers mods = {});
    void keyUp(std::int32_t keyCode, std::int32_t charCode = 0, KeyModifiers mods = {});
    void mouseMove(double x, double y);
    /// At the current pointer position.
    void mouseDown(MouseButton button = MouseButton::LEFT);
    void mouseUp(MouseButton button = MouseButton::LEFT);
    void wheel(std::int32_t delta);
    /// Positions in stage pixels.
    void touchBegin(std::int32_t id, double x, double y);
    void touchMove(std::int32_t id, double x, double y);
    void touchEnd(std::int32_t id, double x, double y);
    void joyAxis(std::int32_t device, std::int32_t axis, std::vector<double> values);
    void joyBall(std::int32_t device, std::int32_t ball, double x, double y);
    void joyHat(std::int32_t device, std::int32_t hat, double x, double y);
    void joyButton(std::int32_t device, std::int32_t button, bool down);
    /// What Multitouch::supportsTouchEvents answers (false unless a test says otherwise).
    bool touchSupported() const override { return _touch; }
    void setTouchSupported(bool on) { _touch = on; }

    bool opened() const { return _opened; }
    const WindowRequest& request() const { return _request; }
    int presented() const { return _presented; }
    const std::vector<std::string>& messageBoxes() const { return _boxes; }
    audio::RecordingAudioDevice& audio() { return *_audio; }

private:
    int _now = 0;
    bool _opened = false;
    int _presented = 0;
    WindowRequest _request;
    std::vector<std::string> _boxes;
    bool _touch = false;
    std::shared_ptr<audio::RecordingAudioDevice> _audio;
};

}  // namespace platform
