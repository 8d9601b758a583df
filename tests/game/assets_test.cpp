// The assets the build writes beside the program, read back through the manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "platform/audio/sound.hpp"
#include "support/scratch_dir.hpp"

namespace {

using platform::AssetKind;
using platform::Assets;

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    std::vector<unsigned char> bytes(f ? static_cast<std::size_t>(f.tellg()) : 0);
    f.seekg(0);
    f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
    return v;
}

std::uint32_t be(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b.at(at + i);
    return v;
}

struct GameAssets : ::testing::Test {
    void SetUp() override { Assets::setRoot(VANTREL_BIN_DIR); }
    void TearDown() override { Assets::reset(); }
    static std::string pathOf(const std::string& id) {
        auto e = Assets::find(id);
        return e ? e->path : std::string();
    }
};

TEST_F(GameAssets, ManifestListsEveryGameAssetWithItsKind) {
    struct Case {
        const char* id;
        AssetKind kind;
    };
    const Case cases[] = {
        {"graphics/bg.png", AssetKind::Image},       {"graphics/backbutton.png", AssetKind::Image},
        {"audio/fy.wav", AssetKind::Sound},          {"audio/back.wav", AssetKind::Sound},
        {"audio/on.mp3", AssetKind::Sound},          {"audio/music.wav", AssetKind::Music},
        {"font/PetitaMedium.ttf", AssetKind::Font},  {"font/04B_03__.ttf", AssetKind::Font},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto e = Assets::find(c.id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_GT(readFile(e->path).size(), 100u) << e->path;
    }
}

// Opaque, screen-sized and light with little contrast, so dark words and a translucent
// dark ripple read on every pixel of it.
TEST_F(GameAssets, ImagesHaveTheirSizesAndTheBackgroundIsLightAndOpaque) {
    auto bg = Assets::getBitmapData("graphics/bg.png");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->width(), 384);
    EXPECT_EQ(bg->height(), 640);
    int lo = 255, hi = 0;
    for (int y = 0; y < bg->height(); ++y)
        for (int x = 0; x < bg->width(); ++x) {
            const std::uint32_t p = bg->getPixel32(x, y);
            ASSERT_EQ(p >> 24, 0xFFu) << x << "," << y;
            for (int shift : {0, 8, 16}) {
                lo = std::min(lo, static_cast<int>(p >> shift & 0xFF));
                hi = std::max(hi, static_cast<int>(p >> shift & 0xFF));
            }
        }
    EXPECT_GE(lo, 0xC8);
    EXPECT_LE(hi - lo, 48);
    EXPECT_TRUE(Assets::getBitmapData("graphics/backbutton.png"));
}

// RIFF PCM, mono 16-bit at 44100 Hz, the data chunk filling the file, and the length each
// cue is for; the platform decodes each to the same length.
TEST_F(GameAssets, WavesAreMonoPcmOfTheirLengths) {
    struct Case {
        const char* id;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"audio/fy.wav", 1.0, 2.0},
        {"audio/back.wav", 0.3, 0.8},
        {"audio/music.wav", 30.0, 90.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto b = readFile(pathOf(c.id));
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(le(b, 4, 4), b.size() - 8);
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(le(b, 16, 4), 16u);
        EXPECT_EQ(le(b, 20, 2), 1u);  // PCM
        EXPECT_EQ(le(b, 22, 2), 1u);  // mono
        EXPECT_EQ(le(b, 24, 4), 44100u);
        EXPECT_EQ(le(b, 28, 4), 88200u);
        EXPECT_EQ(le(b, 32, 2), 2u);
        EXPECT_EQ(le(b, 34, 2), 16u);
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
        EXPECT_EQ(le(b, 40, 4), b.size() - 44);
        const double seconds = (b.size() - 44) / 88200.0;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        auto sound = Assets::getSound(c.id, false);
        ASSERT_TRUE(sound);
        EXPECT_NEAR(sound->length(), seconds * 1000, 1.0);
    }
}

