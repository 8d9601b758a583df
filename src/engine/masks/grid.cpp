/*
 * Stores solid/empty cells as rows of `vector<bool>`; each row grows only when a cell at or past
 * its end is set. `loadFromString`, `loadFrom2DArray` and `saveToString` convert the cells to and
 * from text and arrays, and `clone` copies them cell by cell. Boxes and other masks collide by
 * turning their world box into a span of cells and looking for a set one. Grid against grid sweeps
 * the finer of the two lattices and checks each sweep cell's four corners in both maps. The sweep
 * can keep per-column cell indices in the `_sweep` member for reuse across rows. Pixelmasks are
 * not supported: that test traces a message and answers false.
 */
#include "engine/masks/grid.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "core/leading_integer.hpp"
#include "core/trace.hpp"
#include "engine/masks/geometry.hpp"
#include "engine/masks/pixelmask.hpp"
#include "engine/zod.hpp"

namespace vantrel::masks {

VANTREL_DEFINE_CLASS(Grid, Hitbox)

namespace {
/// Calls f(index, piece) for every piece of text between separators, empty ones
/// included; an empty separator splits the text into single characters.
template <class F>
void forEachPiece(std::string_view text, std::string_view sep, F f) {
    // The piece count passed to `f`; every piece, empty or not, takes the next index.
    std::int32_t index = 0;
    if (sep.empty()) {
        // An empty separator makes each character its own piece: "101" gives three.
        for (std::size_t k = 0; k < text.size(); ++k) f(index++, text.substr(k, 1));
        return;
    }
    std::size_t start = 0;
    for (;;) {
        // A trailing separator yields a final empty piece: "1,0," gives "1", "0", "".
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            f(index, text.substr(start));
            return;
        }
        f(index++, text.substr(start, at - start));
        // Skips the whole separator, so separators longer than one character work.
        start = at + sep.size();
    }
}

const std::string kPixelmaskMessage =
    "Pixelmasks cannot be tested against grids on this platform: hit testing is not implemented.";
}  // namespace

Grid::Grid(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t x,
           std::int32_t y)
    : Grid(GridLayout::make(width, height, tileWidth, tileHeight), x, y) {}

Grid::Grid(const GridLayout& layout, std::int32_t x, std::int32_t y) : TileMap(layout, x, y) {
    // Each row's vector starts empty and grows as cells are set.
    addPairsOf(kClassName);
    data.resize(static_cast<std::size_t>(rows));
}

std::shared_ptr<Grid> Grid::clone() const {
    // Rebuilds the layout from this grid's pixel and tile sizes, then copies every cell through
    // the accessors.
    auto copy = std::make_shared<Grid>(GridLayout::fit(_width, _height, _tileWidth, _tileHeight), _x, _y);
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c) copy->setTileXY(c, r, getTileXY(c, r));
    return copy;
}

void Grid::setTileXY(std::int32_t column, std::int32_t row, bool solid) {
    // Nothing is written when `checkTile` rejects the cell.
    if (!checkTile(column, row)) return;
    std::vector<bool>& r = data[static_cast<std::size_t>(row)];
    const auto c = static_cast<std::size_t>(column);
    // Growing fills with false, so the cells skipped over read as empty.
    if (c >= r.size()) r.resize(c + 1, false);
    r[c] = solid;
}

bool Grid::getTile(std::int32_t column, std::int32_t row) const {
    // The cell is read only when `toCells` accepts the coordinates; otherwise the answer is false.
    return toCells(column, row) && getTileXY(column, row);
}

void Grid::setTile(std::int32_t column, std::int32_t row, bool solid) {
    if (toCells(column, row)) setTileXY(column, row, solid);
}

void Grid::setRect(std::int32_t column, std::int32_t row, std::int32_t width, std::int32_t height, bool solid) {
    // `cellsOfRect` gives a half-open window (c0 to c1, r0 to r1), and each cell in it is set.
    const CellWindow cells = cellsOfRect(column, row, width, height, usePositions, _tileWidth, _tileHeight, columns, rows);
    for (std::int32_t r = cells.r0; r < cells.r1; ++r)
        for (std::int32_t c = cells.c0; c < cells.c1; ++c) setTileXY(c, r, solid);
}

void Grid::squareProjection(const platform::Point& axis, platform::Point& point) const {
    // Writes the axis's two components smaller first: axis (3, 1) gives (1, 3).
    if (axis.x < axis.y) point.setTo(axis.x, axis.y);
    else point.setTo(axis.y, axis.x);
}

