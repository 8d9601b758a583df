/*
 * Creates a tile sheet's shared data and hands batches of tile records to a Graphics command list,
 * after trimming the values to whole records.
 */
#include "platform/display/tilesheet.hpp"

#include <algorithm>
#include <utility>

#include "platform/display/graphics.hpp"

namespace platform {

Tilesheet::Tilesheet(BitmapDataPtr bitmap) : _data(std::make_shared<TileSheetData>()) {
    _data->bitmap = std::move(bitmap);
}

int Tilesheet::addTileRect(const Rectangle& rect, const Point* centre) {
    _data->tiles.push_back(TileSheetData::Tile{rect, centre ? *centre : Point()});
    return tileCount() - 1;
}

int Tilesheet::recordLength(int flags) {
    return 3 + (flags & TRANS_2x2 ? 4 : 0) + (flags & RGB ? 3 : 0) + (flags & ALPHA ? 1 : 0);
}

void Tilesheet::drawTiles(Graphics& graphics, std::span<const double> data, bool smooth, int flags, int count) const {
    std::size_t n = count < 0 ? data.size() : std::min(static_cast<std::size_t>(count), data.size());
    // With flags RGB | ALPHA a record is 3 + 3 + 1 = 7 values, so 20 values keep 14 (two records)
    // and drop the trailing 6.
    n -= n % static_cast<std::size_t>(recordLength(flags));
    if (n == 0) return;
    graphics.appendTiles(_data, data.first(n), smooth, flags);
}

}  // namespace platform
