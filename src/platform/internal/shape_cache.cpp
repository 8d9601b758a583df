/*
 * Keeps a drawing's solid fills and strokes as 8-bit coverage masks and composites them again with
 * cairo's own rounding. shapeKey splits the transform into a key and a whole-pixel translation;
 * restart drops the masks when the commands or key change. addMask reserves zeroed, clipped
 * coverage under a per-drawing budget and a budget shared by all caches. The caller fills the
 * coverage, then finishMasks must run before composite, which reads each mask's pixman image and
 * the shared 1 × 1 solid. sameCuts decides whether a moved target may reuse the masks.
 */
#include "platform/internal/shape_cache.hpp"

#include <algorithm>
#include <cmath>

#include "platform/internal/render_context.hpp"

namespace platform {

namespace {

// Sum of every cache's _bytes: dropMasks subtracts this cache's share, so destroyed or restarted
// caches give their bytes back.
std::size_t totalMaskBytes = 0;  // main thread only, like all rendering

/// A colour channel in cairo's 16 bits.
std::uint32_t colorShort(double d) { return static_cast<std::uint16_t>(d * 65535.0 + 0.5); }

// Cairo's span filler blends an opaque colour by coverage two channels at a time, rounding
// with 0x7f where pixman rounds with 0x80; the same arithmetic keeps the same bytes.
std::uint32_t mulPairs(std::uint32_t v, std::uint32_t a) {
    // Blue and red (or, shifted, alpha and green) sit in separate 16-bit lanes, so both products
    // fit. Adding t >> 8 before the final shift divides by 255: v = 255 and a = 128 gives 32767,
    // then 32894 >> 8 = 128.
    const std::uint32_t t = (v & 0x00FF00FFu) * a + 0x007F007Fu;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}
std::uint32_t addPairs(std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a + b;
    // A lane that passed 255 has bit 8 set, and 0x100 − 1 ORs 0xFF into it. Otherwise 0x100 − 0
    // only sets bit 8, which the mask removes. For example, 200 + 100 = 0x12C becomes 0xFF.
    t |= 0x01000100u - ((t >> 8) & 0x00FF00FFu);  // saturate
    return t & 0x00FF00FFu;
}
// Each channel is src·a + dst·(255 − a), with each product rounded on its own before the
// saturating add.
std::uint32_t lerp(std::uint32_t src, std::uint32_t a, std::uint32_t dst) {
    return addPairs(mulPairs(src, a), mulPairs(dst, 255 - a)) |
           addPairs(mulPairs(src >> 8, a), mulPairs(dst >> 8, 255 - a)) << 8;
}

}  // namespace

CairoSolid cairoSolid(std::uint32_t rgb, double alpha) {
    // `alpha >= 0` is false for NaN, so NaN and negative values both give 0.
    const double a = alpha >= 0 ? std::min(alpha, 1.0) : 0;  // NaN: 0, as RenderContext::setSourceColor gives
    const std::uint32_t as = colorShort(a);
    // Premultiplies in doubles and keeps the top byte of the 16-bit value: channel 0xFF at alpha
    // 0.5 gives 32768, so 128.
    auto channel = [&](int shift) { return (colorShort(((rgb >> shift) & 0xFF) / 255.0 * a) >> 8) << shift; };
    // Opaque only when the 16-bit alpha's top byte is 0xFF, so alpha just under 1 still counts as
    // opaque.
    return CairoSolid{(as >> 8) << 24 | channel(16) | channel(8) | channel(0), as >= 0xFF00};
}

// Takes the top byte of the 16-bit value and, unlike cairoSolid, does no clamping.
std::uint32_t cairoOpacity(double alpha) { return colorShort(alpha) >> 8; }

bool shapeKey(const cairo_matrix_t& m, double tolerance, cairo_antialias_t antialias, ShapeKey& key, int& wx,
              int& wy) {
    constexpr double kReach = 1 << 24;
    // The negated comparisons also reject a NaN translation. Under 2^24, the floors fit in an int.
    if (!std::isfinite(m.xx) || !std::isfinite(m.yx) || !std::isfinite(m.xy) || !std::isfinite(m.yy) ||
        !(std::fabs(m.x0) < kReach) || !(std::fabs(m.y0) < kReach))
        return false;
    // The key keeps the fraction in [0, 1): x0 = −2.25 gives wx = −3 and a fraction of 0.75.
    const double fx = std::floor(m.x0), fy = std::floor(m.y0);
    key = ShapeKey{m.xx, m.yx, m.xy, m.yy, m.x0 - fx, m.y0 - fy, tolerance, antialias};
    wx = static_cast<int>(fx);
    wy = static_cast<int>(fy);
    return true;
}

void ShapeCache::restart(State s, const ShapeKey& k) {
    // Masks go before the key changes, so no coverage outlives the key it was captured under.
    // commands, revision and recaptures are left to the caller.
    dropMasks();
    state = s;
    key = k;
}

void ShapeCache::dropMasks() {
    totalMaskBytes -= _bytes;
    _bytes = 0;
    _masks.clear();
}

bool ShapeCache::addMask(int x0, int y0, int x1, int y1, const PixelTarget& target, std::uint32_t rgb,
                         double alpha) {
    const int cx0 = std::max(x0, target.x0), cy0 = std::max(y0, target.y0);
    const int w = std::max(0, std::min(x1, target.x1) - cx0), h = std::max(0, std::min(y1, target.y1) - cy0);
    // Rows are padded to a multiple of 4 bytes for the pixman a8 image: w = 13 gives a stride of
    // 16. A shape wholly outside the target gets w or h of 0 and no bytes.
    const int stride = (w + 3) & ~3;
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h);
    // Written as subtractions, so the sums cannot overflow. Failing drops every mask, so a capture
    // holds all of its shapes or none.
    if (bytes > kDrawingBudget - _bytes || bytes > kTotalBudget - totalMaskBytes) {
        dropMasks();
        return false;
    }
    _bytes += bytes;
    totalMaskBytes += bytes;
    Mask& m = _masks.emplace_back();
    m.ux0 = x0, m.uy0 = y0, m.ux1 = x1, m.uy1 = y1;
    m.x0 = cx0, m.y0 = cy0, m.w = w, m.h = h, m.stride = stride;
    m.rgb = rgb;
    m.alpha = alpha;
    m.coverage.assign(bytes, 0);
    return true;
}

