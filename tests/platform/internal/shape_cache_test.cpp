// A drawing drawn again the same way composites the coverage kept from an earlier draw
// instead of rasterising its paths again: the bytes must be those cairo gives every time.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/graphics.hpp"
#include "platform/display/sprite.hpp"
#include "platform/geom/matrix.hpp"
#include "platform/geom/rectangle.hpp"
#include "support/pixel_probe.hpp"

namespace {

using platform::BitmapData;
using platform::Graphics;
using platform::LineScaleMode;
using platform::Matrix;
using platform::Rectangle;
using platform::Sprite;

using Drawing = std::function<void(Graphics&)>;

/// The console's panel: a translucent rounded rectangle reaching past the top left corner.
void panel(Graphics& g) {
    g.beginFill(0x000000, 0.75);
    g.drawRoundRect(-20, -20, 90, 40, 40, 40);
}

/// The console's log page: a translucent panel under an opaque bar and its thumb.
void logPage(Graphics& g) {
    g.beginFill(0x000000, 0.75);
    g.drawRoundRect(-20, 20, 80, 70, 40, 40);
    g.beginFill(0x202020, 1);
    g.drawRoundRect(50, 24, 16, 60, 16, 16);
    g.beginFill(0xFFFFFF, 1);
    g.drawRoundRect(52, 30.5, 12, 12, 12, 12);
}

/// Strokes in several styles over overlapping fills, open and closed, on fractions of pixels.
void linesAndFills(Graphics& g) {
    g.beginFill(0x3366CC, 0.5);
    g.drawCircle(30.3, 28.6, 17.2);
    g.drawRect(20.5, 20.25, 30, 12.5);  // overlapping: even-odd leaves a hole
    g.endFill();
    g.lineStyle(1, 0xFF2010, 0.6);
    g.moveTo(2, 60.5);
    g.lineTo(70.25, 3.75);
    g.curveTo(90, 40, 40, 70);
    g.lineStyle(3.5, 0x10E040, 1, false, LineScaleMode::NONE, platform::CapsStyle::SQUARE,
                platform::JointStyle::MITER);
    g.moveTo(10, 10);
    g.lineTo(60, 14);
    g.lineTo(14, 50);
    g.lineStyle(2, 0xFFFFFF, 1, false, LineScaleMode::NORMAL, platform::CapsStyle::NONE, platform::JointStyle::BEVEL);
    g.beginFill(0xC08020, 1);
    g.drawRoundRect(44.5, 40.5, 30, 24, 10, 6);
    g.drawRect(5, 5, 8, 8);  // on whole pixels
}

/// Small enough to move about the target without being cut.
void badge(Graphics& g) {
    g.lineStyle(1.5, 0xE0E040, 0.8);
    g.beginFill(0x40A0FF, 0.6);
    g.drawCircle(30.25, 30.5, 8.4);
    g.endFill();
    g.moveTo(22, 44);
    g.lineTo(39.5, 41);
}

/// A background with every channel varied, so blending shows in every byte.
void paintBackground(BitmapData& b) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint32_t a = 0x80 + ((x * 7 + y * 3) & 0x7F);
            b.setPixel32(x, y, a << 24 | static_cast<std::uint32_t>((x * 5) & 0xFF) << 16 |
                                   static_cast<std::uint32_t>((y * 9) & 0xFF) << 8 |
                                   static_cast<std::uint32_t>((x * y) & 0xFF));
        }
}

/// One draw of a frame sequence: where the drawing goes and what changes before it.
struct Step {
    Matrix m;
    const Rectangle* clip = nullptr;
    double alpha = 1;
    enum { Keep, Redraw, Change, Clear } edit = Keep;
};

/// Draws the same steps through the kept coverage and through cairo alone, in sprites of
/// their own, onto the same background; every step's bytes must match.
void expectSameAsCairo(const Drawing& draw, const Drawing& changed, const std::vector<Step>& steps) {
    struct Side {
        Sprite root;
        std::shared_ptr<Sprite> shape = std::make_shared<Sprite>();
        BitmapData target{96, 80, true, 0};
    };
    Side kept, reference;
    for (Side* s : {&kept, &reference}) {
        s->root.addChild(s->shape);
        draw(s->shape->graphics());
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        for (bool ref : {false, true}) {
            Side& s = ref ? reference : kept;
            Graphics& g = s.shape->graphics();
            switch (step.edit) {
                case Step::Keep: break;
                case Step::Redraw: g.clear(); draw(g); break;
                case Step::Change: g.clear(); changed(g); break;
                case Step::Clear: g.clear(); break;
            }
            s.shape->alpha = step.alpha;
            paintBackground(s.target);
            platform::setReferenceShapePath(ref);
            s.target.draw(s.root, &step.m, nullptr, platform::BlendMode::NORMAL, step.clip);
            platform::setReferenceShapePath(false);
        }
        if (i == 1) {
            EXPECT_GT(platform::keptShapeBytes(), 0u) << "drawn the same way twice: kept";
        }
        const std::uint32_t* a = kept.target.pixels();
        const std::uint32_t* b = reference.target.pixels();
        for (int p = 0; p < 96 * 80; ++p)
            ASSERT_EQ(pixel_probe::hex(a[p]), pixel_probe::hex(b[p]))
                << "step " << i << " at " << p % 96 << "," << p / 96;
    }
}

