#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"

namespace vantrel::graphics::atlas {

/// An image cut into a grid of equal tiles, row-major, with optional spacing between
/// them. The counts ignore the spacing, so with spacing the last row or column can
/// reach past the image (only the part inside it is ever drawn).
class TileAtlas : public Atlas {
    VANTREL_OBJECT("com.vantrel.graphics.atlas.TileAtlas")
public:
    /// A tile width or height of 0 fails with "Illegal tile size, sizes cannot be 0.".
    /// Cuts the tiles with prepareTiles. A subclass's override of prepareTiles is not
    /// reached here: in C++ only TileAtlas's own version runs during its construction. A
    /// subclass that cuts its own tiles builds through the PrepareLater constructor.
    TileAtlas(const AtlasSource& source, std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t spacingX = 0,
              std::int32_t spacingY = 0);

    std::vector<AtlasRegionPtr> _regions;

    virtual void prepareTiles(std::int32_t width, std::int32_t height, std::int32_t tileWidth,
                              std::int32_t tileHeight, std::int32_t spacingX, std::int32_t spacingY);
    /// Null out of range.
    virtual AtlasRegionPtr getRegion(std::int32_t index) const;

protected:
    /// Selects the constructor that leaves the tiles uncut.
    struct PrepareLater {};
    /// Takes the image and refuses a tile size of 0 as the public constructor does, but
    /// cuts no tile: the subclass's constructor then calls
    /// prepareTiles(get_width(), get_height(), tileWidth, tileHeight, spacingX, spacingY)
    /// itself, where its own override is the one that runs.
    TileAtlas(PrepareLater, const AtlasSource& source, std::int32_t tileWidth, std::int32_t tileHeight);
};

using TileAtlasPtr = std::shared_ptr<TileAtlas>;

}  // namespace vantrel::graphics::atlas
