#pragma once
#include <cstdint>

#include "engine/scene.hpp"

/// One room: walls from a Grid read from a text asset, a hero from a sprite sheet that
/// fades in (a tween) and is walked by the arrow keys, a blip on the space bar, a line of
/// Text. Given a frame count, it ends the program after that many frames (a headless run).
class WalkScene : public vantrel::Scene {
    VANTREL_OBJECT("WalkScene")
public:
    explicit WalkScene(std::int32_t frames = 0) : _framesLeft(frames) {}
    void begin() override;
    void update() override;

private:
    std::int32_t _framesLeft;
};
