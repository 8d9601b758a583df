/*
 * Exercises AtlasData as a batcher of tile records: each prepareTile or prepareTileMatrix appends
 * one record, and the waiting records go out as one draw call when another atlas draws, a tile
 * arrives on a new layer, the rgb or alpha layout changes, or the scene ends. The TileScene
 * fixture opens a frame with nextFrame and hands back the calls captured by endFrame, each with
 * its flags, values, bitmap, tile count and smoothing. Other cases check the name pool and its
 * reference counts, the static list of instances, and disposal of a named bitmap on its last
 * release.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/reflect.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "engine/graphics_kit.hpp"
#include "engine/zod.hpp"
#include "platform/display/bitmap_data.hpp"

namespace {

using namespace vantrel;
using graphics::atlas::Atlas;
using graphics::atlas::AtlasData;
using graphics::atlas::AtlasDataPtr;
using platform::BitmapData;
using graphics_kit::Call;

struct AtlasDataTest : graphics_kit::TileScene {
    /// A counted atlas over a bitmap of its own, with one 4 × 4 tile.
    AtlasDataPtr atlas(std::uint32_t colour = 0xFFFF0000) {
        AtlasDataPtr a = AtlasData::create(std::make_shared<BitmapData>(4, 4, true, colour));
        // The region is registered as tile 0, the index that tile() and every prepareTile call
        // below draw.
        a->createRegion(platform::Rectangle(0, 0, 4, 4));
        return a;
    }
    // Scale 1, angle 0 and colour 1, 1, 1, 1 give an 11-value record when both switches are on; x
    // varies between calls so records can be told apart.
    static void tile(const AtlasDataPtr& a, std::int32_t layer, double x = 0) {
        a->prepareTile(0, x, 0, layer, 1, 1, 0, 1, 1, 1, 1);
    }
    static const BitmapData* bitmapOf(const AtlasDataPtr& a) { return a->_tilesheet.bitmap().get(); }
    static bool listed(const AtlasData* a) {
        return std::find(AtlasData::_atlases.begin(), AtlasData::_atlases.end(), a) != AtlasData::_atlases.end();
    }
};

TEST_F(AtlasDataTest, RecordsFollowTheColourAndAlphaSwitches) {
    struct Case {
        bool rgb, alpha;
        int flags;
        std::vector<double> record;
    };
    // Each row is the record of the prepareTile below: x 5, y 6, tile 0, the matrix 2, 0, 0, 3
    // from scales 2 and 3, then the colour; rgb off drops the three colour values and alpha off
    // drops 0.4, giving 11, 10, 8 and 7 values, while the flags lose 0x04 and 0x08 from 0x1C.
    const std::vector<Case> cases = {
        {true, true, 0x1C, {5, 6, 0, 2, 0, 0, 3, 0.1, 0.2, 0.3, 0.4}},
        {true, false, 0x14, {5, 6, 0, 2, 0, 0, 3, 0.1, 0.2, 0.3}},
        {false, true, 0x18, {5, 6, 0, 2, 0, 0, 3, 0.4}},
        {false, false, 0x10, {5, 6, 0, 2, 0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        nextFrame();
        AtlasDataPtr a = atlas();
        EXPECT_EQ(a->set_rgb(c.rgb), c.rgb);
        EXPECT_EQ(a->set_alpha(c.alpha), c.alpha);
        EXPECT_EQ(a->_renderFlags, c.flags);
        EXPECT_EQ(a->get_rgb(), c.rgb);
        EXPECT_EQ(a->get_alpha(), c.alpha);
        // Colours go in as passed, unclamped.
        a->prepareTile(0, 5, 6, 0, 2, 3, 0, 0.1, 0.2, 0.3, 0.4);
        const auto frame = endFrame();
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(frame[0].flags, c.flags);
        EXPECT_EQ(frame[0].values, c.record);
    }
}

TEST_F(AtlasDataTest, AngleTurnsTheTileCounterClockwise) {
    AtlasDataPtr a = atlas();
    struct Case {
        double scaleX, scaleY, angle;
        double m[4];
    };
    const std::vector<Case> cases = {
        {1, 1, 0, {1, 0, 0, 1}},
        {2, 3, 0, {2, 0, 0, 3}},
        {1, 1, 90, {0, -1, 1, 0}},
        {2, 3, 90, {0, -3, 2, 0}},  // each sine takes the other axis's scale
        {1, 1, 180, {-1, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        nextFrame();
        a->prepareTile(0, 0, 0, 0, c.scaleX, c.scaleY, c.angle, 1, 1, 1, 1);
        const auto frame = endFrame();
        ASSERT_EQ(frame.size(), 1u);
        // values[3] to values[6] hold scaleX cos, -scaleY sin, scaleX sin, scaleY cos; at 90° with
        // scales 2 and 3 that is 0, -3, 2, 0.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(frame[0].values[3 + i], c.m[i], 1e-12) << i;
        if (c.angle == 0) {
            // EXPECT_NEAR accepts -0, so the sign is checked here: an unturned tile must carry +0,
            // not the -0 that negating scaleY × sin 0 would give.
            EXPECT_TRUE(frame[0].values[4] == 0 && !std::signbit(frame[0].values[4]));
        }
    }
    // A matrix record goes in unchanged.
    nextFrame();
    a->prepareTileMatrix(0, 0, 7, 8, 0.5, 0.25, -0.25, 0.5, 1, 1, 1, 0.5);
    EXPECT_EQ(endFrame()[0].values, (std::vector<double>{7, 8, 0, 0.5, 0.25, -0.25, 0.5, 1, 1, 1, 0.5}));
}

TEST_F(AtlasDataTest, BatchesAreCutByAtlasAndLayerChanges) {
    AtlasDataPtr a = atlas(), b = atlas();
    // Presetting the layer keeps the first tile from cutting a batch as a fresh atlas's first
    // layer change would, so only atlas switches split these calls.
    a->_layerIndex = 3;
    tile(a, 3);
    tile(a, 3);
    tile(b, 3);
    tile(a, 3);
    auto frame = endFrame();
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0].bitmap, bitmapOf(a));
    EXPECT_EQ(frame[0].tiles(), 2u);
    EXPECT_EQ(frame[1].bitmap, bitmapOf(b));
    EXPECT_EQ(frame[1].tiles(), 1u);
    EXPECT_EQ(frame[2].bitmap, bitmapOf(a));
    EXPECT_EQ(frame[2].tiles(), 1u);
    EXPECT_FALSE(AtlasData::_lastAtlas);

    // Same atlas, layer 2 then 1: the batch goes out before the layer is recorded.
    nextFrame();
    a->_layerIndex = 2;
    tile(a, 2);
    tile(a, 1);
    EXPECT_EQ(a->_layerIndex, 1);
    frame = endFrame();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0].tiles(), 1u);
}

TEST_F(AtlasDataTest, AFreshAtlasRecordsItsLayerOnlyFromItsSecondTile) {
    AtlasDataPtr a = atlas();
    std::vector<std::size_t> tilesPerCall[2];
    for (auto& frameTiles : tilesPerCall) {
        nextFrame();
        // A fresh atlas does not store its first tile's layer, so in the first frame the second
        // tile sees a change and cuts the batch; by the second frame layer 0 is stored and both
        // tiles share one call.
        tile(a, 0, 1);
        tile(a, 0, 2);
        for (const Call& c : endFrame()) frameTiles.push_back(c.tiles());
    }
    EXPECT_EQ(tilesPerCall[0], (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(tilesPerCall[1], (std::vector<std::size_t>{2}));
}

TEST_F(AtlasDataTest, EndSceneWithoutTilesMakesNoCall) {
    EXPECT_TRUE(endFrame().empty());
    nextFrame();
    AtlasDataPtr a = atlas();
    // An open batch with no records: ending the scene clears the pointer without sending an empty
    // call.
    AtlasData::_lastAtlas = a;  // open but empty
    EXPECT_TRUE(endFrame().empty());
    EXPECT_FALSE(AtlasData::_lastAtlas);
}

TEST_F(AtlasDataTest, BlendFlagAndWritesByName) {
    AtlasDataPtr a = atlas();
    EXPECT_EQ(a->get_blend(), AtlasData::BLEND_NONE);
    struct Case {
        std::int32_t value;
        int flags;
        std::int32_t reads;
    };
    // set_blend echoes any argument, but the flags keep one additive bit, 0x10000: BLEND_ADD and 1
    // both set it, BLEND_NORMAL and BLEND_NONE both clear it, and the getter reports 0x10000 or -1
    // from that bit alone.
    for (const Case& c : {Case{AtlasData::BLEND_ADD, 0x1001C, 0x10000}, Case{1, 0x1001C, 0x10000},
                          Case{AtlasData::BLEND_NORMAL, 0x1C, -1}, Case{AtlasData::BLEND_ADD, 0x1001C, 0x10000},
                          Case{AtlasData::BLEND_NONE, 0x1C, -1}}) {
        EXPECT_EQ(a->set_blend(c.value), c.value);
        EXPECT_EQ(a->_renderFlags, c.flags) << c.value;
        EXPECT_EQ(a->get_blend(), c.reads);
    }
    // Named writes go through the same setters: additive blend with both switches off leaves
    // 0x10010, and the boolean fields follow.
    EXPECT_TRUE(reflect::set(*a, "blend", Value(std::int32_t{0x10000})));
    EXPECT_TRUE(reflect::set(*a, "rgb", Value(false)));
    EXPECT_TRUE(reflect::set(*a, "alpha", Value(false)));
    EXPECT_EQ(a->_renderFlags, 0x10010);
    EXPECT_FALSE(a->_flagRGB);
    EXPECT_FALSE(a->_flagAlpha);
    EXPECT_EQ(std::get<std::int32_t>(*reflect::get(*a, "blend")), 0x10000);
}

TEST_F(AtlasDataTest, SwitchingTheLayoutWithRecordsWaitingFlushesThemFirst) {
    AtlasDataPtr a = atlas();
    tile(a, 0);
    a->set_rgb(false);
    tile(a, 0);
    a->set_alpha(false);
    a->set_alpha(false);  // unchanged: nothing to flush
    tile(a, 0);
    const auto frame = endFrame();
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0].flags, 0x1C);
    EXPECT_EQ(frame[0].values.size(), 11u);
    EXPECT_EQ(frame[1].flags, 0x18);
    EXPECT_EQ(frame[1].values.size(), 8u);
    EXPECT_EQ(frame[2].flags, 0x10);
    EXPECT_EQ(frame[2].values.size(), 7u);
}

TEST_F(AtlasDataTest, ANamedImageIsPooledAndCountedABitmapIsNot) {
    auto picture = std::make_shared<BitmapData>(8, 8, true, 0xFF00FF00);
    ZOD::_bitmap["pic"] = picture;
    // Both overloads reach the same pooled instance, and each creation adds one to its count.
    AtlasDataPtr first = AtlasData::create("pic"), second = AtlasData::create(std::string("pic"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->_refCount, 2);
    EXPECT_EQ(first->_name, "pic");
    EXPECT_EQ(AtlasData::getAtlasDataByName("pic"), first);
    EXPECT_EQ(first->_refCount, 2);  // look-ups do not count

    first->destroy();
    EXPECT_EQ(AtlasData::getAtlasDataByName("pic"), first);
    EXPECT_FALSE(picture->disposed());
    // The last release empties the pool entry, disposes the bitmap, drops the name from
    // ZOD::_bitmap and takes the instance off the list.
    first->destroy();
    EXPECT_FALSE(AtlasData::getAtlasDataByName("pic"));
    EXPECT_TRUE(picture->disposed());
    EXPECT_FALSE(ZOD::_bitmap.count("pic"));
    EXPECT_FALSE(listed(first.get()));
    // The name pooled again: a stray release of the old instance leaves the new one alone.
    auto again = std::make_shared<BitmapData>(8, 8);
    ZOD::_bitmap["pic"] = again;
    AtlasDataPtr renewed = AtlasData::create("pic");
    EXPECT_NE(renewed, first);
    // The old instance is no longer pooled, so its further destroy must touch neither the new
    // instance under the same name nor that instance's bitmap.
    first->destroy();
    EXPECT_EQ(AtlasData::getAtlasDataByName("pic"), renewed);
    EXPECT_FALSE(again->disposed());

    // A bitmap: a new unpooled instance per call; releasing it disposes nothing.
    auto bitmap = std::make_shared<BitmapData>(4, 4);
    // A bitmap source bypasses the pool: each call gives an unnamed instance with a count of 1,
    // and releasing one leaves the caller's bitmap undisposed.
    AtlasDataPtr b1 = AtlasData::create(bitmap), b2 = AtlasData::create(bitmap);
    EXPECT_NE(b1, b2);
    EXPECT_FALSE(b1->_name);
    EXPECT_EQ(b1->_refCount, 1);
    b1->destroy();
    EXPECT_FALSE(bitmap->disposed());
    EXPECT_FALSE(listed(b1.get()));
    EXPECT_TRUE(listed(b2.get()));

    // No image: nothing made, pooled or counted.
    EXPECT_FALSE(AtlasData::create("no such image"));
    EXPECT_FALSE(AtlasData::getAtlasDataByName("no such image", true));
    EXPECT_FALSE(AtlasData::_dataPool.count("no such image"));
}

TEST_F(AtlasDataTest, TheListIsInConstructionOrderAndOwnsNothing) {
    const std::size_t before = AtlasData::_atlases.size();
    AtlasDataPtr a = atlas(), b = atlas(), c = atlas();
    ASSERT_EQ(AtlasData::_atlases.size(), before + 3);
    EXPECT_EQ(AtlasData::_atlases[before], a.get());
    EXPECT_EQ(AtlasData::_atlases[before + 2], c.get());
    // Dropped by its last user without destroy: it leaves the list when it is freed.
    std::weak_ptr<AtlasData> watch = b;
    b.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(AtlasData::_atlases.size(), before + 2);

    // destroyAll empties the list and sets the count of an instance still held here to 0.
    AtlasData::destroyAll();
    EXPECT_TRUE(AtlasData::_atlases.empty());
    EXPECT_EQ(a->_refCount, 0);
}

TEST_F(AtlasDataTest, AnOpenBatchOutlivesTheRelease) {
    // A named atlas destroyed with its batch open: the batch still goes out at the end of
    // the frame, and the disposed bitmap then draws nothing.
    ZOD::_bitmap["pic"] = std::make_shared<BitmapData>(4, 4, true, 0xFF0000FF);
    AtlasDataPtr named = AtlasData::create("pic");
    named->createRegion(platform::Rectangle(0, 0, 4, 4));
    tile(named, 0);
    named->destroy();
    named.reset();
    auto frame = endFrame();
    ASSERT_EQ(frame.size(), 1u);
    BitmapData out(4, 4, true, 0);
    // The scene's sprite is drawn onto a blank bitmap so the pixel shows what the flushed tile
    // left.
    out.draw(*scene->sprite);
    EXPECT_EQ(out.getPixel32(1, 1), 0u);

    // An atlas whose every user let go mid-frame still flushes from a live object and
    // its tile still shows.
    nextFrame();
    AtlasDataPtr own = atlas(0xFF00FF00);
    tile(own, 0);
    std::weak_ptr<AtlasData> watch = own;
    // The open batch still holds the atlas after this reset; endFrame flushes its record, after
    // which the weak pointer expires.
    own.reset();
    EXPECT_FALSE(watch.expired());
    frame = endFrame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_TRUE(watch.expired());
    out.draw(*scene->sprite);
    EXPECT_EQ(out.getPixel32(1, 1), 0xFF00FF00u);
}

TEST_F(AtlasDataTest, TilesOutsideARenderPassAreDroppedNotDrawn) {
    AtlasDataPtr a = atlas();
    AtlasData::endScene();
    scene.reset();  // the scene goes away: no sprite to draw into
    EXPECT_EQ(AtlasData::_scene, nullptr);
    tile(a, 0);
    // The record waits in the array; endScene with no scene discards it by resetting the index to
    // 0, making no call.
    EXPECT_EQ(a->_dataIndex, 11);
    AtlasData::endScene();
    EXPECT_EQ(a->_dataIndex, 0);
}

TEST_F(AtlasDataTest, RecordArrayIsReusedAcrossFrames) {
    AtlasDataPtr a = atlas();
    for (int frame = 0; frame < 3; ++frame) {
        nextFrame();
        for (int i = 0; i < 5; ++i) tile(a, 0, i);
        endFrame();
    }
    const double* storage = a->_data.data();
    nextFrame();
    for (int i = 0; i < 5; ++i) tile(a, 0, i);
    const auto frame = endFrame();
    // Flushing resets only the write index: the array keeps its storage and its 55 doubles, 5
    // records of 11.
    EXPECT_EQ(a->_data.data(), storage);
    EXPECT_EQ(a->_data.size(), 55u);
    EXPECT_EQ(frame.back().values[0 + 4 * 11], 4);
}

TEST_F(AtlasDataTest, SmoothingComesFromTheAtlasSwitch) {
    AtlasDataPtr a = atlas();
    // The static Atlas::smooth reaches each call's smoothing flag.
    Atlas::smooth = true;
    tile(a, 0);
    EXPECT_TRUE(endFrame()[0].smooth);
}

}  // namespace
