#pragma once
#include <cstdint>
#include <vector>

#include "engine/masks/grid_layout.hpp"
#include "engine/masks/slope_row.hpp"
#include "engine/masks/slope_tile.hpp"
#include "engine/masks/tile_map.hpp"

namespace vantrel::masks {

/// A tile map whose cells are empty, solid, or solid on one side of a straight slope line.
/// It collides with plain masks, hitboxes and circles, and answers point and box queries;
/// it has no test against grids, other sloped grids, polygons or pixel masks.
class SlopedGrid : public TileMap {
    VANTREL_OBJECT("com.vantrel.masks.SlopedGrid")
public:
    /// Fails with "Illegal Grid, sizes cannot be 0." for a size of 0; a negative size acts
    /// as 0.
    SlopedGrid(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight,
               std::int32_t x = 0, std::int32_t y = 0);

    /// The one shared empty record: what every cell never written reads, inside the map and
    /// outside it.
    static const SlopeTilePtr& _emptyTile();

    /// data[row]: the row's written cells by column. A cell never written is not stored at
    /// all, so a new map costs one empty row per row whatever its width.
    std::vector<SlopeRow> data;

    /// The cell's record by index; the shared empty record where nothing is stored.
    const SlopeTilePtr& tilePtrAt(std::int32_t column, std::int32_t row) const;
    const SlopeTile& tileAt(std::int32_t column, std::int32_t row) const { return *tilePtrAt(column, row); }
    const SlopeTilePtr& getTile(std::int32_t column = 0, std::int32_t row = 0) const;
    /// Stores a new record; the corner shorthands become 45-degree slopes, any other type
    /// keeps its slope and takes yOffset as a fraction of the tile height.
    void setTile(std::int32_t column = 0, std::int32_t row = 0, TileType type = TileType::Solid, double slope = 0,
                 double yOffset = 0);
    void clearTile(std::int32_t column = 0, std::int32_t row = 0) { setTile(column, row, TileType::Empty); }
    void setRect(std::int32_t column = 0, std::int32_t row = 0, std::int32_t width = 1, std::int32_t height = 1,
                 TileType type = TileType::Solid, double slope = 0, double yOffset = 0);
    void clearRect(std::int32_t column = 0, std::int32_t row = 0, std::int32_t width = 1, std::int32_t height = 1) {
        setRect(column, row, width, height, TileType::Empty);
    }

    /// Whether (px, py) lies in the solid part of the tile whose top-left corner is (x1, y1).
    virtual bool collidePointInSlope(double x1, double y1, double px, double py, const SlopeTile& tile) const;
    /// Whether the world point lies in a solid part of the map.
    virtual bool collidePoint(double px, double py) const;
    /// Whether the world box collides with the map placed with its top-left corner at
    /// (gridX, gridY): solid cells always, slope cells at the box corner nearest the line.
    virtual bool collideBox(double x, double y, double width, double height, double gridX, double gridY) const;

    bool collideMask(Mask& other) override;
    bool collideHitbox(Hitbox& other) override;
    void debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) override;

private:
    SlopeTilePtr makeTile(TileType type, double slope, double yOffset) const;
    /// Stores a new record in each cell of the row from column `first` to before `end`
    /// (inside the map), replacing what was stored there.
    void storeRun(std::int32_t row, std::int32_t first, std::int32_t end, TileType type, double slope, double yOffset);
    TileType typeAt(std::int32_t column, std::int32_t row) const { return tileAt(column, row).type; }
};

}  // namespace vantrel::masks
