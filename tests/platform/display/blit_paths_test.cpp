// Bitmaps composited straight through pixman (copyPixels with mergeAlpha, bitmaps drawn on
// whole pixels) give what the scalar source-over gives, byte for byte, and what cairo gives
// when translucent; bitmaps turned or scaled with smoothing off, drawn row by row, give
// what cairo gives.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/display/bitmap.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/premultiplied.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/tilesheet.hpp"
#include "platform/geom/color_transform.hpp"
#include "platform/internal/pixel_rows.hpp"
#include "platform/internal/row_paths.hpp"
#include "support/pixel_probe.hpp"

namespace {

using platform::BitmapData;
using platform::Point;
using platform::Rectangle;

/// Every alpha and colour, a different pattern per seed.
void paint(BitmapData& b, std::uint32_t seed) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(x * 37 + y * 91 + seed) * 2654435761u;
            b.setPixel32(x, y, (x + y + seed) % 7 == 0 ? 0 : v);
        }
}

/// What source-over of `src` placed at (dx, dy) gives inside [x0, x1) × [y0, y1).
std::vector<std::uint32_t> expected(const BitmapData& src, const BitmapData& dst, int dx, int dy, int x0, int y0,
                                    int x1, int y1) {
    std::vector<std::uint32_t> out(dst.pixels(), dst.pixels() + dst.width() * dst.height());
    for (int y = std::max(y0, dy); y < std::min(y1, dy + src.height()); ++y)
        for (int x = std::max(x0, dx); x < std::min(x1, dx + src.width()); ++x) {
            std::uint32_t& d = out[static_cast<std::size_t>(y * dst.width() + x)];
            const std::uint32_t p = platform::overPremul(src.pixels()[(y - dy) * src.width() + (x - dx)], d);
            d = dst.transparent() ? p : platform::forceOpaque(p);
        }
    return out;
}

void expectPixels(const BitmapData& b, const std::vector<std::uint32_t>& want) {
    for (int i = 0; i < b.width() * b.height(); ++i)
        ASSERT_EQ(pixel_probe::hex(b.pixels()[i]), pixel_probe::hex(want[static_cast<std::size_t>(i)]))
            << "at (" << i % b.width() << ", " << i / b.width() << ")";
}

struct Placement {
    int x, y;
};
constexpr Placement kPlacements[] = {{3, 2}, {0, 0}, {-4, -3}, {15, 9}, {-20, 0}};

TEST(BlitPaths, CopyPixelsMergingAlphaIsSourceOver) {
    BitmapData src(9, 7, true, 0);
    paint(src, 1);
    for (bool transparent : {true, false})
        for (const Placement& at : kPlacements) {
            BitmapData dst(20, 12, transparent, 0);
            paint(dst, 2);
            const auto want = expected(src, dst, at.x, at.y, 0, 0, 20, 12);
            dst.copyPixels(src, src.rect(), Point(at.x, at.y), nullptr, nullptr, true);
            SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y << (transparent ? " transparent" : " opaque"));
            expectPixels(dst, want);
        }
}

TEST(BlitPaths, BitmapsOnWholePixelsAreSourceOverInsideTheClip) {
    auto src = std::make_shared<BitmapData>(9, 7, true, 0);
    paint(*src, 3);
    const Rectangle clip(2.5, 1, 12, 8);  // rounded outward: [2, 15) × [1, 9)
    for (const Placement& at : kPlacements) {
        SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y);
        BitmapData dst(20, 12, true, 0);
        paint(dst, 4);
        auto want = expected(*src, dst, at.x, at.y, 2, 1, 15, 9);
        const platform::Matrix m(1, 0, 0, 1, at.x, at.y);
        dst.draw(*src, &m, nullptr, platform::BlendMode::NORMAL, &clip);
        expectPixels(dst, want);

        // The same bitmap shown by a display object, through a container.
        BitmapData frame(20, 12, true, 0);
        paint(frame, 4);
        want = expected(*src, frame, at.x, at.y, 0, 0, 20, 12);
        platform::Sprite root;
        auto shown = std::make_shared<platform::Bitmap>(src);
        shown->x = at.x;
        shown->y = at.y;
        root.addChild(shown);
        frame.draw(root);
        expectPixels(frame, want);
    }
}

