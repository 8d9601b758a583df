// The walker: a game of its own on the engine. `walker --frames N` ends after N frames.
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "engine/debug/console.hpp"
#include "engine/engine.hpp"
#include "engine/sfx.hpp"
#include "engine/utils/input.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/audio/sound.hpp"
#include "platform/lib.hpp"
#include "platform/system.hpp"
#include "walk_scene.hpp"

namespace {

int frames = 0;

class Walker : public vantrel::Engine {
    VANTREL_OBJECT("Walker")
public:
    Walker() : Engine(320, 264) {}
    void init() override {
        vantrel::ZOD::set_scene(std::make_shared<WalkScene>(frames));
        vantrel::ZOD::get_console().enable();  // the debug console: ` pauses and shows it
    }
};

}  // namespace

VANTREL_DEFINE_CLASS(Walker, vantrel::Engine)

int main(int argc, char** argv) {
    // First: a signal in the very first milliseconds is a quit like any later one.
    platform::Lib::quitOnSignals();
    if (argc == 3 && std::string(argv[1]) == "--frames") frames = std::atoi(argv[2]);
    int status = 0;
    try {
        vantrel::ZOD::staticInit();
        vantrel::utils::Input::staticInit();
        platform::Lib::create([] { vantrel::Engine::create<Walker>(); }, 320, 264, 60.0, 0x202830, 0, "Walker");
    } catch (const std::exception& e) {
        platform::System::showMessageBox("Error", e.what());
        status = 1;
    }
    // The teardown, in order: the display list with the engine, then the window, the
    // sounds, the engine's registries and the asset caches.
    platform::Lib::shutdown();
    vantrel::Sfx::staticInit();
    platform::Sound::stopDecoding();
    vantrel::ZOD::staticInit();
    platform::Assets::reset();
    return status;
}
