#include "game/main_scene.hpp"

VANTREL_DEFINE_CLASS(MainScene, vantrel::Scene)

MainScene::MainScene() = default;

MainScene::~MainScene() = default;