TEST(BlitPaths, TranslucentBitmapsOnWholePixelsMatchCairo) {
    // Shown through a display object's alpha; drawn by cairo with the reference path.
    auto src = std::make_shared<BitmapData>(9, 7, true, 0);
    paint(*src, 3);
    const Rectangle clip(2.5, 1, 12, 8);
    const struct {
        int x, y;
    } places[] = {{3, 2}, {-4, -3}, {15, 8}, {0, 0}};
    // Around cairo's cuts: at 0xff00 / 0xffff it paints without a mask, at 0xff / 0xffff not at all.
    for (double alpha : {1.0, 0.9999, 0.9962, 0.996, 0.75, 0.5, 0.25, 0.0039, 0.0038, 0.001, 0.0})
        for (const auto& at : places)
            for (bool clipped : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << alpha << " at " << at.x << ", " << at.y << (clipped ? " clipped" : ""));
                auto render = [&](bool reference) {
                    auto dst = std::make_unique<BitmapData>(20, 12, true, 0);
                    paint(*dst, 4);
                    platform::Sprite root;
                    auto shown = std::make_shared<platform::Bitmap>(src);
                    shown->x = at.x;
                    shown->y = at.y;
                    shown->alpha = alpha;
                    root.addChild(shown);
                    platform::setReferenceTilePath(reference);
                    dst->draw(root, nullptr, nullptr, platform::BlendMode::NORMAL, clipped ? &clip : nullptr);
                    platform::setReferenceTilePath(false);
                    return dst;
                };
                const auto fast = render(false), ref = render(true);
                expectPixels(*fast, std::vector<std::uint32_t>(ref->pixels(), ref->pixels() + 20 * 12));
            }
}

/// A bitmap turned by `degrees` about its centre, scaled, placed with its centre at (x, y).
struct Turn {
    const char* name;
    double degrees, sx, sy, x, y, alpha;
    bool clipped = false;
};

platform::Matrix turnMatrix(const Turn& t, const BitmapData& src) {
    platform::Matrix m(t.sx, 0, 0, t.sy, -t.sx * src.width() / 2, -t.sy * src.height() / 2);
    m.rotate(t.degrees * M_PI / 180);
    m.tx += t.x;
    m.ty += t.y;
    return m;
}

/// The bitmap drawn through `t` over a size × size ground painted with `seed`, by the
/// row-by-row path and by cairo: the same bytes.
void expectCairosBytes(const BitmapData& src, const Turn& t, int size, std::uint32_t seed, const Rectangle& clip) {
    const platform::Matrix m = turnMatrix(t, src);
    platform::ColorTransform ct;
    ct.alphaMultiplier = t.alpha;
    BitmapData fast(size, size, true, 0), ref(size, size, true, 0);
    paint(fast, seed);
    paint(ref, seed);
    fast.draw(src, &m, &ct, platform::BlendMode::NORMAL, t.clipped ? &clip : nullptr);
    platform::setReferenceTilePath(true);
    ref.draw(src, &m, &ct, platform::BlendMode::NORMAL, t.clipped ? &clip : nullptr);
    platform::setReferenceTilePath(false);
    expectPixels(fast, std::vector<std::uint32_t>(ref.pixels(), ref.pixels() + size * size));
}

