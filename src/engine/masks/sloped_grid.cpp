/*
 * Keeps a tile map of slope records, one hash-table row per grid row, and tests points, boxes and
 * other masks against them. Writes turn corner types into above- or below-slope records scaled to
 * the tile height, with a fresh record for each cell. Reads of an unwritten or out-of-range cell
 * get one shared empty record. A box test visits only the cells the box spans, accepts a solid
 * cell outright and, for a slope, tests the box corner nearest the line, clamped into the cell.
 * debugDraw outlines the visible cells and draws solid borders only where ground meets empty
 * space.
 */
#include "engine/masks/sloped_grid.hpp"

#include <cmath>
#include <cstddef>
#include <memory>

#include "engine/masks/geometry.hpp"
#include "engine/zod.hpp"
#include "platform/display/graphics.hpp"

namespace vantrel::masks {

VANTREL_DEFINE_CLASS(SlopedGrid, Hitbox)

const SlopeTilePtr& SlopedGrid::_emptyTile() {
    // One shared empty record stands for every unwritten cell, so a read allocates nothing and can
    // return a reference.
    static const SlopeTilePtr empty = std::make_shared<SlopeTile>();
    return empty;
}

SlopedGrid::SlopedGrid(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight,
                       std::int32_t x, std::int32_t y)
    : TileMap(GridLayout::make(width, height, tileWidth, tileHeight), x, y) {
    // One empty row per grid row; a column takes memory only once it is written.
    data.resize(static_cast<std::size_t>(rows));
}

const SlopeTilePtr& SlopedGrid::tilePtrAt(std::int32_t column, std::int32_t row) const {
    if (!checkTile(column, row)) return _emptyTile();
    const SlopeTilePtr* stored = data[static_cast<std::size_t>(row)].find(column);
    return stored ? *stored : _emptyTile();
}

void SlopedGrid::storeRun(std::int32_t row, std::int32_t first, std::int32_t end, TileType type, double slope,
                          double yOffset) {
    SlopeRow& cells = data[static_cast<std::size_t>(row)];
    // Each cell gets its own record, so a later change to one cell's record leaves the rest of the
    // run alone.
    for (std::int32_t column = first; column < end; ++column) cells.store(column, makeTile(type, slope, yOffset));
}

const SlopeTilePtr& SlopedGrid::getTile(std::int32_t column, std::int32_t row) const {
    return toCells(column, row) ? tilePtrAt(column, row) : _emptyTile();
}

SlopeTilePtr SlopedGrid::makeTile(TileType type, double slope, double yOffset) const {
    switch (type) {
        // Corner types become diagonals of slope ±1 that start at the top (0) or bottom
        // (_tileHeight) of the left edge; in a square tile TopLeft runs from the bottom-left
        // corner to the top-right one.
        case TileType::TopLeft: return std::make_shared<SlopeTile>(TileType::AboveSlope, -1, _tileHeight);
        case TileType::TopRight: return std::make_shared<SlopeTile>(TileType::AboveSlope, 1, 0);
        case TileType::BottomLeft: return std::make_shared<SlopeTile>(TileType::BelowSlope, 1, 0);
        case TileType::BottomRight: return std::make_shared<SlopeTile>(TileType::BelowSlope, -1, _tileHeight);
        // Other types take yOffset as a fraction of the tile height: 0.5 on a 32-pixel tile stores
        // 16.
        default: return std::make_shared<SlopeTile>(type, slope, _tileHeight * yOffset);
    }
}

void SlopedGrid::setTile(std::int32_t column, std::int32_t row, TileType type, double slope, double yOffset) {
    if (!toCells(column, row) || !checkTile(column, row)) return;
    storeRun(row, column, column + 1, type, slope, yOffset);
}

void SlopedGrid::setRect(std::int32_t column, std::int32_t row, std::int32_t width, std::int32_t height, TileType type,
                         double slope, double yOffset) {
    const CellWindow cells = cellsOfRect(column, row, width, height, usePositions, _tileWidth, _tileHeight, columns, rows);
    // The window's upper ends are exclusive, and each row gets its own run of columns c0 up to c1.
    for (std::int32_t r = cells.r0; r < cells.r1; ++r) storeRun(r, cells.c0, cells.c1, type, slope, yOffset);
}

bool SlopedGrid::collidePointInSlope(double x1, double y1, double px, double py, const SlopeTile& tile) const {
    const platform::Rectangle cell(x1, y1, _tileWidth, _tileHeight);
    return geometry::pointInSlope({tile.type, tile.slope, tile.yOffset}, cell, {px, py});
}

bool SlopedGrid::collidePoint(double px, double py) const {
    const double left = parentX() + _x, top = parentY() + _y;
    // Floor, not truncation, so a point just left of or above the grid gets index -1 and reads the
    // empty record.
    const std::int32_t column = floorInt32((px - left) / _tileWidth), row = floorInt32((py - top) / _tileHeight);
    const SlopeTile& tile = tileAt(column, row);
    // A solid cell needs no line test; empty and unknown types fall through to the slope test.
    if (tile.type == TileType::Solid) return true;
    return collidePointInSlope(left + static_cast<double>(column) * _tileWidth,
                               top + static_cast<double>(row) * _tileHeight, px, py, tile);
}

bool SlopedGrid::collideBox(double x, double y, double width, double height, double gridX, double gridY) const {
    const geometry::CellSpan cols = geometry::boxSpan(x - gridX, width, _tileWidth, columns);
    const geometry::CellSpan rowSpan = geometry::boxSpan(y - gridY, height, _tileHeight, rows);
    for (std::int32_t r = rowSpan.first; r <= rowSpan.last; ++r)
        for (std::int32_t c = cols.first; c <= cols.last; ++c) {
            const SlopeTile& tile = tileAt(c, r);
            if (tile.type == TileType::Solid) return true;
            double px, py;
            if (tile.type == TileType::AboveSlope) {
                // An above-slope tile tests the box's top edge, at its right end when the line
                // falls to the right (slope > 0) and at its left end otherwise; a below-slope tile
                // uses the bottom edge, mirrored.
                px = tile.slope > 0 ? x + width : x;
                py = y;
            } else if (tile.type == TileType::BelowSlope) {
                px = tile.slope < 0 ? x + width : x;
                py = y + height;
            } else {
                continue;
            }
            const double cx = gridX + static_cast<double>(c) * _tileWidth;
            const double cy = gridY + static_cast<double>(r) * _tileHeight;
            // Clamping lets a corner outside the cell test against the line's nearest part within
            // it; px = 5 in a cell from 16 to 32 is tested at 16.
            px = ZOD::clamp(px, cx, cx + _tileWidth);
            py = ZOD::clamp(py, cy, cy + _tileHeight);
            if (collidePointInSlope(cx, cy, px, py, tile)) return true;
        }
    return false;
}

bool SlopedGrid::collideHitbox(Hitbox& other) {
    const platform::Rectangle b = other.worldBox();
    // The grid's own corner is used, because inside a mask list the entity's origin is the list's
    // union.
    return collideBox(b.x, b.y, b.width, b.height, parentX() + _x, parentY() + _y);
}

bool SlopedGrid::collideMask(Mask& other) {
    if (!parent || !other.parent) return false;
    // Any other mask counts as its entity's whole box.
    const platform::Rectangle b = entityBox(*other.parent);
    // The grid's own corner: inside a mask list the entity's origin is the list's union.
    return collideBox(b.x, b.y, b.width, b.height, parentX() + _x, parentY() + _y);
}

namespace {
/// The line of a slope tile in its screen cell (x, y, w, h): yo is the line's height at the
/// left edge, drop its fall over the width. Where it leaves the cell through an edge that
/// borders solid ground (or the map's border), that edge is drawn on to the corner.
void drawSlope(platform::Graphics& g, double x, double y, double w, double h, double slope, double yo,
               bool solidBelow, bool solidAbove) {
    if (!std::isfinite(slope) || !std::isfinite(yo)) return;
    // A flat line outside the cell never enters it.
    if (slope == 0 && (yo < 0 || yo > h)) return;
    // end is the line's height at the right edge, where yo is its height at the left.
    const double end = yo + slope * w;
    auto line = [&g](double x1, double y1, double x2, double y2) {
        g.moveTo(x1, y1);
        g.lineTo(x2, y2);
    };
    g.lineStyle(1, kOutlineColor);
    // Cases follow where the line enters at the left edge (inside, below or above the cell) and
    // where it leaves; t is the x where it crosses the bottom or top: yo = 10, slope = 2, h = 16
    // gives t = 3.
    if (yo >= 0 && yo <= h) {
        if (end >= 0 && end <= h) {
            line(x, y + yo, x + w, y + end);
        } else if (end > h) {
            const double t = (h - yo) / slope;
            line(x, y + yo, x + t, y + h);
            if (solidBelow) line(x + t, y + h, x + w, y + h);
        } else {
            const double t = -yo / slope;
            line(x, y + yo, x + t, y);
            if (solidAbove) line(x + t, y, x + w, y);
        }
    } else if (yo > h) {
        const double t = (h - yo) / slope;
        line(x + t, y + h, x + w, y + end);
        if (solidBelow) line(x, y + h, x + t, y + h);
    } else {
        const double t = -yo / slope;
        line(x + t, y, x + w, y + end);
        if (solidAbove) line(x, y, x + t, y);
    }
}
}  // namespace

void SlopedGrid::debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) {
    // Screen position of the grid's corner: entity plus mask offset, minus the camera.
    const double sx = parentX() + _x - ZOD::camera->x, sy = parentY() + _y - ZOD::camera->y;
    const auto window = visibleCells(sx, sy, _tileWidth, _tileHeight, columns, rows);
    // No window means no cell is on screen.
    if (!window) return;
    const double w = _tileWidth * scaleX, h = _tileHeight * scaleY;
    for (std::int32_t r = window->r0; r < window->r1; ++r)
        for (std::int32_t c = window->c0; c < window->c1; ++c) {
            const SlopeTile& tile = tileAt(c, r);
            const double x = (sx + static_cast<double>(c) * _tileWidth) * scaleX;
            const double y = (sy + static_cast<double>(r) * _tileHeight) * scaleY;
            if (tile.type == TileType::Solid) {
                // A solid cell's side is outlined only where its neighbour is empty; at the map's
                // edge that side is not drawn.
                drawSolidCell(graphics, x, y, w, h, c < columns - 1 && typeAt(c + 1, r) == TileType::Empty,
                              c > 0 && typeAt(c - 1, r) == TileType::Empty,
                              r < rows - 1 && typeAt(c, r + 1) == TileType::Empty,
                              r > 0 && typeAt(c, r - 1) == TileType::Empty);
            } else if (tile.type == TileType::AboveSlope || tile.type == TileType::BelowSlope) {
                // yOffset is scaled to the screen, and the map's top and bottom border count as
                // solid ground for extending the line.
                drawSlope(graphics, x, y, w, h, tile.slope, tile.yOffset * scaleY,
                          r == rows - 1 || typeAt(c, r + 1) == TileType::Solid,
                          r == 0 || typeAt(c, r - 1) == TileType::Solid);
            }
        }
}

}  // namespace vantrel::masks
