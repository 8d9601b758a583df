#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "engine/graphics/atlas/texture_atlas.hpp"
#include "engine/graphics/backdrop.hpp"
#include "engine/scene.hpp"
#include "engine/screen.hpp"
#include "engine/zod.hpp"
#include "platform/internal/runtime.hpp"
#include "support/pixel_probe.hpp"
#include "support/harness.hpp"

namespace {

using namespace vantrel;
using graphics::Backdrop;
using graphics::BackdropPtr;
using graphics::atlas::AtlasData;
using pixel_probe::hex;
using testing_support::OffscreenTest;
using testing_support::startOffscreen;

constexpr std::uint32_t kMark = 0xFF00FF00;    // texture column 0
constexpr std::uint32_t kLeft = 0xFFFF0000;    // columns 1 to 49
constexpr std::uint32_t kRight = 0xFF0000FF;   // columns 50 to 99
constexpr std::uint32_t kTop = 0xFFFFFF00;     // row 0, every column
constexpr std::uint32_t kScreen = 0xFF202020;  // the screen's clear colour

/// 100 × 50: a marker column at x 0, red left half, blue right half, a yellow top row.
platform::BitmapDataPtr texture() {
    auto t = std::make_shared<platform::BitmapData>(100, 50, true, 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) t->setPixel32(x, y, y == 0 ? kTop : x == 0 ? kMark : x < 50 ? kLeft : kRight);
    return t;
}

/// The colour the texture shows at screen x (away from its top row) for a wrapped offset.
std::uint32_t columnAt(int screenX, int offset) {
    const int tx = ((screenX - offset) % 100 + 100) % 100;
    return tx == 0 ? kMark : tx < 50 ? kLeft : kRight;
}

struct BackdropScene : OffscreenTest {
    std::shared_ptr<Engine> engine;
    platform::OffscreenBackend* backend = nullptr;
    ScenePtr scene;

