// The tinted rows on every instruction set this machine runs, against pixman's arithmetic
// written out pixel by pixel: the same bytes on random rows of every length, and nothing
// written outside the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ios>
#include <random>
#include <vector>

#include "platform/display/premultiplied.hpp"
#include "platform/internal/pixel_rows.hpp"
#include "platform/internal/row_paths.hpp"

namespace {

using platform::RowPath;
using row_paths::name;

enum class Op { Tint, Over, Add };

/// What pixman gives for one pixel: the texel times the factors (IN, component alpha),
/// then OVER or ADD onto d, each channel saturating.
std::uint32_t expected(Op op, std::uint32_t s, std::uint32_t d, std::uint32_t factors) {
    const std::uint32_t t = platform::multiplyPremul(s, factors);
    if (op == Op::Tint) return t;
    const std::uint32_t keep = op == Op::Over ? 255 - (t >> 24) : 255;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const std::uint32_t c = (t >> sh & 0xFF) + platform::div255((d >> sh & 0xFF) * keep);
        out |= std::min<std::uint32_t>(c, 255) << sh;
    }
    return out;
}

/// Random pixels: runs of clear ones, opaque ones, premultiplied ones, and bytes that are
/// not premultiplied at all (the sums saturate).
struct Pixels {
    std::mt19937 rng{20261215};
    std::uint32_t next() {
        const std::uint32_t v = rng();
        switch (rng() % 5) {
            case 0: return 0;
            case 1: return v | 0xFF000000u;
            case 2: return platform::premultiply(v);
            case 3: return v;
            default: return platform::premultiply(v & 0x0FFFFFFFu);  // faint
        }
    }
    std::vector<std::uint32_t> row(std::size_t n, bool clearRuns) {
        std::vector<std::uint32_t> out(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = clearRuns && rng() % 3 == 0 ? 0 : next();
        return out;
    }
    std::uint32_t factors() {
        const std::uint32_t a = rng() % 4 == 0 ? 255 : rng() % 256;
        std::uint32_t f = a << 24;
        for (int sh = 0; sh < 24; sh += 8) f |= platform::div255((rng() % 256) * a) << sh;
        return f;
    }
};

/// Runs the row function of `op` on the current path.
void runRow(Op op, const std::uint32_t* in, std::uint32_t* dst, int n, std::uint32_t f) {
    switch (op) {
        case Op::Tint: platform::tintRow(in, dst, n, f); break;
        case Op::Over: platform::overTintedRow(in, dst, n, f); break;
        case Op::Add: platform::addTintedRow(in, dst, n, f); break;
    }
}

TEST(PixelRows, EveryPathGivesPixmansBytesOnRowsOfEveryLength) {
    // Lengths past two of the widest vectors, so that every tail is met; guard pixels
    // either side must stay as they are.
    constexpr std::size_t kGuard = 9;
    constexpr std::uint32_t kGuardPixel = 0xA5A5A5A5u;
    Pixels px;
    for (std::size_t n = 0; n <= 41; ++n)
        for (int trial = 0; trial < 12; ++trial) {
            const auto in = px.row(n, trial % 2 == 1);
            auto ground = px.row(n + 2 * kGuard, false);
            std::fill_n(ground.begin(), kGuard, kGuardPixel);
            std::fill_n(ground.rbegin(), kGuard, kGuardPixel);
            const std::uint32_t f = px.factors();
            for (RowPath path : row_paths::here()) {
                const row_paths::On on(path);
                for (Op op : {Op::Tint, Op::Over, Op::Add}) {
                    auto dst = ground;
                    runRow(op, in.data(), dst.data() + kGuard, static_cast<int>(n), f);
                    for (std::size_t i = 0; i < dst.size(); ++i) {
                        const bool inside = i >= kGuard && i < kGuard + n;
                        ASSERT_EQ(dst[i], inside ? expected(op, in[i - kGuard], ground[i], f) : ground[i])
                            << name(path) << ", op " << static_cast<int>(op) << ", n " << n << ", at " << i
                            << ", factors " << std::hex << f;
                    }
                }
                // In place.
                auto same = in;
                platform::tintRow(same.data(), same.data(), static_cast<int>(n), f);
                for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(same[i], expected(Op::Tint, in[i], 0, f)) << name(path);
            }
        }
}

TEST(PixelRows, BlocksOfATileCutAtEachSideGiveTheSameBytesAsTheirRows) {
    // A tile with clear edges and a clear row, drawn whole and cut at each side into a
    // wider ground.
    constexpr int kTw = 29, kTh = 9, kDw = 40, kDh = 12;
    Pixels px;
    std::vector<std::uint32_t> tile(static_cast<std::size_t>(kTw * kTh));
    for (int y = 0; y < kTh; ++y)
        for (int x = 0; x < kTw; ++x) {
            const bool clear = y == 4 || x < y * 2 || x >= kTw - (y * 3) % 11;
            tile[static_cast<std::size_t>(y * kTw + x)] = clear ? 0 : px.next() | 0x01000000u;
        }
    const auto ground = px.row(static_cast<std::size_t>(kDw * kDh), false);
    struct Cut {
        int sx, sy, w, h;
    };
    for (const Cut c : {Cut{0, 0, kTw, kTh}, Cut{5, 0, kTw - 5, kTh}, Cut{0, 2, 21, kTh - 2}, Cut{7, 3, 13, 4}})
        for (bool add : {false, true}) {
            const std::uint32_t f = px.factors();
            auto want = ground;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    auto& d = want[static_cast<std::size_t>((y + 2) * kDw + x + 3)];
                    const std::uint32_t texel = tile[static_cast<std::size_t>((c.sy + y) * kTw + c.sx + x)];
                    d = expected(add ? Op::Add : Op::Over, texel, d, f);
                }
            for (RowPath path : row_paths::here()) {
                const row_paths::On on(path);
                auto dst = ground;
                const platform::TintedBlock b{tile.data() + c.sy * kTw + c.sx, kTw, dst.data() + 2 * kDw + 3, kDw,
                                              c.w, c.h};
                add ? platform::addTintedRows(b, f) : platform::overTintedRows(b, f);
                EXPECT_EQ(dst, want) << name(path) << ", cut at " << c.sx << ", " << c.sy << (add ? ", add" : ", over");
            }
        }
}

TEST(PixelRows, TheWidestPathHereIsTheOneChosen) {
    const auto paths = row_paths::here();
    EXPECT_EQ(platform::rowPath(), paths.back());
}

}  // namespace
