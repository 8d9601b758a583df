#pragma once
// A drawing's solid fills and strokes kept as the coverage cairo rasterised for them. Drawn
// again under the same transform, give or take whole pixels, the drawing composites the
// kept coverage the way cairo composites a solid colour through it, instead of building
// and rasterising its paths again (which allocates in cairo and pixman every time): the
// same pixels, nothing allocated. Only platform .cpp files include this header.
#include <cairo.h>
#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display/graphics.hpp"
#include "platform/internal/raster_cache.hpp"

namespace platform {

struct PixelTarget;

/// A solid colour as cairo hands it to its compositor.
struct CairoSolid {
    std::uint32_t pixel = 0;  // premultiplied ARGB32
    bool opaque = false;      // cairo then writes it as a source, blended by coverage
};
/// The colour `rgb` at `alpha` (clamped to 0 .. 1), as cairo_set_source_rgba makes it.
CairoSolid cairoSolid(std::uint32_t rgb, double alpha);
/// The byte cairo masks with for an opacity in 0 .. 1 (cairo_paint_with_alpha).
std::uint32_t cairoOpacity(double alpha);

/// What a capture depends on besides the commands: the transform's linear part and its
/// fraction of a pixel, the tolerance and the antialiasing. The whole pixels of the
/// translation only move the result.
struct ShapeKey {
    double xx = 1, yx = 0, xy = 0, yy = 1, fx = 0, fy = 0, tolerance = 0;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    bool operator==(const ShapeKey&) const = default;
};
/// The key of drawing under `m` and its whole-pixel translation; false when `m` is out of
/// reach (not finite, or too far for whole pixels in an int).
bool shapeKey(const cairo_matrix_t& m, double tolerance, cairo_antialias_t antialias, ShapeKey& key, int& wx,
              int& wy);

class ShapeCache {
public:
    /// Coverage bytes one drawing keeps at most, and all drawings together.
    static constexpr std::size_t kDrawingBudget = std::size_t{1} << 22;
    static constexpr std::size_t kTotalBudget = std::size_t{1} << 25;

    ShapeCache() = default;
    ~ShapeCache() { dropMasks(); }
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    /// One fill or stroke: its coverage over a box of surface pixels and its colour. Both
    /// boxes are placed for the translation the capture was made at: `ux0` .. `uy1` holds
    /// all the shape may touch, `x0` .. `h` the part of it inside the target then.
    struct Mask {
        int ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
        int x0 = 0, y0 = 0, w = 0, h = 0, stride = 0;
        std::uint32_t rgb = 0;
        double alpha = 1;
        std::vector<std::uint8_t> coverage;
        PixmanImagePtr image;
        /// A box inside the mask where every byte is full coverage, composited without the
        /// mask (cairo does the same with full spans, and the bytes are the same).
        int fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;
    };

    /// Captures in a row that a new cut of the shapes undid before one was drawn again:
    /// at this many the drawing is left to cairo until its commands or key change.
    static constexpr int kMaxRecaptures = 3;

    enum class State {
        Seen,     // drawn once under `key` by cairo; the next such draw captures
        Ready,    // masks captured under `key`
        Refused,  // over budget under `key`: cairo draws it
    };

    /// The drawing's commands at `revision`, as last seen.
    std::vector<Graphics::Command> commands;
    std::uint64_t revision = 0;
    ShapeKey key;
    State state = State::Seen;
    int wx = 0, wy = 0;  // the whole-pixel translation of the capture
    int recaptures = 0;

    /// Starts over for commands or a key not seen before: the masks go.
    void restart(State s, const ShapeKey& k);
    /// Reserves a zeroed mask for a shape that may touch [x0, x1) × [y0, y1), over the part
    /// of it inside the target's box (the capture's translation); false when over a
    /// budget, and then every mask is dropped.
    bool addMask(int x0, int y0, int x1, int y1, const PixelTarget& target, std::uint32_t rgb, double alpha);
    std::vector<Mask>& masks() { return _masks; }
    /// Wraps each mask's bytes in a pixman image once captured; false when one fails.
    bool finishMasks();

    /// Whether the target, moved back by (dx, dy), cuts every shape where it cut it at the
    /// capture: cairo's coverage along a cut edge depends on where the cut lies.
    bool sameCuts(const PixelTarget& target, int dx, int dy) const;
    /// Composites every mask, moved by (dx, dy) whole pixels, into the target inside its
    /// box, each in its colour at `alpha` times the mask's own.
    void composite(const PixelTarget& target, int dx, int dy, double alpha);

    /// Coverage bytes held by all drawings now.
    static std::size_t totalBytes();

private:
    void dropMasks();

    std::vector<Mask> _masks;
    std::size_t _bytes = 0;
    std::uint32_t _solidPixel = 0;
    PixmanImagePtr _solid;  // 1 × 1, repeating: pixman reads it as a solid colour
};

}  // namespace platform