bool ShapeCache::sameCuts(const PixelTarget& t, int dx, int dy) const {
    return std::all_of(_masks.begin(), _masks.end(), [&](const Mask& m) {
        // Redoes addMask's clip with the target moved back by (dx, dy). Empty cuts match wherever
        // they fall. For example, a mask spanning x from 0 to 100, captured with target x0 = 10
        // and moved by dx = 5, now clips at 5 instead of 10, so the answer is false.
        const int x0 = std::max(m.ux0, t.x0 - dx), y0 = std::max(m.uy0, t.y0 - dy);
        const int w = std::max(0, std::min(m.ux1, t.x1 - dx) - x0), h = std::max(0, std::min(m.uy1, t.y1 - dy) - y0);
        return w == m.w && h == m.h && (w == 0 || h == 0 || (x0 == m.x0 && y0 == m.y0));
    });
}

namespace {

/// The box of full coverage grown up and down from the longest full run of the middle
/// row: for the rounded panels drawings are made of, nearly all of the inside.
void findFullBox(ShapeCache::Mask& m) {
    auto row = [&](int y) { return m.coverage.data() + static_cast<std::size_t>(y) * m.stride; };
    const int mid = m.h / 2;
    const std::uint8_t* r = row(mid);
    int a = 0, b = 0;
    for (int x = 0; x < m.w;) {
        if (r[x] != 0xFF) {
            ++x;
            continue;
        }
        int e = x;
        while (e < m.w && r[e] == 0xFF) ++e;
        // The strict > keeps the first of equally long runs.
        if (e - x > b - a) a = x, b = e;
        x = e;
    }
    // The box stays at its zero default, so composite draws the whole mask through the coverage.
    if (b - a < 16) return;  // not worth a composite of its own
    auto full = [&](int y) {
        const std::uint8_t* p = row(y);
        return std::all_of(p + a, p + b, [](std::uint8_t v) { return v == 0xFF; });
    };
    // The box grows only while rows are full over the same [a, b), so it stays a rectangle.
    int y0 = mid, y1 = mid + 1;
    while (y0 > 0 && full(y0 - 1)) --y0;
    while (y1 < m.h && full(y1)) ++y1;
    m.fx0 = a, m.fy0 = y0, m.fx1 = b, m.fy1 = y1;
}

}  // namespace