void Grid::loadFromString(std::string_view text, std::string_view columnSep, std::string_view rowSep) {
    // An empty line is skipped but still uses up its row index: "1\n\n1" sets rows 0 and 2.
    forEachPiece(text, rowSep, [&](std::int32_t row, std::string_view line) {
        if (line.empty()) return;
        forEachPiece(line, columnSep, [&](std::int32_t column, std::string_view piece) {
            // An empty piece leaves its cell as it was but still uses up its column index.
            if (piece.empty()) return;
            const std::optional<std::int64_t> v = leadingInteger(piece);
            // A positive leading integer is solid; zero, a negative number or no number is empty.
            setTileXY(column, row, v && *v > 0);
        });
    });
}

std::string Grid::saveToString(std::string_view columnSep, std::string_view rowSep, std::string_view solid,
                               std::string_view empty) const {
    std::string out;
    for (std::int32_t r = 0; r < rows; ++r) {
        // Separators go only between rows and between cells, never at the end.
        if (r > 0) out += rowSep;
        for (std::int32_t c = 0; c < columns; ++c) {
            if (c > 0) out += columnSep;
            out += getTileXY(c, r) ? solid : empty;
        }
    }
    return out;
}

void Grid::loadFrom2DArray(const std::vector<std::vector<std::int32_t>>& array) {
    if (array.empty()) return;
    // Cells outside the map are ignored, so only the rows and columns inside are walked.
    const std::size_t width = std::min(array[0].size(), static_cast<std::size_t>(columns));
    const std::size_t height = std::min(array.size(), static_cast<std::size_t>(rows));
    for (std::size_t i = 0; i < height; ++i)
        for (std::size_t j = 0; j < width; ++j) {
            const std::int32_t v = j < array[i].size() ? array[i][j] : 0;
            setTileXY(static_cast<std::int32_t>(j), static_cast<std::int32_t>(i), v > 0);
        }
}

bool Grid::boxHitsCells(double left, double top, double width, double height, double gridLeft, double gridTop) const {
    const double rx = left - gridLeft, ry = top - gridTop;
    // Both ends of [rx, rx + width − 1] are floored: rx 10, width 8, tile 8 give cells 1 to 2.
    const geometry::CellSpan cols = geometry::boxSpan(rx, width, _tileWidth, columns);
    const geometry::CellSpan rowSpan = geometry::boxSpan(ry, height, _tileHeight, rows);
    for (std::int32_t r = rowSpan.first; r <= rowSpan.last; ++r)
        for (std::int32_t c = cols.first; c <= cols.last; ++c)
            if (getTileXY(c, r)) return true;
    return false;
}

bool Grid::gridHitsCells(double left, double top, const Grid& other, double otherLeft, double otherTop) const {
    const double right = left + _width, bottom = top + _height;
    const double otherRight = otherLeft + other._width, otherBottom = otherTop + other._height;
    // Maps that only share an edge go on to the sweep, because this test is not strict.
    if (right < otherLeft || left > otherRight || bottom < otherTop || top > otherBottom) return false;
    const double overlapLeft = std::max(left, otherLeft), overlapRight = std::min(right, otherRight);
    const double overlapTop = std::max(top, otherTop), overlapBottom = std::min(bottom, otherBottom);
    // The sweep walks the finer map's cell lines (the other's when they are as fine).
    const bool ownColumns = _tileWidth < other._tileWidth, ownRows = _tileHeight < other._tileHeight;
    const std::int32_t sw = ownColumns ? _tileWidth : other._tileWidth;
    const std::int32_t sh = ownRows ? _tileHeight : other._tileHeight;
    if (sw <= 0 || sh <= 0) return false;
    const double edgeX = ownColumns ? left : otherLeft, edgeY = ownRows ? top : otherTop;
    // `overlapLeft` is never below `edgeX`, so truncation here is a floor. Example: edge 0,
    // overlapLeft 13 and sw 8 start the sweep at 8.
    const double startX = edgeX + static_cast<double>(toInt32((overlapLeft - edgeX) / sw)) * sw;
    const double startY = edgeY + static_cast<double>(toInt32((overlapTop - edgeY) / sh)) * sh;
    // No rows to sweep.
    if (!(startY < overlapBottom)) return false;
    // The cell under a point, on one axis, truncated toward zero.
    const auto cell = [](double p, double edge, std::int32_t tile) { return toInt32((p - edge) / tile); };
    // Each sweep column's corner columns in both maps are the same for every row: worked
    // out once (for sweeps of a sane width), so the rows only look cells up.
    std::int64_t sweepColumns = 0;
    while (startX + static_cast<double>(sweepColumns) * sw < overlapRight) ++sweepColumns;
    // Cached only up to `kSweepCache` columns, with four indices per column: own first, own last,
    // other first, other last.
    const bool cached = sweepColumns <= kSweepCache;
    if (cached) {
        // `_sweep` is shared across calls, so the last call's entries are dropped first.
        _sweep.clear();
        for (std::int64_t j = 0; j < sweepColumns; ++j) {
            // `x2` is the sweep cell's last pixel.
            const double x = startX + static_cast<double>(j) * sw, x2 = x + sw - 1;
            _sweep.push_back(cell(x, left, _tileWidth));
            _sweep.push_back(cell(x2, left, _tileWidth));
            _sweep.push_back(cell(x, otherLeft, other._tileWidth));
            _sweep.push_back(cell(x2, otherLeft, other._tileWidth));
        }
    }
    // Positions are computed from the step count, so a far-away map cannot stall the walk.
    for (std::int64_t i = 0;; ++i) {
        const double y = startY + static_cast<double>(i) * sh;
        if (!(y < overlapBottom)) break;
        const double y2 = y + sh - 1;
        // Row indices of the sweep cell's top and bottom pixel in each map.
        const std::int32_t ra = cell(y, top, _tileHeight), ra2 = cell(y2, top, _tileHeight);
        const std::int32_t rb = cell(y, otherTop, other._tileHeight), rb2 = cell(y2, otherTop, other._tileHeight);
        for (std::int64_t j = 0; j < sweepColumns; ++j) {
            std::int32_t ca, ca2, cb, cb2;
            if (cached) {
                // A stride of four, in the order it was cached.
                const std::int32_t* c = &_sweep[static_cast<std::size_t>(j) * 4];
                ca = c[0], ca2 = c[1], cb = c[2], cb2 = c[3];
            } else {
                const double x = startX + static_cast<double>(j) * sw, x2 = x + sw - 1;
                ca = cell(x, left, _tileWidth), ca2 = cell(x2, left, _tileWidth);
                cb = cell(x, otherLeft, other._tileWidth), cb2 = cell(x2, otherLeft, other._tileWidth);
            }
            // The four corners: (x, y), (x2, y), (x, y2), (x2, y2).
            if ((getTileXY(ca, ra) && other.getTileXY(cb, rb)) || (getTileXY(ca2, ra) && other.getTileXY(cb2, rb)) ||
                (getTileXY(ca, ra2) && other.getTileXY(cb, rb2)) || (getTileXY(ca2, ra2) && other.getTileXY(cb2, rb2)))
                return true;
        }
    }
    return false;
}

