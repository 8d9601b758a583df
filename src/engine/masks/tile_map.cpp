/*
 * Builds the part shared by both tile maps: it copies the layout's pixel size, cell counts and
 * tile size, sets the position, and makes _tile one tile at the origin.
 */
#include "engine/masks/tile_map.hpp"

namespace vantrel::masks {

TileMap::TileMap(const GridLayout& layout, std::int32_t x, std::int32_t y) {
    _width = layout.width;
    _height = layout.height;
    _x = x;
    _y = y;
    columns = layout.columns;
    rows = layout.rows;
    _tileWidth = layout.tileWidth;
    _tileHeight = layout.tileHeight;
    _tile = platform::Rectangle(0, 0, _tileWidth, _tileHeight);
}

}  // namespace vantrel::masks
