#pragma once
// What the two tile maps (Grid and SlopedGrid) share: their sizing rule and the window
// and outline of their debug drawing.
#include <cstdint>
#include <optional>

namespace platform {
class Graphics;
}

namespace vantrel::masks {

/// The size of a tile map: a size of 0 fails with "Illegal Grid, sizes cannot be 0.", a
/// negative one acts as 0 (a map with no cells). columns and rows are whole tiles.
struct GridLayout {
    std::int32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0, columns = 0, rows = 0;
    static GridLayout make(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight);
    /// The same without the check for 0 (copies of a map that already exists).
    static GridLayout fit(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight);
};

/// The cell holding a pixel position on tiles of `tile` pixels (tile > 0), rounded down.
constexpr std::int32_t cellOfPixel(std::int32_t pixel, std::int32_t tile) {
    const std::int32_t cell = pixel / tile;
    return pixel % tile != 0 && pixel < 0 ? cell - 1 : cell;
}

/// The cells on screen, columns c0 to c1 and rows r0 to r1 (ends exclusive), for a map
/// whose top-left corner is at (screenX, screenY) on a screen of ZOD::width × ZOD::height.
struct CellWindow {
    std::int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};
std::optional<CellWindow> visibleCells(double screenX, double screenY, std::int32_t tileWidth, std::int32_t tileHeight,
                                       std::int32_t columns, std::int32_t rows);

/// The cells of a rectangle (in cells, or in pixels when inPixels: each value divided by
/// the tile size, rounded down) that lie inside a map of columns × rows.
CellWindow cellsOfRect(std::int32_t column, std::int32_t row, std::int32_t width, std::int32_t height, bool inPixels,
                       std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t columns, std::int32_t rows);

/// A solid cell: its faint box, then a blue line on each side that faces an empty cell,
/// in the order right, left, bottom, top.
void drawSolidCell(platform::Graphics& graphics, double x, double y, double w, double h, bool lineRight,
                   bool lineLeft, bool lineBottom, bool lineTop);

/// The blue line colour of both maps' outlines.
inline constexpr std::uint32_t kOutlineColor = 0x0000FF;

}  // namespace vantrel::masks
