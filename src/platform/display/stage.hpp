#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/display/display_object_container.hpp"

namespace platform {

enum class StageAlign { TOP_LEFT, TOP, TOP_RIGHT, LEFT, RIGHT, BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT, CENTER };
enum class StageQuality { LOW, MEDIUM, HIGH, BEST };
enum class StageScaleMode { NO_SCALE, SHOW_ALL, EXACT_FIT, NO_BORDER };
enum class StageDisplayState { NORMAL, FULL_SCREEN, FULL_SCREEN_INTERACTIVE };

/// The root of the display list: the window's drawing area. With NO_SCALE the stage
/// size is the window size.
class Stage : public DisplayObjectContainer {
    VANTREL_OBJECT("platform.display.Stage")
public:
    Stage(int width, int height, std::uint32_t color, double frameRate);
    ~Stage() override;

    int stageWidth() const { return _width; }
    int stageHeight() const { return _height; }
    std::uint32_t color = 0;
    StageAlign align = StageAlign::TOP_LEFT;
    StageQuality quality = StageQuality::HIGH;
    StageScaleMode scaleMode = StageScaleMode::NO_SCALE;

    double get_frameRate() const { return _frameRate; }
    /// Clamped to 0.01..1000 frames per second.
    double set_frameRate(double fps);
    StageDisplayState get_displayState() const { return _displayState; }
    StageDisplayState set_displayState(StageDisplayState s);

    /// The pointer in stage coordinates.
    double pointerX() const { return _pointerX; }
    double pointerY() const { return _pointerY; }
    void setPointer(double x_, double y_) { _pointerX = x_; _pointerY = y_; }

    /// Asks the window to take this size.
    void resize(int width, int height);
    /// The window reports its new size: updates the stage and dispatches "resize".
    void windowResized(int width, int height);

    /// The orientation hook: never fired on the desktop; tests may call it.
    static std::function<bool(int)> shouldRotateInterface;

    Rectangle localBounds() const override;

private:
    int _width, _height;
    double _frameRate;
    StageDisplayState _displayState = StageDisplayState::NORMAL;
    double _pointerX = 0, _pointerY = 0;
};

using StagePtr = std::shared_ptr<Stage>;

}  // namespace platform
