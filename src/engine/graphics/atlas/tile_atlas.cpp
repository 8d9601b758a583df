/*
 * Cuts an atlas image into a grid of equal tiles, registering one region per cell with the atlas
 * data, row by row, so a tile's index is row * columns + column; getRegion returns them by that
 * index. Both constructors check the tile size before the base takes the image; only the public
 * one then cuts the grid.
 */
#include "engine/graphics/atlas/tile_atlas.hpp"

#include <cmath>
#include <cstddef>

#include "core/failure.hpp"
#include "core/int_conv.hpp"
#include "engine/zod.hpp"

namespace vantrel::graphics::atlas {

VANTREL_DEFINE_CLASS(TileAtlas, Atlas)

namespace {
/// Checked before the atlas data is counted, so a refused atlas holds nothing.
const AtlasSource& checkedTileSize(const AtlasSource& source, std::int32_t tileWidth, std::int32_t tileHeight) {
    if (tileWidth == 0 || tileHeight == 0) fail("Illegal tile size, sizes cannot be 0.");
    return source;
}
}  // namespace

TileAtlas::TileAtlas(const AtlasSource& source, std::int32_t tileWidth, std::int32_t tileHeight,
                     std::int32_t spacingX, std::int32_t spacingY)
    : TileAtlas(PrepareLater{}, source, tileWidth, tileHeight) {
    prepareTiles(get_width(), get_height(), tileWidth, tileHeight, spacingX, spacingY);
}

TileAtlas::TileAtlas(PrepareLater, const AtlasSource& source, std::int32_t tileWidth, std::int32_t tileHeight)
    : Atlas(checkedTileSize(source, tileWidth, tileHeight)) {}

void TileAtlas::prepareTiles(std::int32_t width, std::int32_t height, std::int32_t tileWidth,
                             std::int32_t tileHeight, std::int32_t spacingX, std::int32_t spacingY) {
    // The spacing takes no part in the counts; a division by 0 or a negative count gives no tiles.
    const std::int32_t columns = toInt32(std::floor(static_cast<double>(width) / tileWidth));
    const std::int32_t rows = toInt32(std::floor(static_cast<double>(height) / tileHeight));
    // The shared rectangle and point are overwritten for every tile; createRegion keeps its own
    // copy of each.
    platform::Rectangle& rect = ZOD::rect;
    rect.width = tileWidth;
    rect.height = tileHeight;
    ZOD::point.setTo(0, 0);
    for (std::int32_t row = 0; row < rows; ++row) {
        rect.y = (static_cast<double>(tileHeight) + spacingY) * row;
        for (std::int32_t column = 0; column < columns; ++column) {
            // With tiles 32 wide and spacing 2, column 3 starts at x = 102.
            rect.x = (static_cast<double>(tileWidth) + spacingX) * column;
            _regions.push_back(_data->createRegion(rect, &ZOD::point));
        }
    }
}

AtlasRegionPtr TileAtlas::getRegion(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _regions.size()) return nullptr;
    return _regions[static_cast<std::size_t>(index)];
}

}  // namespace vantrel::graphics::atlas