TEST(BlitPaths, TurnedBitmapsWithoutSmoothingMatchCairo) {
    // 60 × 50 target, a 13 × 9 bitmap: fully inside, across every edge of the target and of
    // a clip, flipped each way, scaled up and down, nearly upright, translucent.
    const Turn turns[] = {
        {"inside", 30, 1.25, 1.25, 30, 25, 1},
        {"shrunk", 117, 0.6, 0.8, 30.3, 25.7, 1},
        {"grown", 200, 2.5, 1.7, 31.1, 24.6, 1},
        {"flipped x", 33, -1.25, 1.25, 29.5, 25.5, 1},
        {"flipped y", 301, 1.1, -1.4, 30.25, 20.75, 1},
        {"half turn", 180.5, 1, 1, 30, 25, 1},
        {"nearly upright", 0.01, 1.25, 1.25, 30, 25, 1},
        {"quarter turn", 90, 1.25, 1.25, 30, 25, 1},
        {"translucent", 45, 1.3, 1.3, 30, 25, 0.4},
        {"faint", 75, 1.3, 1.3, 30, 25, 0.003},
        {"left edge", 20, 1.25, 1.25, 2, 25, 1},
        {"right edge", 160, 1.25, 1.25, 58.5, 25, 1},
        {"top edge", 250, 1.25, 1.25, 30, 1.5, 1},
        {"bottom edge", 310, 1.25, 1.25, 30, 49, 1},
        {"clip left", 20, 1.25, 1.25, 12, 25, 1, true},
        {"clip right", 160, 1.25, 1.25, 48.5, 25, 1, true},
        {"clip top", 250, 1.25, 1.25, 30, 9.5, 1, true},
        {"clip bottom", 310, 1.25, 1.25, 30, 41, 1, true},
        {"outside", 10, 1, 1, -40, 25, 1},
    };
    auto src = std::make_shared<BitmapData>(13, 9, true, 0);
    paint(*src, 5);
    const Rectangle clip(10.5, 8, 38, 34);
    auto render = [&](const Turn& t, bool reference, bool shown) {
        platform::setReferenceTilePath(reference);
        auto dst = std::make_unique<BitmapData>(60, 50, true, 0);
        paint(*dst, 6);
        const platform::Matrix m = turnMatrix(t, *src);
        if (shown) {
            // The same bitmap shown by a display object, translucent through its alpha.
            platform::Sprite root;
            auto bitmap = std::make_shared<platform::Bitmap>(src);
            bitmap->set_transformMatrix(m);
            bitmap->alpha = t.alpha;
            root.addChild(bitmap);
            dst->draw(root, nullptr, nullptr, platform::BlendMode::NORMAL, t.clipped ? &clip : nullptr);
        } else {
            platform::ColorTransform ct;
            ct.alphaMultiplier = t.alpha;
            dst->draw(*src, &m, &ct, platform::BlendMode::NORMAL, t.clipped ? &clip : nullptr);
        }
        platform::setReferenceTilePath(false);
        return dst;
    };
    for (const Turn& t : turns)
        for (bool shown : {false, true}) {
            SCOPED_TRACE(::testing::Message() << t.name << (shown ? " shown" : " drawn"));
            const auto fast = render(t, false, shown), ref = render(t, true, shown);
            expectPixels(*fast, std::vector<std::uint32_t>(ref->pixels(), ref->pixels() + 60 * 50));
        }
}

// Many turns, scales and places, against cairo: the row-by-row path must never differ.
TEST(BlitPaths, TurnedBitmapsMatchCairoOverManyPlacements) {
    auto src = std::make_shared<BitmapData>(26, 37, true, 0);
    paint(*src, 7);
    std::uint32_t seed = 99;
    auto next = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    for (int i = 0; i < 600; ++i) {
        const Turn t{"", next(3600) / 10.0, (next(2) ? -1 : 1) * (0.5 + next(150) / 100.0),
                     0.5 + next(150) / 100.0, next(12000) / 100.0 - 10, next(12000) / 100.0 - 10,
                     next(3) ? 1 : next(256) / 255.0};
        SCOPED_TRACE(::testing::Message() << "case " << i);
        expectCairosBytes(*src, t, 100, 8, Rectangle());
    }
}

// Sprites crossing every edge of the target and of a clip: cairo cuts the outline to
// what it may write and samples about the middle of what is left; upright boxes are
// rounded to whole pixels. Turned, quarter turned, upright, flipped, unit and other scales,
// on every instruction set the rows run on here.
TEST(BlitPaths, TurnedBitmapsAcrossEveryEdgeMatchCairo) {
    auto src = std::make_shared<BitmapData>(26, 37, true, 0);
    paint(*src, 9);
    const Rectangle clip(10.5, 8, 38, 34);
    const auto paths = row_paths::here();
    std::uint32_t seed = 7;
    auto next = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    for (int i = 0; i < 1500; ++i) {
        const int kind = next(4);
        const double degrees = kind == 0   ? next(4) * 90
                               : kind == 1 ? next(4) * 90 + (next(2) ? 0.01 : -0.01)
                                           : next(3600) / 10.0;
        auto scale = [&] { return (next(2) ? -1 : 1) * (next(3) == 0 ? 1 : 0.5 + next(150) / 100.0); };
        const double sx = scale(), sy = scale();
        const Turn t{"", degrees, sx, sy, next(8000) / 100.0 - 10, next(8000) / 100.0 - 10, next(4) ? 1 : next(256) / 255.0,
                     next(2) == 1};
        const row_paths::On path(paths[i % paths.size()]);
        SCOPED_TRACE(::testing::Message() << "case " << i << ": " << degrees << " deg, scale " << sx << " x " << sy
                                          << (t.clipped ? ", clipped" : ""));
        expectCairosBytes(*src, t, 60, 10, clip);
    }
}