TEST_F(GameAssets, OpeningCueIsAShortMp3) {
    const auto b = readFile(pathOf("audio/on.mp3"));
    ASSERT_GE(b.size(), 4u);
    const bool frameSync = b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
    const bool id3 = std::string(b.begin(), b.begin() + 3) == "ID3";
    EXPECT_TRUE(frameSync || id3);
    auto sound = Assets::getSound("audio/on.mp3", false);
    ASSERT_TRUE(sound);
    EXPECT_GT(sound->length(), 100);
    EXPECT_LE(sound->length(), 500);
}

// The loop's end runs into its start as smoothly as any two neighbouring samples: the step
// and the bend across the join are no larger than the largest inside the file.
TEST_F(GameAssets, MusicLoopJoinsWithoutAClick) {
    const auto b = readFile(pathOf("audio/music.wav"));
    ASSERT_GT(b.size(), 44u + 4 * 44100);
    std::vector<int> s((b.size() - 44) / 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(le(b, 44 + 2 * i, 2));
    int maxStep = 0, maxBend = 0;
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        maxStep = std::max(maxStep, std::abs(s[i + 1] - s[i]));
        maxBend = std::max(maxBend, std::abs(s[i + 2] - 2 * s[i + 1] + s[i]));
    }
    const std::size_t n = s.size();
    EXPECT_LE(std::abs(s[0] - s[n - 1]), maxStep);
    EXPECT_LE(std::abs(s[0] - s[n - 1]), 1600) << "a small step of full scale";
    EXPECT_LE(std::abs(s[0] - 2 * s[n - 1] + s[n - 2]), maxBend);
    EXPECT_LE(std::abs(s[1] - 2 * s[0] + s[n - 1]), maxBend);
}

// The story's face must draw the note ending every text: look U+266A up in the font's
// Unicode cmap (format 4).
TEST_F(GameAssets, StoryFontHasTheMusicNote) {
    auto hasGlyph = [](const std::vector<unsigned char>& f, std::uint32_t code) {
        const std::uint32_t tables = be(f, 4, 2);
        for (std::uint32_t t = 0; t < tables; ++t) {
            const std::size_t rec = 12 + 16 * t;
            if (std::string(f.begin() + rec, f.begin() + rec + 4) != "cmap") continue;
            const std::size_t cmap = be(f, rec + 8, 4);
            for (std::uint32_t i = 0; i < be(f, cmap + 2, 2); ++i) {
                const std::size_t enc = cmap + 4 + 8 * i;
                if (be(f, enc, 2) != 3 || be(f, enc + 2, 2) != 1) continue;
                const std::size_t sub = cmap + be(f, enc + 4, 4);
                if (be(f, sub, 2) != 4) continue;
                const std::size_t segs = be(f, sub + 6, 2) / 2;
                const std::size_t ends = sub + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                                  offsets = deltas + 2 * segs;
                for (std::size_t s = 0; s < segs; ++s) {
                    if (code > be(f, ends + 2 * s, 2) || code < be(f, starts + 2 * s, 2)) continue;
                    const std::uint32_t off = be(f, offsets + 2 * s, 2);
                    if (off == 0) return ((code + be(f, deltas + 2 * s, 2)) & 0xFFFF) != 0;
                    const std::uint32_t glyph = be(f, offsets + 2 * s + off + 2 * (code - be(f, starts + 2 * s, 2)), 2);
                    return glyph != 0;
                }
            }
        }
        return false;
    };
    const auto font = readFile(pathOf("font/PetitaMedium.ttf"));
    ASSERT_GT(font.size(), 1000u);
    EXPECT_TRUE(hasGlyph(font, 0x266A));
    EXPECT_TRUE(hasGlyph(font, 'W'));
    EXPECT_FALSE(hasGlyph(font, 0xE000)) << "a private-use code point has no glyph";
}

/// Runs `command` in the folder `in`; its status. What it wrote to standard error goes to
/// *said when given, else nowhere.
int runIn(const std::filesystem::path& in, const std::string& command, std::string* said = nullptr) {
    const std::filesystem::path err = in / ".said";
    const int status = std::system(("cd '" + in.string() + "' && " + command + " >/dev/null 2>'" + err.string() + "'").c_str());
    if (said) {
        const auto bytes = readFile(err.string());
        said->assign(bytes.begin(), bytes.end());
    }
    std::filesystem::remove(err);
    return status;
}

