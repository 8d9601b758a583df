#include "game/application_main.hpp"

#include <exception>

#include "core/failure.hpp"
#include "engine/sfx.hpp"
#include "engine/utils/input.hpp"
#include "engine/zod.hpp"
#include "game/g.hpp"
#include "game/main_engine.hpp"
#include "game/sound_manager.hpp"
#include "platform/assets.hpp"
#include "platform/audio/sound.hpp"
#include "platform/display/stage.hpp"
#include "platform/lib.hpp"
#include "platform/system.hpp"

using platform::Lib;

void ApplicationMain::staticInit() {
    vantrel::ZOD::staticInit();
    G::staticInit();
    SoundManager::staticInit();
    vantrel::utils::Input::staticInit();
}

void ApplicationMain::main() {
    // The music's long conversion waits for the first frame: its memory traffic would
    // slow the window's opening.
    platform::Sound::holdDecoding();
    Lib::setPackage("", "Main", "com.vantrel.veldrim", "1.0.0");
    Lib::create(&ApplicationMain::onWindowReady, 384, 640, 60.0, 0x333333,
                platform::WindowFlags::HARDWARE | platform::WindowFlags::ALLOW_SHADERS, "VELDRIM");
}

void ApplicationMain::onWindowReady() {
    if (auto* stage = Lib::current()->stage()) {
        stage->align = platform::StageAlign::TOP_LEFT;
        stage->scaleMode = platform::StageScaleMode::NO_SCALE;
    }
    Lib::currentLoaderInfo = platform::LoaderInfo::create();
    try {
        platform::System::setCurrentDirectory(platform::System::programDirectory());
    } catch (const std::exception&) {
        // Start-up goes on in the current directory; assets are found through the manifest.
    }
    Main::main();
}

int ApplicationMain::run() {
    int status = 0;
    try {
        staticInit();
        main();
    } catch (const std::exception& e) {
        // The player sees why the game closed; the shell sees a failed run.
        platform::System::showMessageBox("Error", e.what());
        status = 1;
    }
    teardown();
    return status;
}

void ApplicationMain::teardown() {
    Lib::shutdown();
    SoundManager::staticInit();
    vantrel::Sfx::staticInit();
    platform::Sound::stopDecoding();
    vantrel::ZOD::staticInit();
    platform::Assets::reset();
}
