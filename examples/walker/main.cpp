// The walker: a game of its own on the engine. `walker --frames N` ends after N frames.
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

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

/// The frames to run as the arguments give them: 0, no end, when there are none; nothing
/// unless they are `--frames N`, N a positive whole number that fits an int.
std::optional<int> framesAsked(int argc, char** argv) {
    if (argc == 1) return 0;
    if (argc != 3 || std::string_view(argv[1]) != "--frames") return std::nullopt;
    const std::string_view text = argv[2];
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n <= 0) return std::nullopt;
    return n;
}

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
    const std::optional<int> asked = framesAsked(argc, argv);
    if (!asked) {
        std::fputs("usage: walker [--frames N]  (ends after N frames, N a positive whole number)\n", stderr);
        return 2;
    }
    frames = *asked;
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
