// Asset paths that name no regular file: a named pipe with no writer, a directory, a
// device. Each is refused at once, as a file that cannot be opened, and nothing blocks:
// each case runs in a process of its own that an alarm ends if it hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/assets.hpp"
#include "platform/audio/sound.hpp"
#include "platform/display/font.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Assets;

enum class Special { Fifo, Directory, Device };

void make(const fs::path& file, Special what) {
    fs::create_directories(file.parent_path());
    switch (what) {
        case Special::Fifo: ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); break;
        case Special::Directory: fs::create_directory(file); break;
        case Special::Device: fs::create_symlink("/dev/zero", file); break;
    }
}

TEST(SpecialFilesDeath, APipeADirectoryOrADeviceAsAnAssetIsRefusedAtOnceAsUnreadable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* kind;  // in the manifest; "" for the manifest itself
        const char* id;
        Special what;
        const char* reason;
    } rows[] = {
        {"image", "graphics/bg.png", Special::Fifo, "it is a named pipe, not a regular file"},
        {"image", "graphics/bg.png", Special::Directory, "it is a directory, not a regular file"},
        {"sound", "audio/fy.wav", Special::Fifo, "it is a named pipe, not a regular file"},
        {"music", "audio/music.wav", Special::Fifo, "it is a named pipe, not a regular file"},
        {"sound", "audio/on.mp3", Special::Directory, "it is a directory, not a regular file"},
        {"sound", "audio/on.mp3", Special::Device, "it is a device, not a regular file"},
        {"font", "font/PetitaMedium.ttf", Special::Fifo, "it is a named pipe, not a regular file"},
        {"text", "data/story.txt", Special::Fifo, "it is a named pipe, not a regular file"},
        {"", "manifest", Special::Fifo, "it is a named pipe, not a regular file"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.id) + (r.what == Special::Fifo ? " as a pipe" : " as something else"));
        const test_support::ScratchDir folder("vantrel-special");
        make(folder / r.id, r.what);
        if (*r.kind) std::ofstream(folder / "manifest") << r.kind << ' ' << r.id << ' ' << r.id << '\n';
        const std::string root = folder.path().string(), kind = r.kind, id = r.id;
        EXPECT_EXIT(
            {
                alarm(20);  // a hang ends the case with SIGALRM rather than never
                Assets::setRoot(root);
                bool refused = false;
                if (kind == "image") refused = !Assets::getBitmapData(id);
                if (kind == "sound" || kind == "music") refused = !Assets::getSound(id);
                if (kind == "font") refused = !Assets::getFont(id);
                if (kind == "text") refused = !Assets::getText(id);
                if (kind.empty()) refused = !Assets::find("graphics/bg.png");
                platform::Sound::stopDecoding();
                std::exit(refused ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), std::string("cannot open the file \\(") + r.reason + "\\)");
    }
}

}  // namespace
