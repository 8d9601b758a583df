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

    std::int32_t _tileWidth = 0;
    std::int32_t _tileHeight = 0;
};

}  // namespace vantrel::masks
