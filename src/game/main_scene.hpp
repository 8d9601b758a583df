#pragma once
#include "engine/scene.hpp"

/// The game's one scene: the universes and the navigation between them.
class MainScene : public vantrel::Scene {
    VANTREL_OBJECT("MainScene")
public:
    MainScene();
    ~MainScene() override;
};
