/*
 * Shared helpers for the tile maps: they turn requested sizes into whole columns and rows, work
 * out which cells fall on screen or inside a rectangle, and draw one solid cell's outline. The
 * results are clamped to the map, so callers can loop from c0 up to c1 and from r0 up to r1
 * without bounds checks of their own.
 */
#include "engine/masks/grid_layout.hpp"

#include <algorithm>
#include <cmath>

#include "core/failure.hpp"
#include "core/int_conv.hpp"
#include "engine/zod.hpp"
#include "platform/display/graphics.hpp"

namespace vantrel::masks {

GridLayout GridLayout::make(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight) {
    // The test runs on the raw values, so only an exact 0 fails; a negative size passes on to fit,
    // which turns it into 0.
    if (width == 0 || height == 0 || tileWidth == 0 || tileHeight == 0) fail("Illegal Grid, sizes cannot be 0.");
    return fit(width, height, tileWidth, tileHeight);
}

GridLayout GridLayout::fit(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight) {
    GridLayout l;
    l.width = std::max(width, 0);
    l.height = std::max(height, 0);
    l.tileWidth = std::max(tileWidth, 0);
    l.tileHeight = std::max(tileHeight, 0);
    // A tile size of 0 gives no columns instead of dividing by zero. With width 100 and 16-pixel
    // tiles there are 6 columns, and the 4 spare pixels hold no cells.
    l.columns = l.tileWidth > 0 ? l.width / l.tileWidth : 0;
    l.rows = l.tileHeight > 0 ? l.height / l.tileHeight : 0;
    return l;
}

std::optional<CellWindow> visibleCells(double screenX, double screenY, std::int32_t tileWidth, std::int32_t tileHeight,
                                       std::int32_t columns, std::int32_t rows) {
    // Tiles of no size cover no cells, so nothing is visible.
    if (tileWidth <= 0 || tileHeight <= 0) return std::nullopt;
    CellWindow w;
    w.c0 = floorInt32(-screenX / tileWidth);
    w.r0 = floorInt32(-screenY / tileHeight);
    // The extra column covers a tile cut by the right edge when the left edge falls mid-tile.
    w.c1 = toInt32(std::ceil(static_cast<double>(ZOD::width) / tileWidth) + w.c0 + 1);
    w.r1 = toInt32(std::ceil(static_cast<double>(ZOD::height) / tileHeight) + w.r0 + 1);
    // The window starts past the map or ends before its first cell, so no cell is on screen.
    if (w.c0 > columns || w.r0 > rows || w.c1 < 0 || w.r1 < 0) return std::nullopt;
    w.c0 = std::max(w.c0, 0);
    w.r0 = std::max(w.r0, 0);
    w.c1 = std::min(w.c1, columns);
    w.r1 = std::min(w.r1, rows);
    return w;
}

CellWindow cellsOfRect(std::int32_t column, std::int32_t row, std::int32_t width, std::int32_t height, bool inPixels,
                       std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t columns, std::int32_t rows) {
    if (inPixels) {
        // In pixel mode, tiles of no size give the all-zero window, which holds no cells.
        if (tileWidth <= 0 || tileHeight <= 0) return {};
        column = cellOfPixel(column, tileWidth);
        row = cellOfPixel(row, tileHeight);
        width = cellOfPixel(width, tileWidth);
        height = cellOfPixel(height, tileHeight);
    }
    const auto end = [](std::int32_t from, std::int32_t size, std::int32_t limit) {
        // The sum is taken in 64 bits so that a large start plus a large size cannot overflow
        // before it is clamped to 0..limit. A negative or zero size gives an end at or before the
        // start, so the window is empty.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(from) + size, 0, limit));
    };
    return CellWindow{std::max(column, 0), end(column, width, columns), std::max(row, 0), end(row, height, rows)};
}

void drawSolidCell(platform::Graphics& g, double x, double y, double w, double h, bool lineRight, bool lineLeft,
                   bool lineBottom, bool lineTop) {
    // The faint white box is drawn first. Each side line then sets its own style, because the
    // box's style is still active.
    g.lineStyle(1, 0xFFFFFF, 0.3);
    g.drawRect(x, y, w, h);
    auto line = [&g](double x1, double y1, double x2, double y2) {
        g.lineStyle(1, kOutlineColor);
        g.moveTo(x1, y1);
        g.lineTo(x2, y2);
    };
    if (lineRight) line(x + w, y, x + w, y + h);
    if (lineLeft) line(x, y, x, y + h);
    if (lineBottom) line(x, y + h, x + w, y + h);
    if (lineTop) line(x, y, x + w, y);
}

}  // namespace vantrel::masks
