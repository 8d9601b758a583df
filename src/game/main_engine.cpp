/*
 * Constructing Main starts the engine, and its init installs a fresh MainScene as the current
 * scene.
 */
#include "game/main_engine.hpp"

#include <memory>

#include "engine/zod.hpp"
#include "game/main_scene.hpp"

VANTREL_DEFINE_CLASS(Main, vantrel::Engine)

void Main::main() { vantrel::Engine::create<Main>(); }

void Main::init() { vantrel::ZOD::set_scene(std::make_shared<MainScene>()); }