std::vector<Step> moves() {
    static const Rectangle clip(7, 5, 60, 50);
    Matrix scaled(1.5, 0, 0, 1.5, 3, 2);
    Matrix turned;
    turned.rotate(0.3);
    turned.translate(20, 4);
    return {
        {Matrix()},                              // drawn by cairo, seen once
        {Matrix()},                              // captured
        {Matrix()},                              // kept
        {Matrix(1, 0, 0, 1, 3, -2)},             // whole pixels
        {Matrix(1, 0, 0, 1, -25, 31)},           // whole pixels, partly off the target
        {Matrix(1, 0, 0, 1, 40, 40)},            // past the right and bottom edges
        {Matrix(1, 0, 0, 1, 3, -2), &clip},      // clipped
        {Matrix(1, 0, 0, 1, 3, -2), nullptr, 0.4},  // translucent
        {Matrix(1, 0, 0, 1, 3.5, -2.25)},        // a fraction: cairo again, then captured anew
        {Matrix(1, 0, 0, 1, 3.5, -2.25)},
        {Matrix(1, 0, 0, 1, 6.5, 1.75)},         // the same fraction, whole pixels on
        {scaled}, {scaled}, {scaled},            // scaled
        {turned}, {turned},                      // turned
        {Matrix(), nullptr, 1, Step::Redraw},    // cleared and drawn the same
        {Matrix(), nullptr, 1, Step::Redraw},
        {Matrix(), nullptr, 1, Step::Change},    // other commands
        {Matrix(1, 0, 0, 1, 2, 2)},
        {Matrix(1, 0, 0, 1, 1, 5)},
        {Matrix(), nullptr, 1, Step::Clear},     // nothing
        {Matrix(), nullptr, 1, Step::Redraw},
        {Matrix(1, 0, 0, 1, 4, 4)},
        {Matrix(1, 0, 0, 1, 4, 4)},
    };
}

TEST(ShapeCache, KeptCoverageDrawsWhatCairoDraws) {
    const struct {
        const char* name;
        Drawing draw;
    } cases[] = {{"panel", panel}, {"log page", logPage}, {"lines and fills", linesAndFills}, {"badge", badge}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsCairo(c.draw, linesAndFills, moves());
        expectSameAsCairo(c.draw, panel, moves());
    }
}

TEST(ShapeCache, EveryAlphaAndCoverageBlendsAsCairoDoes) {
    // Every coverage byte of an edge over a gradient, for alphas around cairo's opaque cut.
    for (double alpha : {1.0, 0.999, 0.997, 0.996, 0.75, 0.5, 0.01, 0.002, 0.0}) {
        SCOPED_TRACE(alpha);
        auto wedge = [alpha](Graphics& g) {
            g.beginFill(0x8040C0, alpha);
            g.moveTo(0.3, 0);
            g.lineTo(95.7, 0.2);
            g.lineTo(0, 79.6);
            g.endFill();
            g.lineStyle(0.7, 0x20F0A0, alpha);
            g.drawCircle(48.2, 40.1, 30.3);
        };
        expectSameAsCairo(wedge, wedge, {{Matrix()}, {Matrix()}, {Matrix(1, 0, 0, 1, -1, 1)}});
    }
}

TEST(ShapeCache, KeptCoverageStaysWithinItsBudgetAndGoesWithItsDrawing) {
    const std::size_t before = platform::keptShapeBytes();
    auto twice = [](Sprite& s, BitmapData& target) {
        target.draw(s);
        target.draw(s);
    };
    {
        Sprite small;
        panel(small.graphics());
        BitmapData target(96, 80, true, 0);
        twice(small, target);
        EXPECT_GT(platform::keptShapeBytes(), before);
        EXPECT_LE(platform::keptShapeBytes(), before + 96 * 80);  // only what lies inside the target
    }
    EXPECT_EQ(platform::keptShapeBytes(), before);
    {
        // Drawn in turn where the target cuts it differently, it would be captured every
        // time: it is left to cairo instead.
        Sprite cut;
        panel(cut.graphics());
        BitmapData target(96, 80, true, 0);
        const Matrix moved(1, 0, 0, 1, 5, 5);
        for (int i = 0; i < 8; ++i) target.draw(cut, i % 2 ? &moved : nullptr);
        EXPECT_EQ(platform::keptShapeBytes(), before);
    }
    // A shape whose coverage would pass one drawing's budget (4 MB) is drawn by cairo alone.
    Sprite big;
    big.graphics().beginFill(0x336699, 0.5);
    big.graphics().drawRoundRect(1, 1, 2070, 2070, 300, 300);
    BitmapData kept(2080, 2080, true, 0), reference(2080, 2080, true, 0);
    twice(big, kept);
    EXPECT_EQ(platform::keptShapeBytes(), before);
    platform::setReferenceShapePath(true);
    twice(big, reference);
    platform::setReferenceShapePath(false);
    EXPECT_EQ(0, std::memcmp(kept.pixels(), reference.pixels(), std::size_t{2080} * 2080 * 4));
}

}  // namespace