bool ShapeCache::finishMasks() {
    for (Mask& m : _masks) {
        if (m.coverage.empty()) continue;
        findFullBox(m);
        // pixman wraps the coverage bytes without copying them, so coverage must not be resized
        // while the image lives.
        m.image.reset(pixman_image_create_bits(PIXMAN_a8, m.w, m.h, reinterpret_cast<std::uint32_t*>(m.coverage.data()),
                                               m.stride));
        if (!m.image) return false;
    }
    // Made once per cache. Its pixel is _solidPixel, which composite rewrites for each mask before
    // pixman reads it.
    if (!_solid) _solid.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &_solidPixel, 4));
    if (!_solid) return false;
    pixman_image_set_repeat(_solid.get(), PIXMAN_REPEAT_NORMAL);
    return true;
}

void ShapeCache::composite(const PixelTarget& t, int dx, int dy, double alpha) {
    auto* data = reinterpret_cast<std::uint8_t*>(cairo_image_surface_get_data(t.surface));
    const int stride = cairo_image_surface_get_stride(t.surface);
    for (const Mask& m : _masks) {
        // The call's alpha scales the mask's own alpha before conversion, so rounding matches a
        // single cairo colour at the product.
        const CairoSolid c = cairoSolid(m.rgb, m.alpha * alpha);
        if (m.coverage.empty() || c.pixel == 0) continue;  // a clear colour draws nothing
        _solidPixel = c.pixel;
        // [x0, x1) × [y0, y1) of the mask, through it or (full) not.
        auto part = [&](int x0, int y0, int x1, int y1, bool full) {
            // Mask coordinates are moved by the capture origin plus (dx, dy) and clipped to the
            // target. mx and my map the clipped corner back into the mask.
            const int tx0 = std::max(t.x0, m.x0 + dx + x0), ty0 = std::max(t.y0, m.y0 + dy + y0);
            const int tx1 = std::min(t.x1, m.x0 + dx + x1), ty1 = std::min(t.y1, m.y0 + dy + y1);
            if (tx1 <= tx0 || ty1 <= ty0) return;
            const int mx = tx0 - m.x0 - dx, my = ty0 - m.y0 - dy;
            if (!c.opaque) {
                // Cairo composites a translucent colour OVER through the coverage with pixman.
                pixman_image_composite32(PIXMAN_OP_OVER, _solid.get(), full ? nullptr : m.image.get(), t.image, 0, 0,
                                         mx, my, tx0, ty0, tx1 - tx0, ty1 - ty0);
                return;
            }
            for (int y = ty0; y < ty1; ++y) {
                // Opaque colours are written straight into the surface bytes. Zero coverage leaves
                // the pixel, full coverage replaces it, and anything in between blends as cairo's
                // span filler does.
                auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + tx0;
                if (full) {
                    std::fill_n(row, tx1 - tx0, c.pixel);
                    continue;
                }
                const std::uint8_t* cov = m.coverage.data() + static_cast<std::size_t>(my + y - ty0) * m.stride + mx;
                for (int x = 0; x < tx1 - tx0; ++x) {
                    const std::uint32_t a = cov[x];
                    if (a == 0xFF)
                        row[x] = c.pixel;
                    else if (a)
                        row[x] = lerp(c.pixel, a, row[x]);
                }
            }
        };
        if (m.fx1 <= m.fx0) {
            part(0, 0, m.w, m.h, false);
            continue;
        }
        // Above, left, box, right and below tile the mask exactly once. Overlap would composite
        // OVER twice and darken those pixels.
        part(0, 0, m.w, m.fy0, false);
        part(0, m.fy0, m.fx0, m.fy1, false);
        part(m.fx0, m.fy0, m.fx1, m.fy1, true);
        part(m.fx1, m.fy0, m.w, m.fy1, false);
        part(0, m.fy1, m.w, m.h, false);
    }
}

std::size_t ShapeCache::totalBytes() { return totalMaskBytes; }

}  // namespace platform
