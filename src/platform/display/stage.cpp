/*
 * Keeps the root's size, frame rate and display state, passing window requests to the runtime's
 * backend when one exists and dispatching "resize" once the backend reports a changed size.
 */
#include "platform/display/stage.hpp"

#include <algorithm>

#include "platform/backend/backend.hpp"
#include "platform/internal/runtime.hpp"

namespace platform {

VANTREL_DEFINE_CLASS(Stage, DisplayObjectContainer)

std::function<bool(int)> Stage::shouldRotateInterface;

Stage::Stage(int width, int height, std::uint32_t color_, double frameRate)
    : color(color_), _width(std::max(0, width)), _height(std::max(0, height)), _frameRate(60) {
    set_frameRate(frameRate);
    _stage = this;
}

Stage::~Stage() { _stage = nullptr; }

double Stage::set_frameRate(double fps) {
    // For example, 5000 becomes 1000.
    if (!(fps >= 0.01)) fps = 0.01;  // NaN too
    _frameRate = std::min(fps, 1000.0);
    return _frameRate;
}

StageDisplayState Stage::set_displayState(StageDisplayState s) {
    if (s != _displayState) {
        _displayState = s;
        // The backend is told only on a change; both full-screen states ask for fullscreen.
        if (auto* b = Runtime::instance().backend()) b->setFullscreen(s != StageDisplayState::NORMAL);
    }
    return s;
}

void Stage::resize(int width, int height) {
    // Only a request: the stage's size changes when windowResized is called.
    if (auto* b = Runtime::instance().backend()) b->resizeWindow(width, height);
}

void Stage::windowResized(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    // Sizes are clamped first, so -5 and 0 count as equal and dispatch nothing.
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
    Event e(Event::RESIZE);
    dispatchEvent(e);
}

Rectangle Stage::localBounds() const { return Rectangle(0, 0, _width, _height); }

}  // namespace platform
