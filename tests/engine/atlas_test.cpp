/*
 * Tests the atlas front ends built on AtlasData: TileAtlas cuts a named or given image into a
 * row-major grid of regions, TextureAtlas defines regions by name or reads them from a
 * sprite-sheet XML description found through the asset manifest, and Atlas::loadImageAsRegion
 * wraps a whole image in one region. Each region keeps its parent data and draws, turns and clips
 * through it. The RowAtlas subclass shows that building the base with PrepareLater lets an
 * overriding prepareTiles cut once from the subclass constructor, while the ordinary constructor
 * runs only the base cut. Reference counts on the pooled data are checked after creation, failure
 * and release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "engine/graphics/atlas/texture_atlas.hpp"
#include "engine/graphics/atlas/tile_atlas.hpp"
#include "engine/graphics_kit.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/display/bitmap_data.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace vantrel;
using graphics::atlas::Atlas;
using graphics::atlas::AtlasData;
using graphics::atlas::AtlasRegion;
using graphics::atlas::AtlasRegionPtr;
using graphics::atlas::AtlasSource;
using graphics::atlas::TextureAtlas;
using graphics::atlas::TileAtlas;
using platform::BitmapData;
using platform::Rectangle;

using graphics_kit::failureOf;

/// The registered rectangle of a region's tile.
Rectangle tileRect(const AtlasRegion& r) { return r._parent->_tilesheet.tile(r.tileIndex).rect; }

// Registers a fresh white bitmap under the name the constructors below look up, replacing any
// earlier one, so each pass of a loop starts from an undisposed image.
struct AtlasTest : graphics_kit::TileScene {
    std::shared_ptr<BitmapData> image(int w, int h, const std::string& name = "sheet") {
        auto b = std::make_shared<BitmapData>(w, h, true, 0xFFFFFFFF);
        ZOD::_bitmap[name] = b;
        return b;
    }
};

TEST_F(AtlasTest, GridCutsRowMajorIgnoringSpacingInTheCounts) {
    struct Case {
        int tw, th, sx, sy;
        std::size_t count;
        int probe;
        Rectangle rect;
    };
    // Counts are floor(100 / tw) by floor(50 / th) whatever the spacing, while positions step by
    // tile plus spacing: with 32 × 16 and vertical spacing 4, rows start at y 0, 20 and 40, the
    // last running to 56, and tile 8, row 2 column 2, is at (64, 40); 30-wide tiles with spacing 5
    // start at x 0, 35 and 70.
    const std::vector<Case> cases = {
        {32, 16, 0, 0, 9, 4, Rectangle(32, 16, 32, 16)},
        {30, 16, 5, 0, 9, 2, Rectangle(70, 0, 30, 16)},   // the last column reaches 100
        {30, 16, 5, 0, 9, 5, Rectangle(70, 16, 30, 16)},
        {32, 16, 0, 4, 9, 8, Rectangle(64, 40, 32, 16)},  // the last row reaches past the image
        {100, 50, 0, 0, 1, 0, Rectangle(0, 0, 100, 50)},
        {101, 50, 0, 0, 0, 0, Rectangle()},
        {-10, 16, 0, 0, 0, 0, Rectangle()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tw << "x" << c.th << " +" << c.sx << "," << c.sy);
        image(100, 50);  // the last release of a named image disposes it
        TileAtlas grid("sheet", c.tw, c.th, c.sx, c.sy);
        // A tile wider than the image, or of negative width, yields no regions rather than a
        // failure; only zero sizes are refused.
        ASSERT_EQ(grid._regions.size(), c.count);
        if (c.count == 0) continue;
        const AtlasRegionPtr r = grid.getRegion(c.probe);
        EXPECT_EQ(tileRect(*r), c.rect);
        EXPECT_EQ(r->_rect, c.rect);
        EXPECT_EQ(r->tileIndex, c.probe);
        EXPECT_EQ(grid._data->_tilesheet.tile(c.probe).centre.x, 0);
        EXPECT_FALSE(grid.getRegion(static_cast<int>(c.count)));
        EXPECT_FALSE(grid.getRegion(-1));
        // The grid holds the data's only count, so destroy releases the image and the next pass
        // registers it anew.
        EXPECT_EQ(grid._data->_refCount, 1);  // regions of a grid take no count of their own
        grid.destroy();
    }
}

TEST_F(AtlasTest, ZeroTileSizesAreRefusedBeforeAnythingIsCounted) {
    image(100, 50);
    for (auto [w, h] : {std::pair{0, 16}, std::pair{16, 0}}) {
        EXPECT_EQ(failureOf([w = w, h = h] { TileAtlas("sheet", w, h); }), "Illegal tile size, sizes cannot be 0.");
        EXPECT_FALSE(AtlasData::getAtlasDataByName("sheet"));
    }
    // prepareTiles itself divides by 0 harmlessly.
    TileAtlas grid("sheet", 10, 10);
    grid._regions.clear();
    grid.prepareTiles(100, 50, 0, 0, 0, 0);
    EXPECT_TRUE(grid._regions.empty());
}

TEST_F(AtlasTest, MissingImagesFailClearly) {
    // Both constructors fail with the same message, while loadImageAsRegion answers a missing name
    // or a null bitmap with null.
    EXPECT_EQ(failureOf([] { TileAtlas("no such image", 8, 8); }), "Invalid source image.");
    EXPECT_EQ(failureOf([] { TextureAtlas("no such image"); }), "Invalid source image.");
    EXPECT_FALSE(Atlas::loadImageAsRegion("no such image"));
    EXPECT_FALSE(Atlas::loadImageAsRegion(platform::BitmapDataPtr()));
}

TEST_F(AtlasTest, LoadImageAsRegionCountsEveryCall) {
    image(20, 10);
    // Each call by name gives a region on the same pooled data, adding one to its count; the
    // region covers the whole 20 × 10 image.
    AtlasRegionPtr a = Atlas::loadImageAsRegion("sheet"), b = Atlas::loadImageAsRegion("sheet");
    EXPECT_EQ(a->_parent, b->_parent);
    EXPECT_EQ(a->_parent->_refCount, 2);
    EXPECT_EQ(a->_rect, Rectangle(0, 0, 20, 10));
    auto data = a->_parent;
    a->destroy();
    // The first destroy lowers the count and clears the region's parent, so the repeat finds
    // nothing to release.
    a->destroy();  // once only
    EXPECT_EQ(data->_refCount, 1);
    EXPECT_FALSE(a->_parent);

    auto bitmap = std::make_shared<BitmapData>(4, 4);
    EXPECT_NE(Atlas::loadImageAsRegion(bitmap)->_parent, Atlas::loadImageAsRegion(bitmap)->_parent);
}

TEST_F(AtlasTest, ARegionKeepsDrawingAfterItsAtlasIsDestroyedButNotAfterItsOwnRelease) {
    image(20, 10);
    TileAtlas grid("sheet", 10, 10);
    const AtlasRegionPtr r = grid.getRegion(1);
    // Destroying the grid releases its pooled data, yet drawing the region taken from it still
    // produces a call.
    grid.destroy();
    EXPECT_FALSE(AtlasData::getAtlasDataByName("sheet"));
    r->draw(1, 2, 0);
    ASSERT_EQ(endFrame().size(), 1u);

    nextFrame();
    AtlasRegionPtr own = Atlas::loadImageAsRegion(std::make_shared<BitmapData>(4, 4));
    // A region's own release clears its parent; after it, drawing adds no record and clip returns
    // null.
    own->destroy();
    own->draw(1, 2, 0);
    own->drawMatrix(1, 2, 1, 0, 0, 1, 0);
    EXPECT_FALSE(own->clip(Rectangle(0, 0, 1, 1)));
    EXPECT_TRUE(endFrame().empty());
}

TEST_F(AtlasTest, TextureRegionsByName) {
    image(64, 64);
    TextureAtlas atlas("sheet");
    const platform::Point centre(2, 3);
    atlas.defineRegion("a", Rectangle(0, 0, 8, 8));
    // Redefining a name registers a further tile, so the sheet holds two while the name maps to
    // the newer region; the given centre is stored on that tile.
    const AtlasRegionPtr second = atlas.defineRegion("a", Rectangle(8, 0, 16, 8), &centre);
    EXPECT_EQ(atlas.getRegion("a"), second);
    EXPECT_EQ(atlas._data->_tilesheet.tileCount(), 2);
    EXPECT_EQ(atlas._data->_tilesheet.tile(1).centre.y, 3);
    EXPECT_EQ(failureOf([&] { atlas.getRegion("b"); }), "Region has not be defined yet: b");
}

TEST_F(AtlasTest, SpriteSheetDescriptions) {
    namespace fs = std::filesystem;
    const test_support::ScratchDir scratch("vantrel-atlas");
    const fs::path& dir = scratch.path();
    // Each description is written with a manifest line declaring it a text asset under its own
    // name, which is how loadTexturePacker finds it once the asset root points here.
    auto write = [&](const std::string& id, const std::string& text) {
        std::ofstream(dir / id) << text;
        std::ofstream(dir / "manifest", std::ios::app) << "text " << id << ' ' << id << '\n';
    };
    // Element names go unchecked and the XML comment adds no region. Numbers read like leading
    // integers: spaces skipped, a 0x or 0X prefix read as hexadecimal, reading stopping at the
    // first other character, so "12px" is 12, "0x10" 16, "abc" 0 and "5.9" 5. A region without w
    // or h reuses the previous size, and only a lowercase "y" in r marks it rotated.
    write("sheet.xml",
          "<?xml version=\"1.0\"?>\n<TextureAtlas imagePath=\"sheet\">\n"
          "  <sprite n=\"first\" x=\"1\" y=\"2\" w=\"30\" h=\"20\"/>\n"
          "  <!-- a comment is not a region -->\n"
          "  <other n=\"sized-like-first\" x=\"12px\" y=\"0x10\" r=\"y\"/>\n"
          "  <sprite n=\"blank\" x=\"abc\" y=\" -7\" w=\"0X0A\" h=\"5.9\" r=\"Y\"/>\n"
          "</TextureAtlas>\n");
    // Malformed XML, a root without imagePath and an empty file fail with only the general message
    // and the file name, as does missing.xml, which has no manifest line.
    write("broken.xml", "<a imagePath=\"sheet\"><b n=\"x\"></a>");
    write("noimage.xml", "<a><b n=\"x\"/></a>");
    write("empty.xml", "");
    // Layouts other than ours: each names what it lacks, and the image is left untouched.
    write("foreign.xml",
          "<TextureAtlas imagePath=\"sheet\">\n"
          "  <SubTexture name=\"a\" x=\"0\" y=\"0\" width=\"8\" height=\"8\"/>\n"
          "</TextureAtlas>\n");
    write("noname.xml", "<a imagePath=\"sheet\"><b n=\"x\" w=\"1\" h=\"1\"/><b x=\"1\" w=\"1\" h=\"1\"/></a>");
    // Only the first region must give w and h: nowidth fails on region 1 although its second
    // element is complete, while sheet.xml shows a later region may omit them.
    write("nowidth.xml", "<a imagePath=\"sheet\"><b n=\"x\" h=\"1\"/><b n=\"y\" w=\"1\" h=\"1\"/></a>");
    write("noheight.xml", "<a imagePath=\"sheet\"><b n=\"x\" w=\"1\"/></a>");
    // imagePath is an asset identifier: a file name beside the description, or a text asset, is not one.
    write("besideit.xml", "<a imagePath=\"sheet.png\"><b n=\"x\" w=\"1\" h=\"1\"/></a>");
    write("atext.xml", "<a imagePath=\"empty.xml\"><b n=\"x\" w=\"1\" h=\"1\"/></a>");
    platform::Assets::setRoot(dir.string());
    image(64, 64);

    auto atlas = TextureAtlas::loadTexturePacker("sheet.xml");
    struct Case {
        const char* name;
        Rectangle rect;
        bool rotated;
    };
    for (const Case& c : {Case{"first", Rectangle(1, 2, 30, 20), false},
                          Case{"sized-like-first", Rectangle(12, 16, 30, 20), true},
                          Case{"blank", Rectangle(0, -7, 10, 5), false}}) {
        SCOPED_TRACE(c.name);
        const AtlasRegionPtr r = atlas->getRegion(c.name);
        EXPECT_EQ(r->_rect, c.rect);
        EXPECT_EQ(r->rotated, c.rotated);
    }
    EXPECT_EQ(atlas->_regions.size(), 3u);
    for (const char* bad : {"broken.xml", "noimage.xml", "empty.xml", "missing.xml"})
        EXPECT_EQ(failureOf([&] { TextureAtlas::loadTexturePacker(bad); }),
                  std::string("Invalid sprite sheet description: ") + bad);
    struct Foreign {
        const char* file;
        const char* message;
    };
    const auto before = AtlasData::getAtlasDataByName("sheet");
    // The count before the failing loads, or 0 if the image has no pooled data yet; every failure
    // must leave it unchanged.
    const std::int32_t count = before ? before->_refCount : 0;
    for (const Foreign& f : {Foreign{"foreign.xml", "region 1 has no attribute \"n\""},
                             Foreign{"noname.xml", "region 2 has no attribute \"n\""},
                             Foreign{"nowidth.xml", "region 1 has no attribute \"w\""},
                             Foreign{"noheight.xml", "region 1 has no attribute \"h\""},
                             Foreign{"besideit.xml", "imagePath \"sheet.png\" is not an image asset"},
                             Foreign{"atext.xml", "imagePath \"empty.xml\" is not an image asset"}}) {
        SCOPED_TRACE(f.file);
        EXPECT_EQ(failureOf([&] { TextureAtlas::loadTexturePacker(f.file); }),
                  std::string("Invalid sprite sheet description: ") + f.file + ": " + f.message);
        const auto after = AtlasData::getAtlasDataByName("sheet");
        EXPECT_EQ(after ? after->_refCount : 0, count) << "no count taken on the image";
    }
    platform::Assets::setRoot(VANTREL_BIN_DIR);
}

TEST_F(AtlasTest, AtlasPrepareTileDrawsThroughItsData) {
    image(20, 10);
    TileAtlas grid("sheet", 10, 10);
    grid.prepareTile(1, 3, 4, 0, 1, 1, 0, 1, 1, 1, 0.5);
    const auto frame = endFrame();
    ASSERT_EQ(frame.size(), 1u);
    // The atlas forwards to its data: the record is x 3, y 4, tile 1, an identity matrix and the
    // colour as given.
    EXPECT_EQ(frame[0].values, (std::vector<double>{3, 4, 1, 1, 0, 0, 1, 1, 1, 1, 0.5}));
    EXPECT_EQ(grid.get_width(), 20);
    EXPECT_EQ(grid.get_height(), 10);
}

// ---- a subclass that cuts its own tiles ----

struct Ordinary {};
struct OwnCut {};

/// Cuts one tile per row, as wide as the image, and records every call of its cutting.
class RowAtlas : public TileAtlas {
    // Registers "test.RowAtlas" as the name className reports for this class.
    VANTREL_OBJECT("test.RowAtlas")
public:
    struct Cut {
        std::int32_t width, height, tileWidth, tileHeight, spacingX, spacingY;
        bool operator==(const Cut&) const = default;
    };
    // Arguments of every call to the override, in order, so a test can tell whether it ran and how
    // often.
    std::vector<Cut> cuts;

    /// TileAtlas's own prepareTiles runs in the base constructor, not this override.
    RowAtlas(Ordinary, const AtlasSource& source, std::int32_t tileWidth, std::int32_t tileHeight)
        : TileAtlas(source, tileWidth, tileHeight) {}
    // The base is built with PrepareLater and cuts nothing; once this body runs the object is a
    // RowAtlas, so the prepareTiles call reaches the override and the image is cut exactly once.
    RowAtlas(OwnCut, const AtlasSource& source, std::int32_t tileWidth, std::int32_t tileHeight,
             std::int32_t spacingX = 0, std::int32_t spacingY = 0)
        : TileAtlas(PrepareLater{}, source, tileWidth, tileHeight) {
        prepareTiles(get_width(), get_height(), tileWidth, tileHeight, spacingX, spacingY);
    }

    void prepareTiles(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight,
                      std::int32_t spacingX, std::int32_t spacingY) override {
        cuts.push_back({width, height, tileWidth, tileHeight, spacingX, spacingY});
        if (tileHeight <= 0) return;  // a size the base refuses, reached only by a fault
        // Rows step by tile height plus spacing while a whole row fits: 20 high, tiles of 8 and
        // spacing 4 give y 0 and 12, since 24 + 8 exceeds 20.
        for (std::int32_t y = 0; y + tileHeight <= height; y += tileHeight + spacingY)
            _regions.push_back(_data->createRegion(Rectangle(0, y, width, tileHeight)));
    }
};

VANTREL_DEFINE_CLASS(RowAtlas, TileAtlas)

using Cut = RowAtlas::Cut;

std::vector<Rectangle> regionRects(const TileAtlas& atlas) {
    std::vector<Rectangle> rects;
    for (const AtlasRegionPtr& r : atlas._regions) rects.push_back(tileRect(*r));
    return rects;
}

/// The base's cut of a 40 × 20 image into 10 × 10 tiles, row-major.
const std::vector<Rectangle> kGridOf40x20 = {
    Rectangle(0, 0, 10, 10),  Rectangle(10, 0, 10, 10),  Rectangle(20, 0, 10, 10),  Rectangle(30, 0, 10, 10),
    Rectangle(0, 10, 10, 10), Rectangle(10, 10, 10, 10), Rectangle(20, 10, 10, 10), Rectangle(30, 10, 10, 10),
};

TEST_F(AtlasTest, ASubclassBuiltToPrepareLaterRunsItsOwnCutOnce) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TileAtlas>(const platform::BitmapDataPtr&)> make;
        std::vector<Cut> cuts;  // the override's calls, for the subclass
        std::vector<Rectangle> rects;
    };
    const std::vector<Case> cases = {
        {"plain TileAtlas", [](const auto& b) { return std::make_shared<TileAtlas>(b, 10, 10); }, {}, kGridOf40x20},
        {"own cut", [](const auto& b) { return std::make_shared<RowAtlas>(OwnCut{}, b, 10, 10); },
         {{40, 20, 10, 10, 0, 0}}, {Rectangle(0, 0, 40, 10), Rectangle(0, 10, 40, 10)}},
        {"own cut with spacing", [](const auto& b) { return std::make_shared<RowAtlas>(OwnCut{}, b, 10, 8, 5, 4); },
         {{40, 20, 10, 8, 5, 4}}, {Rectangle(0, 0, 40, 8), Rectangle(0, 12, 40, 8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<TileAtlas> atlas = c.make(std::make_shared<BitmapData>(40, 20));
        EXPECT_EQ(regionRects(*atlas), c.rects);
        EXPECT_EQ(atlas->getRegion(1), atlas->_regions.at(1));
        // The sheet holds exactly the cut's tiles, so no second cut registered any.
        EXPECT_EQ(atlas->_data->_tilesheet.tileCount(), static_cast<int>(c.rects.size()));
        // Only RowAtlas records calls; its override ran once, with the image's 40 × 20 and the
        // constructor's sizes and spacing.
        if (const auto own = std::dynamic_pointer_cast<RowAtlas>(atlas)) {
            EXPECT_EQ(own->cuts, c.cuts);
            EXPECT_EQ(own->className(), "test.RowAtlas");
        }
    }

    // The tile size is refused as by the public constructor, before the image is counted.
    image(40, 20);
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}}) {
        // The PrepareLater path refuses zero sizes as early as the public constructor, leaving no
        // pooled data for the name.
        EXPECT_EQ(failureOf([w = w, h = h] { RowAtlas(OwnCut{}, "sheet", w, h); }),
                  "Illegal tile size, sizes cannot be 0.");
        EXPECT_FALSE(AtlasData::getAtlasDataByName("sheet"));
    }
}

TEST_F(AtlasTest, TheOrdinaryConstructorRunsTheBaseCutNeverTheOverride) {
    // C++ runs a class's own version of a virtual operation while it is being built: the
    // subclass's override is not there yet.
    const RowAtlas atlas(Ordinary{}, std::make_shared<BitmapData>(40, 20), 10, 10);
    // No recorded call: the override never ran, yet the base cut eight 10 × 10 tiles.
    EXPECT_TRUE(atlas.cuts.empty());
    EXPECT_EQ(regionRects(atlas), kGridOf40x20);
    EXPECT_EQ(atlas.className(), "test.RowAtlas");
}

// ---- regions ----

struct AtlasRegionTest : AtlasTest {
    AtlasRegionPtr region;
    // The data pointer is local; the tests reach the data through region->_parent, whose count
    // stays 1.
    void SetUp() override {
        AtlasTest::SetUp();
        auto data = AtlasData::create(std::make_shared<BitmapData>(256, 64));
        region = data->createRegion(Rectangle(128, 0, 64, 32));
    }
    std::vector<double> matrixOf(const graphics_kit::Call& c) {
        return std::vector<double>(c.values.begin() + 3, c.values.begin() + 7);
    }
};

TEST_F(AtlasRegionTest, RotatedRegionsTurnTheirRecordsIntoTheirOwnBox) {
    // The 64 x 32 region shows 32 x 64: turned about its corner, then moved down by its
    // sheet width so that it covers the box below and right of the drawing point.
    region->rotated = true;
    region->draw(10, 20, 0);
    region->drawMatrix(10, 20, 1, 0, 0, 1, 0);
    auto frame = endFrame();
    ASSERT_EQ(frame.size(), 2u);  // a fresh atlas cuts after its first tile
    for (const auto& c : frame) {
        EXPECT_EQ(c.values[0], 10);
        // y gains the region's sheet width, 20 + 64 = 84, while x stays 10.
        EXPECT_NEAR(c.values[1], 84, 1e-12);
        const std::vector<double> m = matrixOf(c), expected = {0, -1, 1, 0};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], expected[i], 1e-12);
    }
    // Turned in the sheet by both, so a mirror, a scale and an angle agree between them.
    struct Case {
        double scaleX, scaleY, angle;
    };
    // Each case draws once by scale and angle and once by the equal matrix, built below as scaleX
    // cos, -scaleY sin, scaleX sin, scaleY cos; the turned region must reach the same record both
    // ways, the second starting 11 values after the first.
    for (const Case& c : {Case{-1, 1, 0}, Case{2, 0.5, 0}, Case{1, 1, 90}, Case{-2, 3, 30}}) {
        SCOPED_TRACE(c.angle);
        nextFrame();
        region->draw(5, 7, 0, c.scaleX, c.scaleY, c.angle);
        const double t = c.angle * M_PI / 180, cs = std::cos(t), sn = std::sin(t);
        region->drawMatrix(5, 7, cs * c.scaleX, -sn * c.scaleY, sn * c.scaleX, cs * c.scaleY, 0);
        frame = endFrame();
        ASSERT_EQ(frame[0].tiles(), 2u);
        for (int i = 0; i < 7; ++i) {
            if (i == 2) continue;  // the tile index
            EXPECT_NEAR(frame[0].values[i], frame[0].values[11 + i], 1e-9) << i;
        }
    }
    // An unrotated region passes everything through.
    nextFrame();
    region->rotated = false;
    // With rotated off, the matrix and colour are recorded exactly as passed.
    region->drawMatrix(1, 2, 0.5, 0.25, -0.25, 0.5, 0, 0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(endFrame()[0].values, (std::vector<double>{1, 2, 0, 0.5, 0.25, -0.25, 0.5, 0.1, 0.2, 0.3, 0.4}));
}

TEST_F(AtlasRegionTest, ClipCutsToTheRegionAndRegistersANewTile) {
    struct Case {
        bool rotated;
        Rectangle clip, registered;
    };
    // The region: 64 × 32 at (128, 0) in the sheet; stored rotated, it shows a 32 × 64
    // picture, and a clip of the picture maps to the sheet turned: x = 64 - y - h, y = x.
    const std::vector<Case> cases = {
        {false, Rectangle(0, 0, 500, 500), Rectangle(128, 0, 64, 32)},
        {false, Rectangle(70, 40, 10, 10), Rectangle(198, 40, 0, 0)},
        {false, Rectangle(4, 8, 16, 8), Rectangle(132, 8, 16, 8)},
        {false, Rectangle(-5, -2, 10, 10), Rectangle(123, -2, 10, 10)},  // not clamped on the left and top
        {true, Rectangle(0, 0, 500, 500), Rectangle(128, 0, 64, 32)},
        {true, Rectangle(4, 8, 16, 8), Rectangle(176, 4, 8, 16)},
        {true, Rectangle(30, 60, 10, 10), Rectangle(128, 30, 4, 2)},  // cut to the shown 32 × 64
    };
    for (const Case& c : cases) {
        region->rotated = c.rotated;
        Rectangle clip = c.clip;
        // Unrotated, the clip is moved by the region's corner and its right and bottom edges cut
        // to the region: (70, 40, 10, 10) starts beyond the 64 × 32 box and registers (198, 40, 0,
        // 0). Rotated, it is cut to the shown 32 × 64 and then turned: (30, 60, 10, 10) becomes 2
        // × 4 at x 128 + 64 - 60 - 4 = 128, y 30, registered as 4 × 2.
        const AtlasRegionPtr r = region->clip(clip);
        EXPECT_EQ(clip, c.clip);  // the caller's rectangle is left alone
        EXPECT_EQ(tileRect(*r), c.registered);
        EXPECT_EQ(r->_parent, region->_parent);
        EXPECT_EQ(r->rotated, c.rotated) << "a part of a turned picture is stored turned too";
    }
    EXPECT_EQ(region->_parent->_refCount, 1);
}

TEST_F(AtlasRegionTest, TextForm) {
    EXPECT_EQ(region->toString(), "[AtlasRegion 64, 32 0]");
    auto data = AtlasData::create(std::make_shared<BitmapData>(4, 4));
    data->createRegion(Rectangle());
    // After the empty tile 0 this region takes index 1, and 100 / 3 prints as 33.33333333.
    EXPECT_EQ(data->createRegion(Rectangle(0, 0, 0.1, 100.0 / 3))->toString(), "[AtlasRegion 0.1, 33.33333333 1]");
    EXPECT_EQ(region->className(), "com.vantrel.graphics.atlas.AtlasRegion");
}

}  // namespace
