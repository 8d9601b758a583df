/*
 * Tests Image on both render paths. In BUFFER mode an image is blit: it bakes tint and flip into
 * its own _buffer and draws by copy or by matrix. In HARDWARE mode it holds an atlas region and
 * adds one 11-value drawTiles record, read back through graphics_kit. Also covers construction
 * from each source kind, clamping of colour and alpha, flip mirrors shared by key through
 * Image::_flips, the rect and circle factories, reference counts on AtlasData, and values that are
 * not finite. Full scenes are then shot offscreen in both modes and compared pixel by pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/reflect.hpp"
#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/atlas/texture_atlas.hpp"
#include "engine/graphics/atlas/tile_atlas.hpp"
#include "engine/graphics/image.hpp"
#include "engine/scene.hpp"
#include "engine/screen.hpp"
#include "engine/graphics_kit.hpp"
#include "engine/zod.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/internal/runtime.hpp"
#include "support/pixel_probe.hpp"
#include "support/harness.hpp"

namespace {

using namespace vantrel;
using graphics::Image;
using graphics::ImagePtr;
using graphics::atlas::Atlas;
using graphics::atlas::AtlasData;
using platform::BitmapData;
using platform::BitmapDataPtr;
using platform::Point;
using platform::Rectangle;
using pixel_probe::hex;

using graphics_kit::failureOf;

/// A distinct opaque colour per pixel.
std::uint32_t px(int x, int y) {
    // Red is x × 40, green y × 60, blue 0x80, with alpha opaque, so (0, 0) is 0xFF000080 and (1,
    // 1) is 0xFF283C80.
    return 0xFF000080u | static_cast<std::uint32_t>(x * 40) << 16 | static_cast<std::uint32_t>(y * 60) << 8;
}

BitmapDataPtr picture(int w = 6, int h = 4) {
    auto b = std::make_shared<BitmapData>(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->setPixel32(x, y, px(x, y));
    return b;
}

// Whether an AtlasData is still in the global list, which is how release on destroy is observed.
bool listed(const AtlasData* a) {
    return std::find(AtlasData::_atlases.begin(), AtlasData::_atlases.end(), a) != AtlasData::_atlases.end();
}

struct ImageBuffer : graphics_kit::TileScene {
    // Switches to BUFFER mode, where images are blit; the base fixture starts in HARDWARE.
    void SetUp() override { start(RenderMode::BUFFER); }
};

struct ImageHardware : graphics_kit::TileScene {
    Point point, camera;
    /// The one record the image appends for the reference point (x, y).
    std::vector<double> record(Image& image, double x, double y) {
        // Opens a frame, draws at (x, y) with camera 0, and closes the frame. The record is
        // returned only when the frame holds exactly one call with one tile, so an empty result
        // means nothing was drawn.
        nextFrame();
        point.setTo(x, y);
        camera.setTo(0, 0);
        image.renderAtlas(0, point, camera);
        const auto frame = endFrame();
        if (frame.size() != 1 || frame[0].tiles() != 1) return {};
        return frame[0].values;
    }
};

// ---- construction ----

TEST_F(ImageBuffer, AZeroClipTakesTheSourceSizeIntoTheCallersRectangle) {
    // A zero width or height in the clip is replaced by the source's size, and the change is
    // written back into the caller's rectangle.
    auto source = picture(32, 16);
    Rectangle clip(0, 0, 0, 0);
    Image whole(source, &clip);
    EXPECT_EQ(clip, Rectangle(0, 0, 32, 16));
    EXPECT_EQ(whole.get_clipRect(), clip);
    EXPECT_EQ(whole.get_width(), 32);
    EXPECT_EQ(whole._buffer->getPixel32(31, 15), px(31, 15));

    // Only the height is zero here, so the width 8 stays and the height becomes the source's full
    // 16 even though the clip starts at y 2.
    Rectangle part(4, 2, 8, 0);
    Image cut(source, &part);
    EXPECT_EQ(part, Rectangle(4, 2, 8, 16));
    EXPECT_EQ(cut.get_width(), 8);
    // The buffer's first pixel is source pixel (4, 2): the buffer holds only the clipped part.
    EXPECT_EQ(cut._buffer->getPixel32(0, 0), px(4, 2));
    EXPECT_TRUE(cut.blit);
}

TEST_F(ImageBuffer, SourcesThatGiveNothingFail) {
    // A null pointer, an unknown name and an empty bitmap pointer all fail with the same message.
    EXPECT_EQ(failureOf([] { Image(nullptr); }), "Invalid source image.");
    EXPECT_EQ(failureOf([] { Image("no such image"); }), "Invalid source image.");
    EXPECT_EQ(failureOf([] { Image image{BitmapDataPtr()}; }), "Invalid source image.");
    start(RenderMode::HARDWARE);
    EXPECT_EQ(failureOf([] { Image(nullptr); }), "Invalid source image.");
    EXPECT_EQ(failureOf([] { Image("no such image"); }), "Invalid source image.");
    // The name is registered as a bitmap so the atlas can be built; the failure below comes from
    // the undefined region name alone.
    ZOD::_bitmap["sheet"] = picture(20, 10);
    auto atlas = std::make_shared<graphics::atlas::TextureAtlas>("sheet");
    EXPECT_EQ(failureOf([&] { Image(atlas, nullptr, "nope"); }), "Region has not be defined yet: nope");
}

TEST_F(ImageHardware, EachSourceKindGivesARegion) {
    ZOD::_bitmap["sheet"] = picture(20, 10);
    auto texture = std::make_shared<graphics::atlas::TextureAtlas>("sheet");
    texture->defineRegion("eye", Rectangle(2, 2, 4, 3));
    auto tiles = std::make_shared<graphics::atlas::TileAtlas>("sheet", 5, 5);
    auto bitmap = picture(7, 3);
    struct Case {
        const char* what;
        graphics::ImageSource source;
        std::string name;
        double width, height;
        std::string key;  // the flip key
    };
    // The flip key in _class is the region name or image name when one is given. An unnamed bitmap
    // gets its class key, and a tile atlas or bare region gets an empty key.
    const std::vector<Case> cases = {
        {"texture atlas", texture, "eye", 4, 3, "eye"},
        {"tile atlas", tiles, "", 5, 5, ""},
        {"region", texture->getRegion("eye"), "", 4, 3, ""},
        {"image name", "sheet", "", 20, 10, "sheet"},
        {"bitmap", bitmap, "", 7, 3, "platform.display.BitmapData"},
        {"named bitmap", bitmap, "mine", 7, 3, "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In HARDWARE mode each image is on the tile path and has no buffer of its own.
        Image image(c.source, nullptr, c.name);
        EXPECT_FALSE(image.blit);
        EXPECT_EQ(image.get_clipRect(), Rectangle(0, 0, c.width, c.height));
        EXPECT_EQ(image._class, c.key);
        EXPECT_FALSE(image._buffer);
    }
}

// ---- tint and properties ----

TEST_F(ImageBuffer, ColourAndAlphaKeepTheirRangesAndBakeTheTint) {
    Image image(std::make_shared<BitmapData>(2, 1, true, 0xFFFFFFFF));
    EXPECT_EQ(image._tint, nullptr);
    // Colour keeps 24 bits, so 0x12345678 is stored as 0x345678, and red becomes 0x34 / 255.
    EXPECT_EQ(image.set_color(0x12345678), 0x345678);
    EXPECT_DOUBLE_EQ(image._red, 0x34 / 255.0);
    const auto version = image._buffer->version();
    // Setting the colour it already has leaves the buffer's version unchanged, so nothing was
    // rebuilt.
    EXPECT_EQ(image.set_color(0x345678), 0x345678);
    EXPECT_EQ(image._buffer->version(), version);  // unchanged: nothing rebuilt
    struct Case {
        double in, stored;
    };
    // Alpha is clamped to [0, 1].
    for (const Case& c : {Case{1.5, 1}, Case{-1, 0}, Case{0.25, 0.25}}) EXPECT_EQ(image.set_alpha(c.in), c.stored);

    image.set_color(0x808080);
    image.set_alpha(0.5);
    ASSERT_NE(image._tint, nullptr);
    // White tinted with 0x808080 gives 255 × 128 / 255 = 128 per channel, with alpha 0.5 as 0x80,
    // so 0x80808080 within 1.
    EXPECT_TRUE(pixel_probe::near(image._buffer->getPixel32(0, 0), 0x80808080, 1));
    image.set_color(0xFFFFFF);
    image.set_alpha(1);
    // White at full alpha drops the tint, and the buffer is copied again from the untinted source.
    EXPECT_EQ(image._tint, nullptr);
    EXPECT_EQ(image._buffer->getPixel32(1, 0), 0xFFFFFFFFu);  // rebuilt from the source
}

TEST_F(ImageBuffer, OriginAndScaledSizes) {
    Image image(picture(5, 5));
    image.x = 10;
    // centerOO sets the origin to the truncated half size (5 / 2 = 2) and moves x left by it: 10 -
    // 2 = 8.
    image.centerOO();
    EXPECT_EQ(image.originX, 2);
    EXPECT_EQ(image.originY, 2);
    EXPECT_EQ(image.x, 8);
    Image wide(picture(50, 4));
    wide.set_scale(2);
    // scaledWidth = width × scaleX × scale, so 100 / (50 × 2) gives scaleX 1, and 4 / (4 × 2)
    // gives 0.5 for the height.
    EXPECT_EQ(wide.set_scaledWidth(100), 1);
    EXPECT_EQ(wide.scaleX, 1);
    EXPECT_EQ(wide.get_scaledWidth(), 100);
    EXPECT_EQ(wide.set_scaledHeight(4), 0.5);
}

TEST_F(ImageBuffer, WritesByNameRunTheSetters) {
    Image image(picture());
    struct Case {
        const char* name;
        Value in;
        std::function<double()> reads;
        double expected;
    };
    // The cases run in order on one image, so "scaledWidth" sees the scale of 2 written just
    // before: 24 / (6 × 2) = 2.
    const std::vector<Case> cases = {
        {"alpha", Value(1.5), [&] { return image.get_alpha(); }, 1},
        {"scale", Value(2.0), [&] { return image.get_scale(); }, 2},
        {"color", Value(std::int32_t(0x7F123456)), [&] { return image.get_color(); }, 0x123456},
        {"scaledWidth", Value(24.0), [&] { return image.scaleX; }, 2},
        {"angle", Value(30.0), [&] { return image.angle; }, 30},
        {"visible", Value(false), [&] { return image.get_visible(); }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(reflect::set(image, c.name, c.in)) << c.name;
        EXPECT_EQ(c.reads(), c.expected) << c.name;
    }
    EXPECT_EQ(reflect::toNumber(reflect::get(image, "width")), 6);
    EXPECT_EQ(image.className(), "com.vantrel.graphics.Image");
}

// ---- software path ----

TEST_F(ImageBuffer, CopyPathAndMatrixPath) {
    auto source = std::make_shared<BitmapData>(2, 2, true, 0);
    const std::uint32_t tl = 0xFFFF0000, tr = 0xFF00FF00, bl = 0xFF0000FF, br = 0x80FFFFFF;
    source->setPixel32(0, 0, tl);
    source->setPixel32(1, 0, tr);
    source->setPixel32(0, 1, bl);
    source->setPixel32(1, 1, br);
    struct Case {
        const char* what;
        std::function<void(Image&)> set;
        double px, py;
        std::vector<pixel_probe::Probe> probes;
    };
    const std::uint32_t under = 0xFF000000;
    // Without scale, angle or blend the pixels are copied, and the half-alpha white corner merges
    // over black to 0xFF808080.
    const std::vector<Case> cases = {
        {"copy, alpha merged", [](Image&) {}, 3, 4,
         {{3, 4, tl}, {4, 4, tr}, {3, 5, bl}, {4, 5, 0xFF808080}, {5, 5, under}}},
        {"scale 2 about the origin", [](Image& i) { i.scaleX = 2; i.originX = 1; }, 3, 4,
         {{1, 4, tl}, {2, 4, tl}, {3, 4, tr}, {4, 4, tr}, {5, 4, under}}},
        {"a quarter turn counter-clockwise about the origin",
         [](Image& i) { i.angle = 90; i.originX = i.originY = 1; }, 8, 8,
         {{7, 7, tr}, {8, 7, 0xFF808080}, {7, 8, tl}, {8, 8, bl}}},
        {"a blend takes the matrix draw", [](Image& i) { i.blend = platform::BlendMode::ADD; }, 3, 4,
         {{3, 4, tl}, {4, 4, tr}, {5, 4, under}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image(source);
        c.set(image);
        BitmapData target(12, 12, true, under);
        Point point(c.px, c.py), camera;
        image.render(&target, point, camera);
        pixel_probe::expectProbes(target, c.probes, 1);
    }
    Image image(source);
    Point point, camera;
    // With a null target, render returns without drawing.
    image.render(nullptr, point, camera);  // no target: nothing to draw into
}

TEST_F(ImageBuffer, FlippingNeedsAKeyAndSharesTheMirror) {
    auto source = picture();
    Image unnamed(source);
    // Without a flip key the setter returns true, but the image stays unflipped.
    EXPECT_TRUE(unnamed.set_flipped(true));
    EXPECT_FALSE(unnamed.get_flipped());

    Image named(source, nullptr, "pic");
    EXPECT_TRUE(named.set_flipped(true));
    EXPECT_TRUE(named.get_flipped());
    // The named image's buffer row is the source row reversed: pixel x is source pixel 5 - x.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(named._buffer->getPixel32(x, 1), px(5 - x, 1)) << x;
    ASSERT_TRUE(Image::_flips.count("pic"));
    Image other(picture(), nullptr, "pic");
    other.set_flipped(true);
    // A second image with the key "pic" takes the cached mirror as its source, even though its own
    // bitmap is a different object.
    EXPECT_EQ(other._source, Image::_flips["pic"]);
    // Unflipping puts back the image's original source and rebuilds the buffer from it.
    EXPECT_FALSE(named.set_flipped(false));
    EXPECT_EQ(named._source, source);
    EXPECT_EQ(named._buffer->getPixel32(0, 0), px(0, 0));

    Image emptied(source, nullptr, "other");
    // With no source there is nothing to mirror: the flag is set and no cache entry is made.
    emptied.setBitmapSource(nullptr);
    EXPECT_TRUE(emptied.set_flipped(true));  // nothing to mirror: only the flag
    EXPECT_FALSE(Image::_flips.count("other"));
}

/// A 12 x 4 strip of three 4-column bands: red, blue, green.
BitmapDataPtr strip() {
    // Three 4-column bands, so every column shows which band it came from.
    auto b = std::make_shared<BitmapData>(12, 4, true, 0);
    const std::uint32_t bands[] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x) b->setPixel32(x, y, bands[x / 4]);
    return b;
}

TEST_F(ImageBuffer, AFlippedClipShowsItsOwnPixelsMirrored) {
    struct Case {
        Rectangle clip;
        std::vector<std::uint32_t> row;  // left to right once flipped
    };
    const std::uint32_t r = 0xFFFF0000, b = 0xFF0000FF, g = 0xFF00FF00;
    // Only the clip is mirrored: columns 0 to 5 hold r r r r b b and give b b r r r r; columns 6
    // to 11 give g g g g b b; columns 3 and 4 (r, b) give b, r.
    const Case cases[] = {
        {Rectangle(0, 0, 6, 4), {b, b, r, r, r, r}},
        {Rectangle(6, 0, 6, 4), {g, g, g, g, b, b}},
        {Rectangle(3, 1, 2, 2), {b, r}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip.x);
        // Clears the shared mirror cache, since every case uses the key "strip" and would
        // otherwise take the previous clip's mirror.
        Image::staticInit();
        Rectangle clip = c.clip;
        Image image(strip(), &clip, "strip");
        image.set_flipped(true);
        for (std::size_t x = 0; x < c.row.size(); ++x)
            EXPECT_EQ(hex(image._buffer->getPixel32(static_cast<int>(x), 0)), hex(c.row[x])) << x;
        image.set_flipped(false);
        // Unflipped, the first pixel is again the strip's pixel at the clip's left edge.
        EXPECT_EQ(hex(image._buffer->getPixel32(0, 0)), hex(strip()->getPixel32(static_cast<int>(c.clip.x), 0)));
    }
}

TEST_F(ImageBuffer, MadeRectanglesAndCircles) {
    struct Case {
        std::function<void()> make;
        const char* message;
    };
    // The factories reject a zero size or radius and a negative one, each with its own message.
    const std::vector<Case> cases = {
        {[] { Image::createRect(0, 10); }, "Illegal rect, sizes cannot be 0."},
        {[] { Image::createRect(10, 0); }, "Illegal rect, sizes cannot be 0."},
        {[] { Image::createRect(-4, 10); }, "Illegal rect, sizes cannot be negative."},
        {[] { Image::createCircle(0); }, "Illegal circle, radius cannot be 0."},
        {[] { Image::createCircle(-3); }, "Illegal circle, radius cannot be negative."},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.make), c.message);

    ImagePtr rect = Image::createRect(3, 2, 0x00FF00, 0.5);
    EXPECT_EQ(rect->get_width(), 3);
    // A green 3 × 2 rect at alpha 0.5 stores 0x8000FF00 within 1.
    EXPECT_TRUE(pixel_probe::near(rect->_buffer->getPixel32(2, 1), 0x8000FF00, 1));
    ImagePtr disc = Image::createCircle(200);
    // A circle's image is twice the radius on each side, opaque white at the centre and
    // transparent in the corner.
    EXPECT_EQ(disc->get_width(), 400);
    EXPECT_EQ(disc->get_height(), 400);
    EXPECT_EQ(disc->_buffer->getPixel32(200, 200), 0xFFFFFFFFu);
    EXPECT_EQ(disc->_buffer->getPixel32(0, 0), 0u);
}

// ---- hardware path ----

TEST_F(ImageHardware, UprightRecordsAreFlooredToScreenPixels) {
    ImagePtr image = std::make_shared<Image>(picture(10, 6));
    struct Case {
        const char* what;
        double scale, originX, fullScale;
        bool flipped;
        double x, recX, recScaleX;
    };
    // The record's x is floor(reference × full scale − origin × scale), moved right by the scaled
    // width when flipped. Plain gives 10.7 → 10 and origin 5 at scale 2 gives 0.7 → 0. Flipped
    // gives 10.7 - 10 + 20 = 20.7 → 20. Full scale 2 gives 21.4 → 21, and -0.5 floors to -1.
    const std::vector<Case> cases = {
        {"plain", 1, 0, 1, false, 10.7, 10, 1},
        {"scale 2 about origin 5", 2, 5, 1, false, 10.7, 0, 2},
        {"negative reference point", 1, 0, 1, false, -0.5, -1, 1},
        {"flipped: moved right by the scaled width", 1, 0, 1, true, 10.7, 20, -1},
        {"flipped at scale 2", 2, 5, 1, true, 10.7, 20, -2},
        {"full scale 2", 1, 0, 2, false, 10.7, 21, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One image serves every case, so each case sets the scale, origin, flip and screen scale
        // afresh.
        image->set_scale(c.scale);
        image->originX = c.originX;
        image->_flipped = c.flipped;
        ZOD::screen->set_scale(c.fullScale);
        const auto r = record(*image, c.x, 3.2);
        // Records 3 to 6 hold the matrix entries, and 7 to 10 the red, green and blue tint and the
        // alpha.
        ASSERT_EQ(r.size(), 11u);
        EXPECT_EQ(r[0], c.recX);
        EXPECT_EQ(r[1], std::floor(3.2 * c.fullScale));
        EXPECT_EQ(r[3], c.recScaleX);
        EXPECT_EQ(r[6], c.scale * c.fullScale);
    }
}

TEST_F(ImageHardware, TurnedRecordsCarryTheMatrixAndATruncatedOffset) {
    ImagePtr image = std::make_shared<Image>(picture(10, 6));
    image->set_color(0x336699);
    image->set_alpha(0.5);
    image->angle = 90;
    image->originX = 5;
    image->originY = 3;
    // The quarter turn moves origin (5, 3) to an offset of (-3, +5), giving 97 and 55. The matrix
    // is (0, -1, 1, 0), and the tint is carried as fractions of 255.
    auto r = record(*image, 100, 50);
    ASSERT_EQ(r.size(), 11u);
    const std::vector<double> expected = {97, 55, 0, 0, -1, 1, 0, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0.5};
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], expected[i], 1e-12) << i;
    // Toward zero, not down.
    image->originX = image->originY = 0;
    // A turned record truncates its offset toward zero: -3.7 gives -3, where the upright path's
    // floor would give -4.
    r = record(*image, -3.7, 3.7);
    EXPECT_EQ(r[0], -3);
    EXPECT_EQ(r[1], 3);
    // Flipped with a turn: mirrored about the origin's vertical line.
    image->_flipped = true;
    image->originX = 5;
    r = record(*image, 100, 50);
    EXPECT_NEAR(r[3], 0, 1e-12);
    EXPECT_NEAR(r[4], 1, 1e-12);
    EXPECT_EQ(r[0], 100);
    EXPECT_EQ(r[1], 45);
}

TEST_F(ImageHardware, AHiddenRegionOrAReleasedOneDrawsNothing) {
    ImagePtr image = Image::createRect(4, 4, 0xFF0000, 0.25);
    auto r = record(*image, 0, 0);
    ASSERT_EQ(r.size(), 11u);
    // A createRect image keeps its colour and alpha in the record, not in pixels: 1, 0, 0 and
    // 0.25.
    EXPECT_EQ((std::vector<double>(r.begin() + 7, r.end())), (std::vector<double>{1, 0, 0, 0.25}));
    image->destroy();
    // After destroy the image draws nothing, and a second destroy is tolerated.
    EXPECT_TRUE(record(*image, 0, 0).empty());
    image->destroy();  // once only
}

TEST_F(ImageHardware, ImagesOfTheirOwnBitmapsReleaseTheirAtlasData) {
    const std::size_t baseline = AtlasData::_atlases.size();
    for (int i = 0; i < 50; ++i) {
        ImagePtr circle = Image::createCircle(20);
        ImagePtr rect = Image::createRect(8, 8);
        Rectangle clip(1, 1, 4, 4);
        Image clipped(picture(), &clip);
        // Each circle, rect and clipped image owns one AtlasData while it lives, and each
        // iteration's three are released when it ends.
        EXPECT_EQ(AtlasData::_atlases.size(), baseline + 3);
    }
    EXPECT_EQ(AtlasData::_atlases.size(), baseline);

    // Released on destroy, before the image itself goes.
    ImagePtr circle = Image::createCircle(5);
    AtlasData* data = circle->_region->_parent.get();
    // The circle's atlas data has one reference, its image's, and destroy removes it from the list
    // at once.
    EXPECT_EQ(data->_refCount, 1);
    circle->destroy();
    EXPECT_FALSE(listed(data));

    // Images of a pooled name take a count each and leave the pool alone.
    ZOD::_bitmap["sheet"] = picture(20, 10);
    {
        Image a("sheet"), b("sheet");
        // Two images of the pooled name each take a count on the same AtlasData. When they go, the
        // data stays listed and the pooled bitmap is not disposed.
        EXPECT_EQ(AtlasData::getAtlasDataByName("sheet")->_refCount, 2);
    }
    EXPECT_TRUE(AtlasData::getAtlasDataByName("sheet"));
    EXPECT_FALSE(ZOD::_bitmap["sheet"]->disposed());
}

TEST_F(ImageHardware, NonFiniteAndHugeValuesStayDefined) {
    // A clip of width 0: every scaled size divides by 0.
    Rectangle clip(2, 2, 0.5, 3);
    // The 0.5 clip width gives an image width of 0, so set_scaledWidth divides by zero and returns
    // infinity.
    Image thin(picture(), &clip);
    EXPECT_EQ(thin.get_width(), 0);
    EXPECT_TRUE(std::isinf(thin.set_scaledWidth(100)));
    auto r = record(thin, 1, 1);
    ASSERT_EQ(r.size(), 11u);
    EXPECT_FALSE(std::isfinite(r[3]));
    BitmapData out(8, 8, true, 0);
    // The record with an infinite matrix entry is still added, and drawing the sprite leaves the
    // pixel untouched.
    out.draw(*scene->sprite);  // such records draw nothing
    EXPECT_EQ(out.getPixel32(1, 1), 0u);
    thin.centerOrigin();
    EXPECT_EQ(thin.originX, 0);

    // A turned image far away: the offset saturates instead of overflowing.
    Image far(picture());
    far.angle = 45;
    // Offsets of ±1e300 saturate at the 32-bit limits 2147483647 and -2147483648.
    r = record(far, 1e300, -1e300);
    EXPECT_EQ(r[0], 2147483647.0);
    EXPECT_EQ(r[1], -2147483648.0);
    far.angle = std::numeric_limits<double>::quiet_NaN();
    r = record(far, 0, 0);
    // A NaN angle gives offsets of 0, while the NaN is carried into the matrix entries.
    EXPECT_EQ(r[0], 0);  // NaN offsets become 0
    EXPECT_TRUE(std::isnan(r[3]));
}

TEST_F(ImageHardware, DrawingAllocatesNothingOnceWarm) {
    ImagePtr image = std::make_shared<Image>(picture());
    image->angle = 30;
    // Three draws warm the atlas data's value storage up to size, and the fourth must reuse the
    // same memory.
    for (int i = 0; i < 3; ++i) record(*image, 10, 10);
    const double* storage = image->_region->_parent->_data.data();
    record(*image, 10, 10);
    EXPECT_EQ(image->_region->_parent->_data.data(), storage);
}

// ---- through a real scene ----

struct ImageScene : testing_support::OffscreenTest {
    // An x of -0.5 puts an image across the left edge at a fraction, where BUFFER truncates and
    // HARDWARE floors.
    static constexpr double kEdgeX = -0.5;
    static constexpr int kEdgeY = 100;
    std::shared_ptr<Engine> engine;
    platform::OffscreenBackend* backend = nullptr;
    std::shared_ptr<graphics::atlas::TextureAtlas> turnedSheet;

    /// picture() as a sheet stores it turned: a quarter turn clockwise, 4 x 6.
    static BitmapDataPtr turnedPicture() {
        // Pixel (x, y) of the turned sheet is px(y, 3 - x): the 6 × 4 picture stored 4 wide and 6
        // tall.
        auto b = std::make_shared<BitmapData>(4, 6, true, 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x) b->setPixel32(x, y, px(y, 3 - x));
        return b;
    }

    /// The window after two frames of a small scene of images in the mode.
    std::shared_ptr<BitmapData> shoot(RenderMode mode) {
        // Starts the offscreen backend with an engine in the given mode; each call to shoot
        // replaces the previous engine.
        backend = &testing_support::startOffscreen([&] { engine = Engine::create<Engine>(0, 0, 60, false, mode); });
        ZOD::screen->set_color(static_cast<std::int32_t>(0xFF333333));  // as the stage shows in HARDWARE mode
        auto scene = std::make_shared<Scene>();
        ZOD::set_scene(scene);
        auto add = [&](const ImagePtr& image, double x, double y) { scene->addGraphic(image, 0, x, y); };
        add(std::make_shared<Image>(picture()), 10, 20);
        auto tinted = std::make_shared<Image>(picture());
        tinted->set_color(0x808080);
        tinted->set_alpha(0.5);
        add(tinted, 30, 20);
        auto scaled = std::make_shared<Image>(picture());
        scaled->set_scale(2);
        scaled->centerOrigin();
        add(scaled, 50, 40);
        auto flipped = std::make_shared<Image>(picture(), nullptr, "flip");
        flipped->centerOrigin();
        flipped->set_flipped(true);
        add(flipped, 80, 20);
        auto turned = std::make_shared<Image>(picture());
        turned->centerOrigin();
        turned->angle = 90;
        add(turned, 120, 60);
        add(Image::createRect(5, 3, 0x00FF00), 10, 50);
        add(Image::createCircle(6, 0xFF0000, 0.5), 150, 20);
        Rectangle clip(0, 0, 6, 4);
        auto mirroredClip = std::make_shared<Image>(strip(), &clip, "strip");
        mirroredClip->set_flipped(true);
        add(mirroredClip, 200, 20);
        // The picture from a region stored turned in its sheet (drawn by tiles, so HARDWARE
        // only); BUFFER mode shows the picture itself in the same places.
        const bool hardware = mode == RenderMode::HARDWARE;
        if (hardware) turnedSheet = std::make_shared<graphics::atlas::TextureAtlas>(turnedPicture());
        auto turnedOrPlain = [&](const std::string& name, Rectangle* clip = nullptr) {
            if (!hardware) return std::make_shared<Image>(picture(), clip, name);
            // Every image defines its own region over the whole sheet and marks it rotated, so the
            // region draws the picture upright.
            turnedSheet->defineRegion(name, Rectangle(0, 0, 4, 6))->rotated = true;
            return std::make_shared<Image>(turnedSheet, clip, name);
        };
        add(turnedOrPlain("r-upright"), 240, 20);
        auto centred = turnedOrPlain("r-centred");
        centred->centerOrigin();
        add(centred, 330, 40);
        auto quarter = turnedOrPlain("r-quarter");
        quarter->centerOrigin();
        quarter->angle = 90;
        add(quarter, 270, 60);
        auto mirrored = turnedOrPlain("r-mirrored");
        mirrored->centerOrigin();
        mirrored->set_flipped(true);
        add(mirrored, 300, 20);
        // Clips are in the shown picture's coordinates, whichever way the sheet stores it.
        Rectangle leftPart(0, 0, 3, 4), innerPart(2, 1, 3, 2);
        add(turnedOrPlain("r-left", &leftPart), 240, 80);
        add(turnedOrPlain("r-inner", &innerPart), 260, 80);
        // Cut by the left edge at a fractional point, which the two modes round apart.
        add(std::make_shared<Image>(picture()), kEdgeX, kEdgeY);
        // Two 17 ms frames, after which the last frame holds the finished scene.
        backend->advance(17);
        backend->advance(17);
        const BitmapData* window = platform::Runtime::instance().lastFrame();
        // Returns a clone, so a later shoot in the other mode does not overwrite this picture.
        return window ? window->clone() : nullptr;
    }

    static void expectScene(const BitmapData& w) {
        std::vector<pixel_probe::Probe> probes;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                probes.push_back({10 + x, 20 + y, px(x, y)});                    // as drawn
                // Scale 2 with the centred origin (3, 2) puts the top-left at 50 - 6 = 44 and 40 -
                // 4 = 36. Each source pixel covers a 2 × 2 block, probed at its lower-right pixel.
                probes.push_back({44 + 2 * x + 1, 36 + 2 * y + 1, px(x, y)});    // doubled about its centre
                // The flipped image with origin (3, 2) at (80, 20) fills x 77 to 82, with source
                // column x at 77 + 5 - x.
                probes.push_back({77 + 5 - x, 18 + y, px(x, y)});                // mirrored in its own box
                // The quarter turn about (3, 2) at (120, 60) sends source pixel (x, y) to (118 +
                // y, 62 - x).
                probes.push_back({118 + y, 62 - x, px(x, y)});                   // turned about its centre
            }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) probes.push_back({10 + x, 50 + y, 0xFF00FF00});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) probes.push_back({200 + x, 20 + y, x < 2 ? 0xFF0000FFu : 0xFFFF0000u});
        probes.push_back({206, 20, 0xFF333333});  // the clip's mirror, not the strip's
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                probes.push_back({240 + x, 20 + y, px(x, y)});
                probes.push_back({327 + x, 38 + y, px(x, y)});
                probes.push_back({268 + y, 62 - x, px(x, y)});
                probes.push_back({297 + 5 - x, 18 + y, px(x, y)});
            }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x) probes.push_back({240 + x, 80 + y, px(x, y)});
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) probes.push_back({260 + x, 80 + y, px(2 + x, 1 + y)});
        probes.push_back({243, 80, 0xFF333333});  // the left clip ends after three columns
        probes.push_back({260, 82, 0xFF333333});  // the inner one after two rows
        probes.push_back({240, 19, 0xFF333333});
        probes.push_back({240, 24, 0xFF333333});
        // The background just outside the plain picture's box shows that nothing spills past it.
        probes.push_back({9, 20, 0xFF333333});
        probes.push_back({16, 20, 0xFF333333});
        pixel_probe::expectProbes(w, probes);
        // Half of a half-grey tint over the background.
        const std::uint32_t p = px(2, 1), bg = 0x33;
        // A channel tinted by 128 / 255 and drawn at half alpha over the 0x33 background: channel
        // × 0.5 × 128 / 255 + 0x33 × 0.5.
        auto mix = [&](int sh) { return static_cast<std::uint32_t>(std::lround(((p >> sh) & 0xFF) * 0.5 * 128 / 255.0 + bg * 0.5)); };
        // (32, 21) is pixel (2, 1) of the tinted image placed at (30, 20).
        EXPECT_TRUE(pixel_probe::near(w.getPixel32(32, 21), 0xFF000000 | mix(16) << 16 | mix(8) << 8 | mix(0), 2));
    }
};

TEST_F(ImageScene, BufferModeDrawsTheExpectedPixels) {
    auto shot = shoot(RenderMode::BUFFER);
    ASSERT_TRUE(shot);
    expectScene(*shot);
    pixel_probe::keepOnFailure(*shot, "image_buffer_mode");
}

TEST_F(ImageScene, HardwareModeDrawsTheExpectedPixels) {
    auto shot = shoot(RenderMode::HARDWARE);
    ASSERT_TRUE(shot);
    expectScene(*shot);
    pixel_probe::keepOnFailure(*shot, "image_hardware_mode");
}

TEST_F(ImageScene, CaptureGivesTheLastFrameAsAnImage) {
    shoot(RenderMode::BUFFER);
    // In BUFFER mode the capture is a blit image 384 wide, with the plain picture's first pixel at
    // (10, 20).
    ImagePtr shot = ZOD::screen->captureImage();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->blit);
    EXPECT_EQ(shot->get_width(), 384);
    EXPECT_EQ(shot->_buffer->getPixel32(10, 20), px(0, 0));
    shoot(RenderMode::HARDWARE);
    // In HARDWARE mode capture fails with a message.
    EXPECT_EQ(failureOf([] { ZOD::screen->captureImage(); }), "Screen.capture only supported with buffer rendering");
}

TEST_F(ImageScene, BothRenderModesShowTheSamePicture) {
    auto buffer = shoot(RenderMode::BUFFER);
    auto hardware = shoot(RenderMode::HARDWARE);
    ASSERT_TRUE(buffer && hardware);
    int differing = 0, worst = 0;
    for (int y = 0; y < buffer->height(); ++y)
        for (int x = 0; x < buffer->width(); ++x) {
            // Skips the 6 × 4 block at the left edge, which the two modes place one pixel apart.
            if (y >= kEdgeY && y < kEdgeY + 4 && x < 6) continue;  // the known difference, below
            const std::uint32_t a = buffer->getPixel32(x, y), b = hardware->getPixel32(x, y);
            int d = 0;
            // The largest difference over the four channels of the pixel.
            for (int sh = 0; sh < 32; sh += 8) d = std::max(d, std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)));
            worst = std::max(worst, d);
            differing += d > 2;  // rounding of the tint, baked in one mode and composited in the other
        }
    EXPECT_EQ(differing, 0);
    EXPECT_LE(worst, 2);
    // A negative fractional position: BUFFER copies at the truncated point (x 0), HARDWARE
    // floors (x -1), so the picture lands one pixel further left in HARDWARE mode.
    const std::uint32_t background = 0xFF333333;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE("x " + std::to_string(x) + ", y " + std::to_string(y));
            EXPECT_EQ(buffer->getPixel32(x, kEdgeY + y), px(x, y));
            // HARDWARE floors -0.5 to -1, so column x shows source column x + 1, and column 5
            // shows the background.
            EXPECT_EQ(hardware->getPixel32(x, kEdgeY + y), x < 5 ? px(x + 1, y) : background);
        }
    pixel_probe::keepOnFailure(*buffer, "image_differential_buffer");
    pixel_probe::keepOnFailure(*hardware, "image_differential_hardware");
}

}  // namespace
