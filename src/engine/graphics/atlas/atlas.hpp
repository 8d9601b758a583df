#pragma once
#include <cstdint>
#include <memory>

#include "core/object.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"

namespace vantrel::graphics::atlas {

/// Base of the ways to cut an image into regions: holds one count on the image's atlas
/// data. An image name that cannot be loaded fails construction.
class Atlas : public Object {
    VANTREL_OBJECT("com.vantrel.graphics.atlas.Atlas")
public:
    explicit Atlas(const AtlasSource& source);
    ~Atlas() override;

    /// Smoothing passed to every tile draw (the screen's smoothing property).
    static inline bool smooth = false;

    AtlasDataPtr _data;

    virtual void prepareTile(std::int32_t tile, double x, double y, std::int32_t layer, double scaleX, double scaleY,
                             double angle, double red, double green, double blue, double alpha);
    /// Releases the atlas data's count; the regions keep drawing into it.
    virtual void destroy();
    virtual std::int32_t get_height() const;
    virtual std::int32_t get_width() const;

    /// The whole image as one region, carrying one count of its atlas data (released by
    /// the region's destroy). A name shares its pooled data; a bitmap gets data of its
    /// own. Null when there is no image.
    static AtlasRegionPtr loadImageAsRegion(const AtlasSource& source);
};

using AtlasPtr = std::shared_ptr<Atlas>;

}  // namespace vantrel::graphics::atlas