    void start(RenderMode mode) {
        backend = &startOffscreen([&] { engine = Engine::create<Engine>(0, 0, 60, false, mode); });
        scene = std::make_shared<Scene>();
        ZOD::set_scene(scene);
    }
    /// One frame with the backdrop as the only graphic, the camera at (cx, cy).
    void frame(const GraphicPtr& g, double cx, double cy = 0) {
        if (!shown) {
            shown = std::make_shared<Entity>(0, 0, g);
            scene->add(shown);
        }
        shown->set_graphic(g);
        scene->camera->setTo(cx, cy);
        backend->advance(17);
    }
    /// Every tile record the frame sent to the scene's sprite, in order.
    std::vector<std::vector<double>> records() const {
        std::vector<std::vector<double>> out;
        const auto& g = scene->sprite->graphics();
        for (std::size_t b = 0; b < g.tileBatchCount(); ++b) {
            const auto& batch = g.tileBatch(b);
            const auto n = static_cast<std::size_t>(batch.recordLength);
            for (std::size_t i = 0; i + n <= batch.values.size(); i += n)
                out.emplace_back(batch.values.begin() + static_cast<std::ptrdiff_t>(i),
                                 batch.values.begin() + static_cast<std::ptrdiff_t>(i + n));
        }
        return out;
    }
    EntityPtr shown;
};

// The scroll cases on a 384 × 640 game, texture 100 × 50, scrollX 1 unless given.
struct ScrollCase {
    const char* name;
    double cameraX, cameraY;
    bool repeatX;
    double scrollX;
    int offsetX;                 // where texture column 0 lands (the wrapped offset)
    int columns;                 // hardware: tile columns drawn
    std::optional<int> coveredUpTo;  // software: screen x from which nothing is drawn
    int offsetY = 0;
};
const ScrollCase kScrollCases[] = {
    {"camera 250 wraps -250 to -50", 250, 0, true, 1, -50, 5, std::nullopt},
    {"camera -30 wraps 30 to -70", -30, 0, true, 1, -70, 5, std::nullopt},
    {"camera 200 wraps to exactly 0", 200, 0, true, 1, 0, 5, std::nullopt},
    {"no repeat along x: one column, unwrapped", -30, 0, false, 1, 30, 1, 130},
    {"scroll 0 keeps it still", 250, 0, true, 0, 0, 5, std::nullopt},
    {"camera y 20 wraps the rows", 0, 20, true, 1, 0, 5, std::nullopt, -20},
};

/// One frame of the case's backdrop (of texture()) and camera.
BackdropPtr showCase(BackdropScene& t, const ScrollCase& c) {
    auto backdrop = std::make_shared<Backdrop>(texture(), c.repeatX, true);
    backdrop->scrollX = c.scrollX;
    t.frame(backdrop, c.cameraX, c.cameraY);
    return backdrop;
}

TEST_F(BackdropScene, BufferModeShowsTheTextureAtTheWrappedOffset) {
    start(RenderMode::BUFFER);
    for (const ScrollCase& c : kScrollCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(showCase(*this, c)->blit);
        auto shot = ZOD::screen->capture();
        ASSERT_TRUE(shot);
        const int rowY = 5 - c.offsetY;  // a screen row away from texture row 0
        for (int x : {0, 1, 29, 30, 49, 50, 51, 70, 129, 130, 250, 383}) {
            const bool covered = !c.coveredUpTo || (x >= c.offsetX && x < *c.coveredUpTo);
            EXPECT_EQ(hex(shot->getPixel32(x, rowY)), hex(covered ? columnAt(x, c.offsetX) : kScreen)) << "x " << x;
        }
        const int topRow = ((c.offsetY % 50) + 50) % 50;  // the first screen row showing texture row 0
        EXPECT_EQ(hex(shot->getPixel32(c.offsetX > 0 ? c.offsetX + 1 : 1, topRow)), hex(kTop));
        EXPECT_EQ(hex(shot->getPixel32(c.offsetX > 0 ? c.offsetX + 1 : 1, topRow + 50)), hex(kTop));
        EXPECT_NE(hex(shot->getPixel32(c.offsetX > 0 ? c.offsetX + 1 : 1, 639)), hex(kScreen)) << "covers the bottom";
        pixel_probe::keepOnFailure(*shot, "backdrop_buffer");
    }
}

TEST_F(BackdropScene, HardwareModeDrawsAGridOfTilesFromTheWrappedOffset) {
    start(RenderMode::HARDWARE);
    for (const ScrollCase& c : kScrollCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(showCase(*this, c)->blit);
        const auto recs = records();
        // Rows step by 50 while below the canvas height 50 + 640.
        const int rows = 14;
        ASSERT_EQ(recs.size(), static_cast<std::size_t>(c.columns * rows));
        for (std::size_t i = 0; i < recs.size(); ++i) {
            const auto& r = recs[i];
            ASSERT_EQ(r.size(), 11u);
            const int col = static_cast<int>(i) % c.columns, row = static_cast<int>(i) / c.columns;
            EXPECT_EQ(r[0], c.offsetX + 100 * col) << "record " << i;
            EXPECT_EQ(r[1], c.offsetY + 50 * row) << "record " << i;
            EXPECT_EQ(r[3], 1);
            EXPECT_EQ(r[4], 0);
            EXPECT_EQ(r[5], 0);
            EXPECT_EQ(r[6], 1);
            EXPECT_EQ((std::vector<double>(r.begin() + 7, r.end())), (std::vector<double>{1, 1, 1, 1}));
        }
    }
}

/// The texture as a sheet stores it turned: a quarter turn clockwise, 50 × 100.
platform::BitmapDataPtr turnedTexture() {
    auto upright = texture();
    const int w = upright->width(), h = upright->height();
    auto t = std::make_shared<platform::BitmapData>(h, w, true, 0);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x) t->setPixel32(x, y, upright->getPixel32(y, h - 1 - x));
    return t;
}

