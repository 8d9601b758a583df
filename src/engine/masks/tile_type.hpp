#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel::masks {

/// What a cell of a sloped grid holds. Cells only ever store the first four; the last four
/// are shorthands that setTile turns into 45-degree slope tiles.
enum class TileType : std::int32_t {
    Empty = 0,
    Solid = 1,
    /// Solid on and above the slope line.
    AboveSlope = 2,
    /// Solid strictly below the slope line.
    BelowSlope = 3,
    TopLeft = 4,
    TopRight = 5,
    BottomLeft = 6,
    BottomRight = 7,
};

constexpr std::int32_t index(TileType t) { return static_cast<std::int32_t>(t); }
constexpr std::string_view toString(TileType t) {
    switch (t) {
        case TileType::Empty: return "TileType.Empty";
        case TileType::Solid: return "TileType.Solid";
        case TileType::AboveSlope: return "TileType.AboveSlope";
        case TileType::BelowSlope: return "TileType.BelowSlope";
        case TileType::TopLeft: return "TileType.TopLeft";
        case TileType::TopRight: return "TileType.TopRight";
        case TileType::BottomLeft: return "TileType.BottomLeft";
        case TileType::BottomRight: return "TileType.BottomRight";
    }
    return "TileType.Empty";
}

}  // namespace vantrel::masks
