#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"

namespace vantrel::graphics::atlas {

/// An image holding named regions, defined one by one or read from a sprite-sheet
/// description.
class TextureAtlas : public Atlas {
    VANTREL_OBJECT("com.vantrel.graphics.atlas.TextureAtlas")
public:
    explicit TextureAtlas(const AtlasSource& source);

    std::unordered_map<std::string, AtlasRegionPtr> _regions;

    /// Registers a tile and stores its region under the name (replacing an earlier one
    /// in the map; the earlier tile stays in the sheet).
    virtual AtlasRegionPtr defineRegion(const std::string& name, const platform::Rectangle& rect,
                                        const platform::Point* center = nullptr);
    /// Fails with "Region has not be defined yet: " + name when there is none.
    virtual AtlasRegionPtr getRegion(const std::string& name) const;

    /// Reads the XML text asset `file`: the root's `imagePath` names the image; each
    /// child element defines a region from its n, x, y, w, h and r attributes. A missing
    /// asset, text that is not XML or a root without `imagePath` fails with
    /// "Invalid sprite sheet description: " + file; a region without `n`, or a first
    /// region without `w` or `h` (later ones reuse the size before them), fails the same
    /// way with ": region <i> has no attribute \"<name>\"" added, before the image is taken.
    static std::shared_ptr<TextureAtlas> loadTexturePacker(const std::string& file);
};

using TextureAtlasPtr = std::shared_ptr<TextureAtlas>;

}  // namespace vantrel::graphics::atlas
