/*
 * Supplies shared fixtures for comparing the renderer's tile paths: cases() lists Case values,
 * each a flag word with its flat record values, a smoothing switch, a sprite alpha and a blend
 * mode. Sheet owns a 16 × 12 patterned bitmap with three tiles and renders a Case by drawing its
 * records into a Sprite's graphics and then drawing that sprite over a generated ground into a new
 * 40 × 32 bitmap. full() builds matrix-and-tint records and operator+ joins them. paint() can be
 * called again with another seed to change the bitmap in place, after tiles have already been
 * drawn.
 */
#pragma once
// A table of tile records covering every way a record can land (whole pixels, fractions,
// scales, turns, flips, tints, alpha, ADD, every edge), drawn over a busy translucent
// ground, for comparing the renderer's tile paths with each other.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/blend_mode.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/tilesheet.hpp"
#include "platform/geom/color_transform.hpp"

namespace tile_cases {

using platform::BitmapData;
using platform::Tilesheet;

// Size of every rendered bitmap; the edge cases below are placed relative to it.
inline constexpr int kW = 40, kH = 32;
// kFull (0x1C) sets the matrix, colour and alpha bits together, giving 11-value records; kAdd is
// ORed onto kFull and the add case still uses 11-value records.
inline constexpr int kPlain = 0, kRgb = Tilesheet::RGB, kAlpha = Tilesheet::ALPHA, kMatrix = Tilesheet::TRANS_2x2,
                     kFull = 0x1C, kAdd = Tilesheet::BLEND_ADD;

struct Case {
    std::string name;
    // Tilesheet flag word; it fixes how many values make up one record.
    int flags;
    // Records laid end to end, each of the length the flags give.
    std::vector<double> records;
    bool smooth = false;
    // The value is passed to drawTiles as its smoothing argument.
    double alpha = 1;  // the sprite's, through an alpha-only colour transform
    platform::BlendMode blend = platform::BlendMode::NORMAL;
};

/// A full record (flags 0x1C): position, scale and turn in degrees, tint, alpha.
inline std::vector<double> full(double x, double y, int tile, double sx, double sy, double degrees, double r,
                                double g, double b, double a) {
    const double t = degrees * M_PI / 180;
    const double cs = degrees == 0 ? 1 : std::cos(t), sn = degrees == 0 ? 0 : std::sin(t);
    // After x, y and tile come (cos·sx, −sin·sy, sin·sx, cos·sy), then tint and alpha, 11 values
    // in all; for example, 90 degrees at scale 1 gives about (0, −1, 1, 0).
    return {x, y, static_cast<double>(tile), cs * sx, -sn * sy, sn * sx, cs * sy, r, g, b, a};
}

// a is taken by value, so appending never changes the caller's vector; this joins records of one
// layout into one batch.
inline std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::vector<Case> cases() {
    using platform::BlendMode;
    // pad (37) and low (28) put tiles 3 and 4 px from the right and bottom edges, so tiles 6 px
    // wide or 8 px tall cross those edges.
    const int pad = kW - 3, low = kH - 4;
    return {
        {"whole pixels", kPlain, {4, 5, 0, 20, 9, 1, 30, 20, 2}},
        {"fractions", kPlain, {4.3, 5.7, 0, 20.5, 9.5, 1, 30.49, 20.51, 2, -0.25, 2.75, 0}},
        {"scaled", kMatrix, {3, 4, 0, 2, 0, 0, 1.5, 22.5, 6.25, 1, 0.5, 0, 0, 3}},
        {"rotated", kFull, full(12, 10, 0, 1, 1, 30, 1, 1, 1, 1) + full(28, 20, 1, 1.3, 0.7, -75, 1, 1, 1, 1)},
        {"flipped", kMatrix, {10, 4, 0, -1, 0, 0, 1, 20, 20, 1, 1, 0, 0, -1, 33, 26, 0, -1, 0, 0, -1}},
        {"tinted", kRgb, {4, 5, 0, 0.8, 0.4, 0.2, 21.5, 10.25, 1, 0.1, 1, 0.5}},
        {"translucent", kAlpha, {4, 5, 0, 0.6, 20.4, 9.6, 1, 0.2, 12, 12, 2, 0.999}},
        {"tinted and translucent", kFull,
         full(5, 6, 0, 1, 1, 0, 0.8, 0.6, 0.3, 200.0 / 255) + full(20.6, 11.2, 1, 1, 1, 0, 0.2, 1, 0.7, 0.5) +
             full(26, 18, 2, 1, 1, 0, 1, 1, 1, 0.25)},
        {"tinted, scaled and turned", kFull,
         full(8, 8, 0, 1.7, 1.7, 0, 0.5, 0.9, 1, 0.7) + full(26, 17, 1, 1.2, 0.9, 40, 0.3, 0.3, 0.9, 0.8) +
             full(14, 22, 2, -1, 1, 0, 0.9, 0.5, 0.5, 0.6)},
        {"turned, flipped and shrunk", kFull,
         full(20, 16, 1, -1.2, 0.8, 130, 0.3, 0.9, 0.6, 0.7) + full(9, 25, 2, 0.6, 0.45, -20, 1, 1, 1, 0.5) +
             full(31, 8, 0, 1, -1, 200, 1, 1, 1, 1) + full(12, 12, 1, 3, 3, 61, 0.8, 0.1, 0.4, 1)},
        {"add", kFull | kAdd,
         full(4, 5, 0, 1, 1, 0, 1, 1, 1, 1) + full(8.5, 7.5, 1, 1, 1, 0, 0.7, 0.2, 0.9, 0.6) +
             full(20, 12, 0, 1.5, 1.5, 20, 0.4, 0.8, 0.4, 0.9) + full(30, 24, 1, 1, 1, 45, 1, 1, 1, 0.5)},
        {"clipped at every edge", kFull,
         full(-3, 6, 0, 1, 1, 0, 1, 1, 1, 1) + full(8, -4.5, 1, 1, 1, 0, 0.6, 0.6, 1, 0.8) +
             full(pad, 14, 0, 1, 1, 0, 1, 0.5, 0.5, 0.7) + full(17, low + 0.5, 1, 1, 1, 0, 1, 1, 1, 1) +
             full(-2, -3, 2, 1, 1, 0, 1, 1, 1, 0.5) + full(pad - 1, low, 2, 2, 2, 15, 1, 1, 1, 1)},
        {"smooth", kFull,
         full(4, 5, 0, 1, 1, 0, 1, 1, 1, 1) + full(12.5, 6.25, 1, 1, 1, 0, 0.5, 0.7, 1, 0.8) +
             full(20, 14, 0, 1.6, 1.6, 0, 0.9, 0.4, 0.4, 1) + full(28, 20, 1, 1, 1, 25, 1, 1, 1, 0.7) +
             full(6, 20, 2, 1, 1, 0, 0.2, 0.9, 0.9, 0.6),
         true},
        {"a sprite's alpha", kFull,
         full(4, 5, 0, 1, 1, 0, 1, 1, 1, 1) + full(16.5, 9, 1, 1, 1, 0, 0.5, 0.8, 1, 0.8), false, 0.45},
        {"a blend mode", kFull,
         full(4, 5, 0, 1, 1, 0, 1, 1, 1, 1) + full(16, 9, 1, 1, 1, 0, 0.5, 0.8, 1, 0.8), false, 1,
         BlendMode::MULTIPLY},
    };
}

/// A 16 × 12 sheet of ink at every alpha; tile 0 has a centre, tile 2 reaches past the
/// bitmap's right edge.
struct Sheet {
    // bitmap is declared before sheet, so it is built first and sheet{bitmap} receives a live
    // pointer; it starts transparent and zero-filled.
    std::shared_ptr<BitmapData> bitmap = std::make_shared<BitmapData>(16, 12, true, 0);
    Tilesheet sheet{bitmap};

