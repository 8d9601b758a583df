#pragma once
#include <cstdint>

#include "engine/masks/grid_layout.hpp"
#include "engine/masks/hitbox.hpp"
#include "platform/geom/rectangle.hpp"

namespace vantrel::masks {

/// What Grid and SlopedGrid share: a hitbox sized by a GridLayout, its whole tiles and the
/// tile size. It has no run-time name of its own; only the two maps are ever made.
class TileMap : public Hitbox {
public:
    /// Set: getTile, setTile, clearTile, setRect and clearRect take pixel positions.
    bool usePositions = false;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    /// (0, 0, tile width, tile height).
    platform::Rectangle _tile;

    std::int32_t get_tileWidth() const { return _tileWidth; }
    std::int32_t get_tileHeight() const { return _tileHeight; }

    bool checkTile(std::int32_t column, std::int32_t row) const {
        return column >= 0 && column < columns && row >= 0 && row < rows;
    }

protected:
    TileMap(const GridLayout& layout, std::int32_t x, std::int32_t y);

    /// With usePositions, turns pixel positions into the cells that hold them (rounded
    /// down: a position left of or above the map is in no cell). False when the tiles have
    /// no size, so that nothing is read or written.
    bool toCells(std::int32_t& column, std::int32_t& row) const {
        if (!usePositions) return true;
        if (_tileWidth <= 0 || _tileHeight <= 0) return false;
        column = cellOfPixel(column, _tileWidth);
        row = cellOfPixel(row, _tileHeight);
        return true;
    }

    std::int32_t _tileWidth = 0;
    std::int32_t _tileHeight = 0;
};

}  // namespace vantrel::masks