std::string textOf(const std::filesystem::path& file) {
    const auto bytes = readFile(file.string());
    return {bytes.begin(), bytes.end()};
}

/// The build's own way to a manifest, in the folder `at`: the asset tool writes an engine's
/// list's manifest, the copy step joins it with a game's list beside the program. Each list
/// has a bad line and starts with `lead`. The joined manifest, or "" when a step failed.
std::string joinedManifest(const std::filesystem::path& at, const std::string& lead) {
    const std::filesystem::path engine = at / "engine", game = at / "my game";
    std::filesystem::create_directories(engine / "assets");
    std::filesystem::create_directories(game / "assets");
    const std::string licence = VANTREL_SOURCE_DIR "/README.md";
    std::ofstream(engine / "assets/list.in", std::ios::binary)
        << lead << "# the engine's\n\ntext a.txt a.txt copy:" << licence << "\nimgae b.txt b.txt copy:" << licence << "\n";
    std::ofstream(game / "assets/manifest", std::ios::binary) << lead << "# the game's\nsound \"unclosed quote";
    if (runIn(engine, "'" VANTREL_ASSETGEN "' '" + (at / "made").string() + "' assets/list.in") != 0) return "";
    if (runIn(at, "'" VANTREL_CMAKE "' -DFROM=made -DDEST=beside -DMANIFEST=ON -DGAME_MANIFEST='" +
                      (game / "assets/manifest").string() +
                      "' -DGAME_MANIFEST_NAME=assets/manifest -P '" VANTREL_SOURCE_DIR "/cmake/vantrel_copy_assets.cmake'") != 0)
        return "";
    return textOf(at / "beside/manifest");
}

// A bad line of either list is named in the file its author edits, at the line there, by
// its path in its tree. The same lists in two folders give the same manifest, which names
// neither folder.
TEST(JoinedManifest, ABadLineIsNamedInTheListItWasWrittenAtItsLineThere) {
    test_support::ScratchDir dir{"vantrel-joined"};
    const std::string one = joinedManifest(dir / "one", ""), two = joinedManifest(dir / "two folder", "");
    ASSERT_NE(one, "");
    EXPECT_EQ(one, two);
    EXPECT_EQ(one.find(dir.path().string()), std::string::npos) << one;
    Assets::setRoot((dir / "one/beside").string());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Assets::find("a.txt"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Assets: assets/list.in:4: manifest line 5 is not '<kind> <identifier> <path>'\n"
              "Assets: assets/manifest:2: manifest line 8 is not '<kind> <identifier> <path>'\n");
    Assets::reset();
}

// A byte-order mark some editors write first is no part of a list: the manifest is its
// twin's without one.
TEST(JoinedManifest, AListsByteOrderMarkIsSkipped) {
    test_support::ScratchDir dir{"vantrel-joined"};
    const std::string plain = joinedManifest(dir / "plain", "");
    ASSERT_NE(plain, "");
    EXPECT_EQ(joinedManifest(dir / "marked", "\xEF\xBB\xBF"), plain);
}

// The asset tool stops at a bad line of its list, named `<list>:<n>:` as the start names
// one, and writes no manifest.
TEST(JoinedManifest, TheAssetToolNamesABadLineOfItsListByItsLineThere) {
    test_support::ScratchDir dir{"vantrel-tool"};
    std::ofstream(dir / "list.in", std::ios::binary) << "\xEF\xBB\xBF# a list\r\ntext a.txt a.txt\r\n\r\n"
                                                        "text b.txt b.txt gen:nothing\r\n";
    std::string said;
    EXPECT_NE(runIn(dir.path(), "'" VANTREL_ASSETGEN "' made list.in", &said), 0);
    EXPECT_EQ(said,
              "list.in:2: not '<kind> <identifier> <path> <source>': text a.txt a.txt\n"
              "list.in:4: cannot make asset b.txt from gen:nothing\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "made/manifest"));
}

}  // namespace
