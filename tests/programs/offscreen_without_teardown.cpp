// A program that runs on the offscreen backend, plays a sound and returns from main
// without Lib::shutdown(): whatever order the static destructors take, it ends with
// status 0 (a sanitized build says where it does not).
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/assets.hpp"
#include "platform/audio/sound.hpp"
#include "platform/backend/offscreen_backend.hpp"
#include "platform/lib.hpp"

int main() {
    platform::Assets::setRoot(VANTREL_BIN_DIR);
    auto backend = std::make_unique<platform::OffscreenBackend>();
    platform::OffscreenBackend& offscreen = *backend;
    platform::Lib::useBackend(std::move(backend));
    platform::Lib::create([] {}, 64, 64, 60, 0x333333, 0, "teardown");
    if (auto sound = platform::Assets::getSound("audio/back.wav")) sound->play();
    offscreen.advance(100);
    std::puts("returning without the teardown");
    return 0;
}