// The same picture and camera in both render modes: the window shows the same pixels.
struct BackdropDifferential : BackdropScene {
    /// The window after one frame of a backdrop of the mode, the camera at (263, 71).
    std::shared_ptr<platform::BitmapData> shoot(RenderMode mode, const std::function<BackdropPtr()>& make) {
        start(mode);
        shown.reset();
        frame(make(), 263, 71);
        const platform::BitmapData* window = platform::Runtime::instance().lastFrame();
        return window ? window->clone() : nullptr;
    }
    void expectSamePicture(const std::function<BackdropPtr()>& hardware, const std::string& name) {
        auto buffer = shoot(RenderMode::BUFFER, [] { return std::make_shared<Backdrop>(texture()); });
        auto tiles = shoot(RenderMode::HARDWARE, hardware);
        ASSERT_TRUE(buffer && tiles);
        int differing = 0;
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 384; ++x) differing += buffer->getPixel32(x, y) != tiles->getPixel32(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(hex(tiles->getPixel32(37, 29)), hex(kTop)) << "texture row 0 at 50 - 71 % 50, column 0 at 37";
        EXPECT_EQ(hex(tiles->getPixel32(37, 30)), hex(kMark));
        pixel_probe::keepOnFailure(*buffer, name + "_buffer_mode");
        pixel_probe::keepOnFailure(*tiles, name + "_hardware_mode");
    }
};

TEST_F(BackdropDifferential, BothRenderModesShowTheSamePicture) {
    expectSamePicture([] { return std::make_shared<Backdrop>(texture()); }, "backdrop");
}

// A region stored turned in its sheet tiles by the size it shows, as the upright picture.
TEST_F(BackdropDifferential, ARegionStoredTurnedTilesAsTheUprightPicture) {
    std::shared_ptr<graphics::atlas::TextureAtlas> sheet;
    expectSamePicture(
        [&] {
            sheet = std::make_shared<graphics::atlas::TextureAtlas>(turnedTexture());
            auto region = sheet->defineRegion("turned", platform::Rectangle(0, 0, 50, 100));
            region->rotated = true;
            auto backdrop = std::make_shared<Backdrop>(region);
            EXPECT_EQ(backdrop->textureWidth(), 100);
            EXPECT_EQ(backdrop->textureHeight(), 50);
            return backdrop;
        },
        "backdrop_turned");
}

TEST_F(BackdropScene, HardwareTilesCarryTheCanvasTintAndScaleButNoAngle) {
    start(RenderMode::HARDWARE);
    auto backdrop = std::make_shared<Backdrop>(texture(), false, false);
    backdrop->set_color(0xFF8000);
    backdrop->set_alpha(0.5);
    backdrop->scale = 2;
    backdrop->scaleY = 1.5;
    backdrop->angle = 30;
    backdrop->blend = platform::BlendMode::ADD;
    frame(backdrop, 0, 0);
    const auto recs = records();
    // One texture wide and high, at scale 2 × 3: the grid still steps by the texture size
    // up to the scaled canvas, so 2 columns and 3 rows.
    ASSERT_EQ(recs.size(), 6u);
    std::set<std::pair<double, double>> at;
    for (const auto& r : recs) {
        at.insert({r[0], r[1]});
        EXPECT_EQ((std::vector<double>(r.begin() + 3, r.end())),
                  (std::vector<double>{2, 0, 0, 3, 1, 128.0 / 255, 0, 0.5}));
    }
    EXPECT_EQ(at, (std::set<std::pair<double, double>>{{0, 0}, {100, 0}, {0, 50}, {100, 50}, {0, 100}, {100, 100}}));
}

TEST_F(BackdropScene, HardwarePositionsAreFullScalePixelsTruncated) {
    start(RenderMode::HARDWARE);
    ZOD::screen->set_scale(2);
    auto backdrop = std::make_shared<Backdrop>(texture(), false, false);
    backdrop->x = 10.7;
    frame(backdrop, 0, 0);
    const auto recs = records();
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs[0][0], 21) << "int(10.7 * 2)";
    EXPECT_EQ(recs[0][3], 2) << "the tile is drawn at full scale";
    EXPECT_EQ(recs.size(), 1u) << "steps of 200 up to 100 * 2";
}

