/*
 * Starts the game the way the program does and checks what comes out. The in-process tests share
 * one offscreen setup that `testing_support` provides, and read the engine's `ZOD` globals, the
 * window request the backend recorded, and the package data. One test launches the shipped binary
 * as a child process, once per environment row, and reads its exit status and its redirected
 * stderr. The failure tests need no window: one uses a backend whose `open` always fails. The last
 * test opens a real SDL window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "engine/zod.hpp"
#include "game/application_main.hpp"
#include "game/main_engine.hpp"
#include "game/main_scene.hpp"
#include "platform/backend/sdl_backend.hpp"
#include "platform/display/stage.hpp"
#include "platform/system.hpp"
#include "support/file_bytes.hpp"
#include "support/harness.hpp"
#include "support/scratch_dir.hpp"
#include "support/user_environment.hpp"
#include "support/x_window.hpp"

namespace {

using namespace vantrel;
using testing_support::OffscreenTest;

// Records the current directory when the fixture is built and restores it before the base
// teardown, because one test changes it and startup moves to the program folder; without this,
// later tests would run from elsewhere.
struct Startup : OffscreenTest {
    std::string cwd = platform::System::currentDirectory();
    void TearDown() override {
        platform::System::setCurrentDirectory(cwd);
        OffscreenTest::TearDown();
    }
};

TEST_F(Startup, WindowReadyStartsMainWhichQueuesTheMainScene) {
    // `onWindowReady` is handed to the offscreen start as the window-ready entry, and the returned
    // backend drives the frames below.
    auto& backend = testing_support::startOffscreen(&ApplicationMain::onWindowReady);
    ASSERT_NE(ZOD::engine, nullptr);
    EXPECT_EQ(ZOD::engine->className(), "Main");
    EXPECT_EQ(ZOD::width, 384);
    EXPECT_EQ(ZOD::height, 640);
    EXPECT_EQ(ZOD::assignedFrameRate, 60);
    EXPECT_FALSE(ZOD::fixed);
    EXPECT_EQ(ZOD::get_renderMode(), RenderMode::HARDWARE);
    EXPECT_NE(ZOD::get_scene()->className(), "MainScene");  // still the empty scene
    // Advancing the offscreen clock by 17 ms covers at least one frame at 60 fps, which is about
    // 16.7 ms each, and the queued scene is only switched in on a frame.
    backend.advance(17);
    EXPECT_EQ(ZOD::get_scene()->className(), "MainScene");
    EXPECT_EQ(platform::Lib::current()->stage()->get_frameRate(), 60);
    EXPECT_TRUE(platform::Lib::currentLoaderInfo);
}

TEST_F(Startup, FromAnotherDirectoryTheProgramFolderBecomesCurrentAndAssetsLoad) {
    // Starting from the temporary folder makes the directory check below meaningful, since startup
    // must move to the program folder.
    platform::System::setCurrentDirectory(std::filesystem::temp_directory_path().string());
    testing_support::startOffscreen(&ApplicationMain::onWindowReady);
    // Points asset lookup at the program folder so `graphics/bg.png` resolves there.
    platform::Assets::setRoot(platform::System::programDirectory());
    EXPECT_EQ(std::filesystem::path(platform::System::currentDirectory()),
              std::filesystem::path(platform::System::programDirectory()));
    EXPECT_TRUE(ZOD::getBitmap("graphics/bg.png"));
}

TEST_F(Startup, TheWindowRequest) {
    // Drops the backend left by the fixture's own setup, so this test can install one whose
    // request it can inspect.
    platform::Lib::shutdown();
    auto backend = std::make_unique<platform::OffscreenBackend>();
    // The raw pointer is kept because ownership of the backend moves into `Lib` on the next line.
    auto* raw = backend.get();
    platform::Lib::useBackend(std::move(backend));
    // Only `staticInit` and `main` run here, with no frames, so the request is what `main` asks
    // for before any window is ready.
    ApplicationMain::staticInit();
    ApplicationMain::main();
    EXPECT_EQ(raw->request().width, 384);
    EXPECT_EQ(raw->request().height, 640);
    EXPECT_EQ(raw->request().frameRate, 60);
    EXPECT_EQ(raw->request().color, 0x333333u);
    EXPECT_EQ(raw->request().flags, 0x88);
    EXPECT_EQ(raw->request().title, "VELDRIM");
    EXPECT_EQ(platform::Lib::package().file, "Main");
    EXPECT_EQ(platform::Lib::package().version, "1.0.0");
    EXPECT_EQ(platform::Lib::package().company, "");
}

// The shipped program, started as a user would: without a display the message names
// DISPLAY, which is what a user sets.
TEST(StartupFailure, AFailureAtTheEntryIsShownAndExitsWithStatusOne) {
    // `message` is a regular expression, which is why the parentheses are escaped.
    struct Row {
        const char* driver;   // SDL_VIDEODRIVER, or none
        const char* display;  // DISPLAY, or none
        const char* message;
    } rows[] = {
        {"no-such-driver", nullptr, "Error: Cannot open the window: a display is needed"},
        {nullptr, nullptr, "Error: Cannot open the window: a display is needed \\(DISPLAY is not set;"},
        {nullptr, ":97",
         "Error: Cannot open the window: a display is needed \\(the display DISPLAY=:97 cannot be opened"},
    };
    // All rows share one stderr file; each run reopens it with "w", so it holds only that run's
    // output.
    const test_support::ScratchDir scratch("veldrim-startup");
    ASSERT_FALSE(scratch.path().empty());
    const std::string err = (scratch / "stderr.txt").string();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        x_window::Child game;
        game.pid = test_support::startAsAUserWould({VANTREL_BIN_DIR "/veldrim"}, [&] {
            // `put` sets a variable, or removes it when the row gives nullptr.
            auto put = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
            put("SDL_VIDEODRIVER", r.driver);
            put("DISPLAY", r.display);
            // `WAYLAND_DISPLAY` is removed so only the row's driver and `DISPLAY` decide whether a
            // display is found; the dummy audio driver keeps sound setup independent of the
            // machine.
            unsetenv("WAYLAND_DISPLAY");
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // If stderr cannot be redirected, the child exits with 126, which fails the status
            // check instead of losing the message.
            if (!std::freopen(err.c_str(), "w", stderr)) _exit(126);
        });
        ASSERT_GE(game.pid, 0);
        // Waits up to 30 s; -1 means the program was still running and was killed.
        const int status = game.ended(30);
        ASSERT_NE(status, -1) << "veldrim was still running after 30 s, and was killed";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
        EXPECT_THAT(test_support::slurp(err), ::testing::ContainsRegex(r.message));
    }
}

/// A backend whose window cannot open, as on a machine without a display; what it was
/// asked to show outlives it (the run's teardown drops the backend).
class NoWindowBackend : public platform::OffscreenBackend {
public:
    explicit NoWindowBackend(std::vector<std::string>& shown) : _shown(shown) {}
    // Copies the shown messages into the caller's vector when `run`'s teardown destroys this
    // backend, since the test can no longer reach the backend afterwards.
    ~NoWindowBackend() override { _shown = messageBoxes(); }
    void open(const platform::WindowRequest&) override { vantrel::fail("Cannot open the window: test"); }

private:
    std::vector<std::string>& _shown;
};

TEST(StartupFailure, AFailedStartShowsAnErrorBoxAndReturnsStatusOne) {
    platform::Lib::shutdown();
    std::vector<std::string> shown;
    platform::Lib::useBackend(std::make_unique<NoWindowBackend>(shown));
    // `run` catches the failure, shows it with an `Error: ` prefix, drops the backend and returns
    // 1.
    EXPECT_EQ(ApplicationMain::run(), 1);
    EXPECT_EQ(platform::Lib::backend(), nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"Error: Cannot open the window: test"});
}

TEST(StartupWindow, TheRealWindowOpensAtItsSizeAndRunsFrames) {
    platform::Lib::shutdown();
    ZOD::staticInit();
    platform::Lib::useBackend(std::make_unique<platform::SdlBackend>());
    int frames = 0;
    platform::Lib::create(
        [&] {
            platform::Lib::current()->addEventListener(platform::Event::ENTER_FRAME, [&](platform::Event&) {
                // Quitting on the third frame makes `create` return with exactly three frames run.
                if (++frames == 3) static_cast<platform::SdlBackend*>(platform::Lib::backend())->quit();
            });
        },
        384, 640, 60, 0x333333, 0x88, "VELDRIM");
    EXPECT_EQ(frames, 3);
    const auto* frame = platform::Runtime::instance().lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 384);
    EXPECT_EQ(frame->height(), 640);
    // The background colour passed to `create`, read back with full alpha.
    EXPECT_EQ(frame->getPixel32(10, 10), 0xFF333333u);
    platform::Lib::shutdown();
}

}  // namespace