bool Grid::collideHitbox(Hitbox& other) {
    // Only the grid needs an entity; the hitbox gives its own world box.
    if (!parent) return false;
    const platform::Rectangle b = other.worldBox();
    // The grid's world corner, not the entity's origin.
    return boxHitsCells(b.x, b.y, b.width, b.height, parentX() + _x, parentY() + _y);
}

bool Grid::collideMask(Mask& other) {
    if (!parent || !other.parent) return false;
    const platform::Rectangle b = entityBox(*other.parent);
    // The grid's own corner: inside a mask list the entity's origin is the list's union.
    return boxHitsCells(b.x, b.y, b.width, b.height, parentX() + _x, parentY() + _y);
}

bool Grid::collideGrid(Grid& other) {
    if (!parent || !other.parent) return false;
    return gridHitsCells(parentX() + _x, parentY() + _y, other, other.parentX() + other._x,
                         other.parentY() + other._y);
}

bool Grid::collidePixelmask(Pixelmask&) {
    // Built once and reused by every call; the call traces and then answers false.
    static const PosInfos where{"Grid", 399, std::string(kClassName), "collidePixelmask"};
    trace(kPixelmaskMessage, where);
    return false;
}

void Grid::debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) {
    // The grid's corner on screen, before scaling.
    const double sx = parentX() + _x - ZOD::camera->x, sy = parentY() + _y - ZOD::camera->y;
    // No window means no cell is visible, and nothing is drawn.
    const auto window = visibleCells(sx, sy, _tileWidth, _tileHeight, columns, rows);
    if (!window) return;
    const double w = _tileWidth * scaleX, h = _tileHeight * scaleY;
    for (std::int32_t r = window->r0; r < window->r1; ++r)
        for (std::int32_t c = window->c0; c < window->c1; ++c) {
            if (!getTileXY(c, r)) continue;
            // The four flags are right, left, below and above, in that order. Each is true when
            // the neighbour on that side inside the map is empty; a side on the map's border
            // passes false.
            drawSolidCell(graphics, (sx + static_cast<double>(c) * _tileWidth) * scaleX,
                          (sy + static_cast<double>(r) * _tileHeight) * scaleY, w, h,
                          c < columns - 1 && !getTileXY(c + 1, r), c > 0 && !getTileXY(c - 1, r),
                          r < rows - 1 && !getTileXY(c, r + 1), r > 0 && !getTileXY(c, r - 1));
        }
}

}  // namespace vantrel::masks