    Sheet() {
        paint(0);
        const platform::Point centre(2, 3);
        // Tile 0 (6 × 7) pivots on (2, 3); tile 1 is 5 × 8 at (6, 1); tile 2 runs from x 11 to 20,
        // past the 16 px width.
        sheet.addTileRect(platform::Rectangle(0, 0, 6, 7), &centre);
        sheet.addTileRect(platform::Rectangle(6, 1, 5, 8));
        sheet.addTileRect(platform::Rectangle(11, 4, 9, 8));
    }
    /// Fills the bitmap with a pattern that differs for each `seed`.
    void paint(std::uint32_t seed) const {
        for (int y = 0; y < bitmap->height(); ++y)
            for (int x = 0; x < bitmap->width(); ++x) {
                const std::uint32_t v = static_cast<std::uint32_t>(x * 37 + y * 91) * 2654435761u + seed * 97;
                // Every fifth diagonal is fully transparent; elsewhere alpha is v's top byte with
                // 0x20 set, so it is never below 0x20 there.
                const std::uint32_t a = (x + y + seed) % 5 == 0 ? 0 : (v >> 24) | 0x20;
                bitmap->setPixel32(x, y, a << 24 | (v & 0xFFFFFF));
            }
    }
    /// The case drawn over a translucent ground.
    std::unique_ptr<BitmapData> render(const Case& c) const {
        platform::Sprite s;
        // The records go into the sprite's graphics first; the ground only exists in the output
        // bitmap.
        sheet.drawTiles(s.graphics(), c.records, c.smooth, c.flags);
        auto out = std::make_unique<BitmapData>(kW, kH, true, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                out->setPixel32(x, y, static_cast<std::uint32_t>((x * 6) % 256) << 24 | (0x3080C0u + y * 3));
        platform::ColorTransform ct;
        ct.alphaMultiplier = c.alpha;
        // No matrix: the sprite lands at the origin, with the case's alpha applied through the
        // colour transform and its blend mode.
        out->draw(s, nullptr, &ct, c.blend);
        return out;
    }
};

}  // namespace tile_cases
