// The game started in unusual conditions: another working directory, files missing, no
// sound output, and long play.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "game/node_table.hpp"
#include "game_kit.hpp"
#include "platform/internal/image_header_fixtures.hpp"
#include "support/memory_cap.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using game_kit::GameTest;
using memory_cap::heapInUse;
using vantrel::graphics::atlas::AtlasData;

/// A copy of the installed assets in a temporary folder, minus the named files.
struct AssetCopy {
    test_support::ScratchDir scratch{"veldrim-assets"};
    const fs::path dir = scratch.path();
    explicit AssetCopy(std::initializer_list<const char*> without) {
        fs::copy(VANTREL_BIN_DIR, dir, fs::copy_options::recursive);
        fs::remove(dir / "vantrel_tests");
        for (const char* file : without) fs::remove(dir / file);
    }
};

struct GameRobustness : GameTest {
    /// Starts the game on another asset folder.
    void startOn(const fs::path& root) {
        game_kit::freshStatics();
        backend = &testing_support::startOffscreen([root] {
            platform::Assets::setRoot(root.string());
            ApplicationMain::onWindowReady();
        });
    }
    /// Opens the link of the word at index on the universe on screen, as a player would.
    void open(int index) {
        Mot& w = word(G::CURRENTUNIVERS, index);
        pressAt(std::floor(w.x), std::floor(w.y));
        move(std::floor(w.x), std::floor(1.6 * w.y) + 1);
        frame();
        up();
        idle();
    }
};

TEST_F(GameRobustness, StartedFromAnotherDirectoryTheGameFindsItsAssets) {
    platform::Animator::reset();
    platform::System::setCurrentDirectory(fs::temp_directory_path().string());
    start();
    launched();
    EXPECT_EQ(fs::path(platform::System::currentDirectory()), fs::path(platform::System::programDirectory()));
    Mot& w = word(0, 0);
    EXPECT_GT(inked(static_cast<int>(w.get_left()), static_cast<int>(w.get_top()), 384,
                    static_cast<int>(w.get_bottom()), 150),
              1000);
    EXPECT_EQ(played("audio/fy.wav"), 1);
}

// A picture the game needs is missing, declares a size no real picture has, is in a
// format the platform does not read, or is no regular file: the run ends with status 1 and
// a message naming the file and why, never with a crash or a hang.
TEST(GameRobustnessDeath, AMissingOrHostilePictureEndsTheStartCleanlyNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* file;
        std::function<void(const fs::path&)> put;  // none: the file is missing
        const char* reason;
    } rows[] = {
        {"graphics/bg.png", nullptr, "cannot open the file \\(No such file or directory\\).*"},
        {"graphics/backbutton.png", nullptr, "cannot open the file.*"},
        {"graphics/bg.png",
         [](const fs::path& f) { image_fixtures::write(f, image_fixtures::pngHeader(30000, 30000)); },
         "declares 30000x30000 pixels.*"},
        {"graphics/bg.png",
         [](const fs::path& f) { image_fixtures::write(f, std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)); },
         "not a PNG or JPEG file \\(it starts like a GIF\\).*"},
        {"graphics/bg.png", [](const fs::path& f) { mkfifo(f.c_str(), 0600); },
         "cannot open the file \\(it is a named pipe, not a regular file\\).*"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        AssetCopy copy({r.file});
        if (r.put) r.put(copy.dir / r.file);
        const std::string root = copy.dir.string();
        EXPECT_EXIT(
            {
                alarm(60);  // a hang ends the case rather than never
                game_kit::freshStatics();
                auto& backend = testing_support::startOffscreen([root] {
                    platform::Assets::setRoot(root);
                    ApplicationMain::onWindowReady();
                });
                backend.advance(200);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), std::string(r.reason) + "Cannot load the image \"" + r.file + "\"");
    }
}

TEST_F(GameRobustness, AMissingSoundIsSilentAndTheStoryGoesOn) {
    AssetCopy copy({"audio/on.mp3", "audio/music.wav"});
    startOn(copy.dir);
    launched();
    open(0);
    open(0);
    EXPECT_EQ(G::CURRENTUNIVERS, 2);
    EXPECT_EQ(played("audio/fy.wav"), 1);
    EXPECT_EQ(played("audio/on.mp3"), 0);
    EXPECT_EQ(played("audio/music.wav"), 0);
}

TEST_F(GameRobustness, WithoutAnOutputDeviceTheGameRunsSilently) {
    backend->audio().setAvailable(false);
    launched();
    open(0);
    frames(30);  // universe 1 asks for its music every frame
    open(0);
    pressAt(10, 600);
    move(10, 450);
    frame();
    up();
    ASSERT_TRUE(until([] { return G::CURRENTUNIVERS == 1; }));
    EXPECT_EQ(backend->audio().count(), 0u);
    EXPECT_FALSE(SoundManager::zik->get_playing());
}

// Every press makes a 400 × 400 disc with a tile sheet of its own, and every return makes
// new texts for the words: all of it is given back.
TEST_F(GameRobustness, ThousandsOfPressesAndReturnsKeepMemoryFlat) {
    launched();
    auto presses = [&](int n) {
        for (int i = 0; i < n; ++i) {
            move(10 + i % 7, 560 + i % 50);
            down();
            up();
            frame();
        }
        ASSERT_TRUE(until([&] { return ripples() == 0; }));
    };
    auto returns = [&](int n) {
        for (int i = 0; i < n; ++i) {
            scene().next(0, 1);
            frames(2);
            scene().previous(1, 0);
            frames(2);
        }
        idle();
    };
    presses(100);
    returns(20);
    const auto atlases = AtlasData::_atlases.size();
    const auto heap = heapInUse();
    presses(2000);
    returns(300);
    EXPECT_EQ(AtlasData::_atlases.size(), atlases);
    EXPECT_LT(heapInUse() - heap, 2 << 20) << "grew by " << (heapInUse() - heap) << " bytes";
}

}  // namespace