// An empty texture, or a full scale so small that one texture is under a pixel, gives a
// step of 0: the grid would never end. Nothing is drawn instead.
TEST_F(BackdropScene, AGridWithAZeroStepDrawsNothingAndEnds) {
    start(RenderMode::HARDWARE);
    auto whole = graphics::atlas::Atlas::loadImageAsRegion(texture());
    auto empty = whole->clip(platform::Rectangle(0, 0, 0, 0));
    auto emptyBackdrop = std::make_shared<Backdrop>(empty);
    EXPECT_EQ(emptyBackdrop->textureWidth(), 0);
    frame(emptyBackdrop, 123, 45);
    EXPECT_TRUE(records().empty());

    auto tiny = std::make_shared<Backdrop>(texture());
    frame(tiny, 0, 0);
    EXPECT_FALSE(records().empty());
    ZOD::screen->set_scale(0.005);  // 100 × 0.005 = 0.5 pixel per texture
    frame(tiny, 0, 0);
    EXPECT_TRUE(records().empty());
    whole->destroy();
}

TEST_F(BackdropScene, AZeroSizeTextureWrapsNothingOnTheSoftwarePath) {
    start(RenderMode::BUFFER);
    auto backdrop = std::make_shared<Backdrop>(texture());
    backdrop->setBitmapSource(nullptr);
    EXPECT_EQ(backdrop->textureWidth(), 0);
    frame(backdrop, 250, 30);
    auto shot = ZOD::screen->capture();
    // The canvas keeps what it was painted with and is drawn unwrapped at -250, -30.
    EXPECT_EQ(hex(shot->getPixel32(1, 21)), hex(columnAt(1, -250)));
}

TEST_F(BackdropScene, TheTextureComesFromTheSourceByRenderMode) {
    start(RenderMode::BUFFER);
    struct Case {
        const char* name;
        std::function<BackdropPtr()> make;
        int width, height;
        bool blit;
    };
    const Case cases[] = {
        {"an asset name", [] { return std::make_shared<Backdrop>("graphics/bg.png"); },
         ZOD::getBitmap("graphics/bg.png")->width(), ZOD::getBitmap("graphics/bg.png")->height(), true},
        {"a missing asset", [] { return std::make_shared<Backdrop>("graphics/none.png"); }, 384, 640, true},
        {"no source", [] { return std::make_shared<Backdrop>(nullptr); }, 384, 640, true},
        {"a bitmap", [] { return std::make_shared<Backdrop>(texture(), false, true); }, 100, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = c.make();
        EXPECT_EQ(b->textureWidth(), c.width);
        EXPECT_EQ(b->textureHeight(), c.height);
        EXPECT_EQ(b->blit, c.blit);
    }
    auto oneWide = std::make_shared<Backdrop>(texture(), false, true);
    EXPECT_EQ(oneWide->get_width(), 100) << "not repeated along x: one texture wide";
    EXPECT_EQ(oneWide->get_height(), 50 + 640);
    EXPECT_EQ(oneWide->toString(), "com.vantrel.graphics.Backdrop");
}

TEST_F(BackdropScene, InHardwareModeAMissingAssetFailsAndABitmapRegionIsReleased) {
    start(RenderMode::HARDWARE);
    try {
        Backdrop missing("graphics/none.png");
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Invalid source image.");
    }
    EXPECT_THROW(Backdrop(nullptr), Failure);

    const auto before = AtlasData::_atlases.size();
    {
        Backdrop fromBitmap(texture());
        EXPECT_EQ(AtlasData::_atlases.size(), before + 1);
    }
    EXPECT_EQ(AtlasData::_atlases.size(), before) << "the backdrop's own atlas data goes with it";
    {
        Backdrop fromBitmap(texture());
        fromBitmap.destroy();
        EXPECT_EQ(AtlasData::_atlases.size(), before) << "destroy releases it";
        fromBitmap.destroy();
        platform::Point p, c;
        fromBitmap.renderAtlas(0, p, c);  // after destroy: draws nothing
    }
    {
        Backdrop named("graphics/bg.png");
        Backdrop again("graphics/bg.png");
        EXPECT_EQ(AtlasData::_atlases.size(), before + 1) << "a name shares the pooled atlas data";
        auto shared = AtlasData::getAtlasDataByName("graphics/bg.png");
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->_refCount, 2);
        named.destroy();
        EXPECT_EQ(shared->_refCount, 2) << "the pooled count is not the backdrop's to release";
    }
}

}  // namespace
