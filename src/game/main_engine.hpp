#pragma once
#include <optional>

#include "engine/engine.hpp"

/// The game's engine: starts the main scene once the engine is on the stage.
class Main : public vantrel::Engine {
    VANTREL_OBJECT("Main")
public:
    explicit Main(int width = 0, int height = 0, double frameRate = 60, bool fixed = false,
                  std::optional<vantrel::RenderMode> renderMode = std::nullopt)
        : Engine(width, height, frameRate, fixed, renderMode) {}

    /// Constructs the game's engine with every argument absent.
    static void main();
    void init() override;
};