TEST(BlitPaths, UprightBoxesOfUnitAreaMatchCairo) {
    // Scales whose product is within a step of 1 leave cairo's rounded matrix uncorrected:
    // a quarter or half turn of them samples some row or column a texel away otherwise.
    auto src = std::make_shared<BitmapData>(26, 37, true, 0);
    paint(*src, 12);
    const Turn turns[] = {{"half turn", 180, -1.04, 0.96, 14.19, 20.98, 1},
                          {"quarter turn", 90, -0.53, 1.89, 66.79, 54.73, 1},
                          {"quarter turn, at an edge", 90, 0.78, 1.28, 6.28, 53.28, 1},
                          {"half turn, clipped", 180, -0.73, -1.37, 24.26, -4.5, 1, true}};
    const Rectangle clip(10.5, 8, 38, 34);
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.name);
        expectCairosBytes(*src, t, 60, 13, clip);
    }
}

TEST(BlitPaths, SampledRowsAgreeOnEveryPath) {
    // The one-pass AVX2 rows and the plain ones against texels gathered by hand and the
    // general tinted rows: walks stepping every way (wrapping in 32 bits as pixman's
    // steps may), OVER and ADD, tinted and not; plain OVER against the untinted row.
    BitmapData src(23, 17, true, 0);
    paint(src, 11);
    std::uint32_t seed = 3;
    auto next = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    const auto paths = row_paths::here();
    for (int i = 0; i < 300; ++i) {
        const int n = 1 + next(40);
        // A walk that stays inside: from a point inside toward another.
        const std::int64_t x0 = 1 + next(23 << 16), y0 = 1 + next(17 << 16), x1 = 1 + next(23 << 16), y1 = 1 + next(17 << 16);
        const auto x = static_cast<std::uint32_t>(x0), y = static_cast<std::uint32_t>(y0);
        const auto ux = static_cast<std::uint32_t>((x1 - x0) / n), uy = static_cast<std::uint32_t>((y1 - y0) / n);
        const bool add = i % 3 == 0;
        const std::uint32_t factors = i % 4 == 0 ? 0xFFFFFFFFu : platform::premultiply(static_cast<std::uint32_t>(next(1 << 30)) * 7u);
        std::uint32_t texels[40], ground[40], want[40], got[40], scratch[40];
        for (int k = 0; k < n; ++k) {
            auto texel = [](std::uint32_t v) { return (static_cast<std::int32_t>(v) - 1) >> 16; };
            texels[k] = src.pixels()[texel(y + k * uy) * 23 + texel(x + k * ux)];
            ground[k] = want[k] = platform::premultiply(static_cast<std::uint32_t>(next(1 << 30)) * 5u);
        }
        (add ? platform::addTintedRow : platform::overTintedRow)(texels, want, n, factors);
        for (const platform::RowPath p : paths) {
            const row_paths::On path(p);
            std::copy(ground, ground + n, got);
            platform::compositeNearest(src.pixels(), 23, x, y, ux, uy, got, n, factors, add, scratch);
            for (int k = 0; k < n; ++k) ASSERT_EQ(got[k], want[k]) << "walk " << i << ", sample " << k << ", " << row_paths::name(p);
        }

        // Rows of opaque, clear and translucent texels in runs and mixed.
        std::uint32_t in[40], over[40], general[40];
        for (int k = 0; k < n; ++k) {
            const int run = (k / 5 + i) % 3;
            const std::uint32_t v = src.pixels()[next(23 * 17)];
            in[k] = run == 0 ? v | 0xFF000000u : run == 1 ? 0 : v;
            over[k] = general[k] = ground[k];
        }
        platform::overRow(in, over, n);
        platform::overTintedRow(in, general, n, 0xFFFFFFFFu);
        for (int k = 0; k < n; ++k) ASSERT_EQ(over[k], general[k]) << "row " << i << ", pixel " << k;
    }
}

}  // namespace
