#pragma once
#include <memory>

#include "core/object.hpp"
#include "engine/masks/tile_type.hpp"

namespace vantrel::masks {

/// The record in a cell of a sloped grid; its three fields are read and written by name.
class SlopeTile : public Object {
    VANTREL_OBJECT("com.vantrel.masks.SlopeTile")
public:
    SlopeTile() = default;
    SlopeTile(TileType type_, double slope_, double yOffset_) : type(type_), slope(slope_), yOffset(yOffset_) {}

    TileType type = TileType::Empty;
    /// The line's drop in y per unit of x (y grows downward).
    double slope = 0;
    /// The line's height at the tile's left edge, in pixels below the tile's top.
    double yOffset = 0;
};

using SlopeTilePtr = std::shared_ptr<SlopeTile>;

}  // namespace vantrel::masks
