// The kit's reads of the engine's global state, kept here so the tests using the kit do
// not depend on that state's header.
#include "game_kit.hpp"

#include "engine/zod.hpp"

namespace game_kit {

MainScene& GameTest::scene() const { return dynamic_cast<MainScene&>(*vantrel::ZOD::get_scene()); }

bool GameTest::sceneStarted() const { return dynamic_cast<MainScene*>(vantrel::ZOD::get_scene().get()) != nullptr; }

std::uint32_t GameTest::bg(int x, int y) { return vantrel::ZOD::getBitmap("graphics/bg.png")->getPixel(x, y); }

}  // namespace game_kit
