#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/geom/matrix.hpp"
#include "platform/geom/rectangle.hpp"

namespace platform {

struct TileSheetData;
class RenderContext;
class ShapeCache;

enum class LineScaleMode { NORMAL, NONE, HORIZONTAL, VERTICAL };
enum class CapsStyle { ROUND, NONE, SQUARE };
enum class JointStyle { ROUND, MITER, BEVEL };

/// A sprite's vector drawing: a list of commands rendered in order. A fill begun and
/// never ended still renders. A line thickness of 0 (or none) draws no stroke;
/// thicknesses of 1 and more are in pixels. Tile batches (Tilesheet::drawTiles) take their
/// place in the same list, in order with the vector commands.
class Graphics {
public:
    Graphics();
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    void clear();
    /// `pixelHinting` changes nothing: strokes are always anti-aliased.
    void lineStyle(double thickness = std::numeric_limits<double>::quiet_NaN(), std::uint32_t color = 0,
                   double alpha = 1, bool pixelHinting = false, LineScaleMode scaleMode = LineScaleMode::NORMAL,
                   CapsStyle caps = CapsStyle::ROUND, JointStyle joints = JointStyle::ROUND, double miterLimit = 3);
    void beginFill(std::uint32_t color = 0, double alpha = 1);
    void beginBitmapFill(const BitmapDataPtr& bitmap, const Matrix* matrix = nullptr, bool repeat = true,
                         bool smooth = false);
    void endFill();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double controlX, double controlY, double anchorX, double anchorY);
    void drawRect(double x, double y, double width, double height);
    /// Ellipse sizes are diameters; a missing height takes the width.
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                       double ellipseHeight = std::numeric_limits<double>::quiet_NaN());
    void drawCircle(double x, double y, double radius);

    bool empty() const { return _commands.empty(); }
    /// Bounds of everything drawn, in local coordinates (strokes included).
    Rectangle bounds() const;

    // The command list, for the renderer. Coordinates and sizes are stored finite (0 for
    // a non-finite argument), alphas clamped to [0, 1], colours as 0xRRGGBB.
    struct LineStyle {
        double thickness = 0;  // NaN or 0: no stroke
        std::uint32_t color = 0;
        double alpha = 1;
        CapsStyle caps = CapsStyle::ROUND;
        JointStyle joints = JointStyle::ROUND;
        double miterLimit = 3;
        bool noScale = false;  // LineScaleMode::NONE: the width is in surface pixels
        /// Equal when drawn the same: a NaN thickness or miter limit equals another NaN.
        bool operator==(const LineStyle& o) const;
    };
    struct BeginFill {
        std::uint32_t color = 0;
        double alpha = 1;
        bool operator==(const BeginFill&) const = default;
    };
    struct BeginBitmapFill {
        BitmapDataPtr bitmap;
        Matrix matrix;
        bool repeat = true;
        bool smooth = false;
        bool operator==(const BeginBitmapFill&) const = default;
    };
    struct EndFill {
        bool operator==(const EndFill&) const = default;
    };
    struct MoveTo {
        double x = 0, y = 0;
        bool operator==(const MoveTo&) const = default;
    };
    struct LineTo {
        double x = 0, y = 0;
        bool operator==(const LineTo&) const = default;
    };
    struct CurveTo {
        double controlX = 0, controlY = 0, anchorX = 0, anchorY = 0;
        bool operator==(const CurveTo&) const = default;
    };
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    struct RoundRect {
        double x = 0, y = 0, width = 0, height = 0, ellipseWidth = 0, ellipseHeight = 0;
        bool operator==(const RoundRect&) const = default;
    };
    struct Circle {
        double x = 0, y = 0, radius = 0;
        bool operator==(const Circle&) const = default;
    };
    /// A tile batch's place in the list: an index into the tile batches.
    struct Tiles {
        std::size_t batch = 0;
        bool operator==(const Tiles&) const = default;
    };
    using Command = std::variant<LineStyle, BeginFill, BeginBitmapFill, EndFill, MoveTo, LineTo, CurveTo, Rect,
                                 RoundRect, Circle, Tiles>;
    /// The kind of a command, in the order of Command's alternatives (for listing a drawing).
    enum class Op {
        LineStyle, BeginFill, BeginBitmapFill, EndFill, MoveTo, LineTo, CurveTo, Rect, RoundRect, Circle, Tiles
    };
    static Op opOf(const Command& c) { return static_cast<Op>(c.index()); }
    const std::vector<Command>& commands() const { return _commands; }

    /// One drawTiles call: its flags and a copy of its whole records.
    struct TileBatch {
        std::shared_ptr<const TileSheetData> sheet;
        std::vector<double> values;
        int flags = 0;
        int recordLength = 3;
        bool smooth = false;
    };
    /// Appends a tile batch; `records` holds whole records of the flags' length. Batch
    /// storage is kept across clear(), so a redraw of the same size allocates nothing.
    void appendTiles(const std::shared_ptr<const TileSheetData>& sheet, std::span<const double> records, bool smooth,
                     int flags);
    std::size_t tileBatchCount() const { return _batchCount; }
    const TileBatch& tileBatch(std::size_t i) const { return _batches[i]; }

private:
    friend void renderGraphics(const Graphics& g, RenderContext& ctx);
    void push(Command c);

    std::vector<Command> _commands;
    std::uint64_t _revision = 0;  // moves on every change of the command list
    /// Coverage kept from earlier draws (see ShapeCache); rendering is const.
    mutable std::unique_ptr<ShapeCache> _shapes;
    std::vector<TileBatch> _batches;  // the first _batchCount are in use
    std::size_t _batchCount = 0;
    mutable bool _boundsValid = false;
    mutable Rectangle _bounds;
};

/// Tests: true draws every solid fill and stroke with cairo, never from kept coverage.
void setReferenceShapePath(bool on);
/// Bytes of coverage all drawings keep to be drawn again (bounded: see ShapeCache).
std::size_t keptShapeBytes();

}  // namespace platform
