#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/masks/grid_layout.hpp"
#include "engine/masks/tile_map.hpp"
#include "platform/geom/point.hpp"

namespace vantrel::masks {

class Pixelmask;

/// A tile map of solid and empty cells at a whole-pixel offset from its entity. Its
/// hitbox is the whole map in pixels (the remainder past the last whole tile holds no
/// cells). Cells are set one by one, by rectangle, from text or from a 2-D array.
class Grid : public TileMap {
    VANTREL_OBJECT("com.vantrel.masks.Grid")
public:
    /// Fails with "Illegal Grid, sizes cannot be 0." for a size of 0; a negative size acts
    /// as 0.
    Grid(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t x = 0,
         std::int32_t y = 0);
    Grid(const GridLayout& layout, std::int32_t x, std::int32_t y);

    /// data[row][column]; a row grows when a cell past its end is written and a missing
    /// cell reads empty.
    std::vector<std::vector<bool>> data;

    /// A detached copy with the same sizes, offset and cells (usePositions cleared).
    std::shared_ptr<Grid> clone() const;

    // ---- cells: column and row are indices, except where usePositions says otherwise ----
    /// False outside the map.
    bool getTileXY(std::int32_t column = 0, std::int32_t row = 0) const {
        if (!checkTile(column, row)) return false;
        const std::vector<bool>& r = data[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(column) < r.size() && r[static_cast<std::size_t>(column)];
    }
    /// Ignored outside the map.
    void setTileXY(std::int32_t column = 0, std::int32_t row = 0, bool solid = true);
    bool getTile(std::int32_t column = 0, std::int32_t row = 0) const;
    void setTile(std::int32_t column = 0, std::int32_t row = 0, bool solid = true);
    void clearTile(std::int32_t column = 0, std::int32_t row = 0) { setTile(column, row, false); }
    void setRect(std::int32_t column = 0, std::int32_t row = 0, std::int32_t width = 1, std::int32_t height = 1,
                 bool solid = true);
    void clearRect(std::int32_t column = 0, std::int32_t row = 0, std::int32_t width = 1, std::int32_t height = 1) {
        setRect(column, row, width, height, false);
    }
    /// The axis with its smaller component first.
    void squareProjection(const platform::Point& axis, platform::Point& point) const;

    // ---- text and arrays (always by index) ----
    /// Every non-empty piece sets its cell: solid when it reads as an integer above 0.
    /// Empty pieces are counted but leave their cells as they were.
    void loadFromString(std::string_view text, std::string_view columnSep = ",", std::string_view rowSep = "\n");
    std::string saveToString(std::string_view columnSep = ",", std::string_view rowSep = "\n",
                             std::string_view solid = "true", std::string_view empty = "false") const;
    /// Rows as long as the first one; a value missing from a shorter row reads as 0.
    void loadFrom2DArray(const std::vector<std::vector<std::int32_t>>& array);

    // ---- collisions (a grid without an entity collides with nothing) ----
    bool collideMask(Mask& other) override;
    bool collideHitbox(Hitbox& other) override;
    virtual bool collideGrid(Grid& other);
    /// Not available on this platform: traces a warning, every time, and answers false.
    virtual bool collidePixelmask(Pixelmask& other);
    void debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) override;

    // ---- the tests over plain positions ----
    /// Whether the box reaches a solid cell of this map with its top-left corner at
    /// (gridLeft, gridTop). Both ends of the cell range are rounded down.
    bool boxHitsCells(double left, double top, double width, double height, double gridLeft, double gridTop) const;
    /// Whether this map at (left, top) and other at (otherLeft, otherTop) are both solid
    /// under one of the corners of the finer map's cells within their overlap.
    bool gridHitsCells(double left, double top, const Grid& other, double otherLeft, double otherTop) const;

private:
    /// Widest sweep whose corner columns gridHitsCells keeps in _sweep.
    static constexpr std::int64_t kSweepCache = 4096;

    /// Scratch of gridHitsCells, kept so that repeated tests allocate nothing.
    mutable std::vector<std::int32_t> _sweep;
};

}  // namespace vantrel::masks
