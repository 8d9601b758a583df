/*
 * Checks how BitmapData::draw walks a display tree. Children are placed by their own x, y, scale
 * and rotation composed with the draw matrix, and alpha multiplies down the tree. Invisible
 * subtrees are skipped, masks clip without being drawn, and blend modes act on leaves and on
 * containers. A ColorTransform and clip rectangle apply to the whole draw. Each test builds a
 * small tree of solid box sprites or Bitmaps over a known background and checks pixel probes.
 * Bitmaps are also checked for smoothing, whole-pixel snapping, and reading their own target's
 * pixels as they were before the draw.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/display/bitmap.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/sprite.hpp"
#include "support/pixel_probe.hpp"

namespace {

using platform::Bitmap;
using platform::BitmapData;
using platform::BlendMode;
using platform::ColorTransform;
using platform::Matrix;
using platform::PixelSnapping;
using platform::Rectangle;
using platform::Sprite;
using pixel_probe::near;
using pixel_probe::Probe;

constexpr std::uint32_t kBlack = 0xFF000000;

// The rectangle is drawn at the sprite's origin and placed through the sprite's x and y, so moving
// the sprite moves the box. The alpha argument is the fill's own alpha, separate from the sprite's
// alpha property.
std::shared_ptr<Sprite> box(std::uint32_t rgb, double x, double y, double w, double h, double alpha = 1) {
    auto s = std::make_shared<Sprite>();
    s->graphics().beginFill(rgb, alpha);
    s->graphics().drawRect(0, 0, w, h);
    s->x = x;
    s->y = y;
    return s;
}

TEST(Render, ChildrenAreOffsetAndTheirAlphaMultipliesDown) {
    auto root = std::make_shared<Sprite>();
    root->x = 100;  // the drawn object's own transform and alpha are ignored
    root->alpha = 0.25;
    auto child = box(0xFF0000, 5, 5, 4, 4, 1);
    child->alpha = 0.5;
    auto grandchild = box(0x0000FF, 4, 0, 2, 2);
    grandchild->alpha = 0.5;
    child->addChild(grandchild);
    root->addChild(child);
    // An opaque black background makes each probe's colour the box colour scaled by its effective
    // alpha.
    BitmapData frame(16, 16, false, kBlack);
    frame.draw(*root);
    // The child's red at alpha 0.5 over black gives 0x80 red across frame 5..8. The grandchild's
    // alpha multiplies to 0.5·0.5 = 0.25, so its blue is 0x40, placed at the child's (4,0), which
    // is frame x 9..10 and y 5..6. If the root's 0.25 counted, the red would be 0x20.
    pixel_probe::expectProbes(frame, {{6, 6, 0xFF800000}, {8, 8, 0xFF800000}, {4, 4, kBlack}, {9, 8, kBlack},
                                      {9, 5, 0xFF000040}, {10, 6, 0xFF000040}, {11, 5, kBlack}},
                              1);
}

TEST(Render, ChildTransformsComposeWithTheDrawMatrix) {
    auto root = std::make_shared<Sprite>();
    auto scaled = box(0xFF0000, 2, 2, 2, 2);
    scaled->set_scaleX(2);
    scaled->set_scaleY(2);
    auto turned = box(0x00FF00, 12, 0, 4, 2);
    turned->set_rotation(90);  // (0..4, 0..2) → x 10..12, y 0..4
    root->addChild(scaled);
    root->addChild(turned);
    BitmapData frame(16, 16, false, kBlack);
    const Matrix shift(1, 0, 0, 1, 1, 0);
    // The scaled box's 2×2 rectangle at (2,2) grows to 4×4, and the shift moves it right by one,
    // covering x 3..6 and y 2..5. The turned box, at x 10..12 before the shift, lands on x 11..12
    // and y 0..3. So (7,2) and (13,1) sit just past the right edges and (11,4) just below.
    frame.draw(*root, &shift);
    pixel_probe::expectProbes(frame, {{3, 2, 0xFFFF0000}, {6, 5, 0xFFFF0000}, {2, 2, kBlack}, {7, 2, kBlack},
                                      {11, 0, 0xFF00FF00}, {12, 3, 0xFF00FF00}, {13, 1, kBlack}, {11, 4, kBlack}});
}

TEST(Render, InvisibleObjectsAndTheirChildrenAreSkipped) {
    auto root = std::make_shared<Sprite>();
    auto hidden = box(0xFF0000, 0, 0, 4, 4);
    hidden->visible = false;
    hidden->addChild(box(0x00FF00, 8, 0, 4, 4));
    auto shown = box(0x0000FF, 0, 8, 4, 4);
    root->addChild(hidden);
    root->addChild(shown);
    BitmapData frame(16, 16, false, kBlack);
    // Neither the hidden box at (1,1) nor its child at (9,1) is drawn, though the child's own
    // visible flag is untouched. The visible sibling still is.
    frame.draw(*root);
    pixel_probe::expectProbes(frame, {{1, 1, kBlack}, {9, 1, kBlack}, {1, 9, 0xFF0000FF}});
}

TEST(Render, AMaskClipsItsTargetAndIsNotDrawnItself) {
    for (bool maskOnTheList : {true, false}) {
        SCOPED_TRACE(maskOnTheList);
        auto root = std::make_shared<Sprite>();
        auto group = std::make_shared<Sprite>();
        group->x = 2;  // the mask sits in the same parent's coordinates as its target
        auto content = box(0xFF0000, 0, 0, 14, 14);
        auto mask = box(0x00FF00, 4, 4, 4, 4);
        content->mask = mask;
        group->addChild(content);
        // Even with the mask in the display list, no green pixel should appear: the probes see
        // only red or black.
        if (maskOnTheList) group->addChild(mask);
        root->addChild(group);
        BitmapData frame(16, 16, false, kBlack);
        frame.draw(*root);
        // The mask's 4×4 at group (4,4) lands at frame x 6..9, y 4..7 after the group's offset of
        // 2, so only that square of the 14×14 red box shows. The black probes lie one pixel
        // outside each side.
        pixel_probe::expectProbes(frame, {{6, 4, 0xFFFF0000}, {9, 7, 0xFFFF0000}, {5, 6, kBlack}, {10, 6, kBlack},
                                          {6, 3, kBlack}, {6, 8, kBlack}});
    }
}

TEST(Render, AMaskInsideItsTargetMovesWithIt) {
    auto root = std::make_shared<Sprite>();
    auto panel = box(0xFF0000, 4, 2, 10, 10);
    auto clip = box(0x00FF00, 0, 0, 4, 4);  // the panel's own (0, 0, 4, 4)
    panel->addChild(clip);
    panel->mask = clip;
    root->addChild(panel);
    BitmapData frame(16, 16, false, kBlack);
    frame.draw(*root);
    // The mask is the panel's own child, so its (0,0,4,4) is offset by the panel's (4,2). Red
    // shows only at frame x 4..7, y 2..5, and (2,2), left of the panel, stays black.
    pixel_probe::expectProbes(frame, {{4, 2, 0xFFFF0000}, {7, 5, 0xFFFF0000}, {8, 5, kBlack}, {5, 6, kBlack},
                                      {2, 2, kBlack}});
}

struct BlendCase {
    BlendMode mode;
    std::uint32_t rgb;
    double alpha;
    std::uint32_t expected;
};

TEST(Render, BlendModesOfLeavesAndOfFlattenedContainers) {
    // Each case blends a 4×4 box over a background of 0x40 per channel. ADD gives 0x30+0x40 = 0x70
    // for red. MULTIPLY gives 0x80·0x40/0xFF ≈ 0x20. SUBTRACT takes the box from the background,
    // 0x40−0x10 = 0x30 for red. INVERT gives 0xFF−0x40 = 0xBF, or at half alpha about halfway
    // back, 0x80. ERASE clears the covered pixels to 0. ALPHA gives the background the box's alpha
    // 0.5 (0x80) while its colour stays 0x40.
    const std::vector<BlendCase> cases = {
        {BlendMode::ADD, 0x302010, 1, 0xFF706050},      {BlendMode::MULTIPLY, 0x808080, 1, 0xFF202020},
        {BlendMode::SUBTRACT, 0x102030, 1, 0xFF302010}, {BlendMode::INVERT, 0x000000, 1, 0xFFBFBFBF},
        {BlendMode::INVERT, 0x000000, 0.5, 0xFF808080}, {BlendMode::ERASE, 0xFFFFFF, 1, 0x00000000},
        {BlendMode::ALPHA, 0x000000, 0.5, 0x80404040},
    };
    const std::uint32_t bg = 0xFF404040;
    for (const auto& c : cases) {
        // Each mode is tried on the box itself and on a container holding it, and both must give
        // the same pixels.
        for (bool flattened : {false, true}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << " alpha " << c.alpha
                                              << (flattened ? " container" : " leaf"));
            auto root = std::make_shared<Sprite>();
            auto shape = box(c.rgb, 2, 2, 4, 4, c.alpha);
            if (flattened) {
                // The mode on a container: its subtree is drawn first, then blended.
                auto holder = std::make_shared<Sprite>();
                holder->blendMode = c.mode;
                holder->addChild(shape);
                root->addChild(holder);
            } else {
                shape->blendMode = c.mode;
                root->addChild(shape);
            }
            // The frame keeps an alpha channel, so ERASE and ALPHA can change the background's
            // alpha.
            BitmapData frame(8, 8, true, bg);
            frame.draw(*root);
            pixel_probe::expectProbes(frame, {{2, 2, c.expected}, {5, 5, c.expected}, {0, 0, bg}, {7, 7, bg}}, 2);
        }
    }
}

TEST(Render, DrawColourTransformAndClipApplyToTheWholeTree) {
    auto root = std::make_shared<Sprite>();
    root->addChild(box(0xFFFFFF, 0, 0, 8, 8));
    auto inner = box(0xFF0000, 2, 2, 2, 2);
    root->addChild(inner);
    struct Case {
        const char* name;
        ColorTransform ct;
        const Rectangle* clip;
        std::vector<Probe> probes;
    };
    const Rectangle left(0, 0, 3, 8);
    // The white 8×8 box lies under the red 2×2 box at (2,2). With red multiplier 0, white becomes
    // 0x00FFFF and red becomes black. At alpha 0.5, white over black gives 0x80, and red over that
    // gives 0.5·0xFF + 0.5·0x80 ≈ 0xC0 red with 0x40 green and blue. A green offset of 0x40 turns
    // red into 0xFF4000. The clip keeps only x 0..2.
    const std::vector<Case> cases = {
        {"no red", ColorTransform(0, 1, 1, 1), nullptr, {{0, 0, 0xFF00FFFF}, {3, 3, kBlack}}},
        // Alpha multiplies each object's own, as an object's alpha does.
        {"half alpha", ColorTransform(1, 1, 1, 0.5), nullptr, {{0, 0, 0xFF808080}, {3, 3, 0xFFC04040}}},
        {"offset", ColorTransform(1, 1, 1, 1, 0, 0x40, 0), nullptr, {{3, 3, 0xFFFF4000}}},
        {"clipped", ColorTransform(), &left, {{2, 2, 0xFFFF0000}, {3, 3, kBlack}, {7, 0, kBlack}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData frame(8, 8, false, kBlack);
        // No matrix is passed, so the tree draws at its own positions, and the colour transform
        // and clip then act on every object in it.
        frame.draw(*root, nullptr, &c.ct, BlendMode::NORMAL, c.clip);
        pixel_probe::expectProbes(frame, c.probes, 1);
    }
}

TEST(Render, BitmapsDrawTheirPixelsWithTheirOwnSmoothing) {
    auto ramp = std::make_shared<BitmapData>(2, 1, false);
    ramp->setPixel(0, 0, 0x000000);
    ramp->setPixel(1, 0, 0xFFFFFF);
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        auto root = std::make_shared<Sprite>();
        auto bmp = std::make_shared<Bitmap>(ramp, PixelSnapping::AUTO, smooth);
        // Scaling the 2×1 ramp by 8 stretches it across the 16-pixel frame. Without smoothing,
        // pixel 7 still samples the black source pixel. With smoothing it falls between black and
        // white, so its blue byte must lie strictly between 0x40 and 0xC0.
        bmp->set_scaleX(8);
        root->addChild(bmp);
        BitmapData frame(16, 1, false, 0xFF0000FF);
        frame.draw(*root);
        EXPECT_EQ(frame.getPixel(0, 0), 0x000000u);
        EXPECT_EQ(frame.getPixel(15, 0), 0xFFFFFFu);
        const std::uint32_t mid = frame.getPixel(7, 0) & 0xFF;
        if (smooth)
            EXPECT_TRUE(mid > 0x40 && mid < 0xC0) << mid;
        else
            EXPECT_EQ(mid, 0u);
    }

    auto root = std::make_shared<Sprite>();
    auto placed = std::make_shared<Bitmap>(std::make_shared<BitmapData>(2, 2, false, 0xFF00FF00));
    placed->x = 2.4;  // snapped to whole pixels
    placed->y = 1.6;
    root->addChild(placed);
    // localBounds and hitContent work in the bitmap's own 2×2 space, unaffected by x and y. A
    // point at x = 2 is on the right edge and does not hit.
    EXPECT_EQ(placed->localBounds(), Rectangle(0, 0, 2, 2));
    EXPECT_TRUE(placed->hitContent(1.5, 0.5));
    EXPECT_FALSE(placed->hitContent(2, 0));
    BitmapData frame(8, 8, false, kBlack);
    frame.draw(*root);
    // Both 2.4 and 1.6 end up at 2, so the 2×2 green bitmap covers frame pixels 2..3 both ways.
    // The four black probes lie one pixel outside each side.
    pixel_probe::expectProbes(frame, {{2, 2, 0xFF00FF00}, {3, 3, 0xFF00FF00}, {1, 2, kBlack}, {4, 3, kBlack},
                                      {2, 1, kBlack}, {2, 4, kBlack}});
}

TEST(Render, ABitmapShowingTheTargetReadsItsOriginalPixels) {
    auto target = std::make_shared<BitmapData>(3, 1, false);
    target->setPixel(0, 0, 0x112233);
    target->setPixel(1, 0, 0x445566);
    target->setPixel(2, 0, 0x778899);
    auto root = std::make_shared<Sprite>();
    auto view = std::make_shared<Bitmap>(target);
    view->x = 1;
    root->addChild(view);
    // The view draws the target into itself, shifted right by one. Had it read pixels already
    // written, pixel 2 would become 0x112233; instead it gets the original 0x445566. Pixel 0 is
    // outside the view and keeps its colour.
    target->draw(*root);
    EXPECT_EQ(target->getPixel(0, 0), 0x112233u);
    EXPECT_EQ(target->getPixel(1, 0), 0x112233u);
    EXPECT_EQ(target->getPixel(2, 0), 0x445566u);

    // A disposed BitmapData leaves the Bitmap showing it with empty bounds.
    view->bitmapData->dispose();
    EXPECT_TRUE(view->localBounds().isEmpty());
}

}  // namespace
