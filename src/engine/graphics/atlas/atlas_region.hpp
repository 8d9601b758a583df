#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/object.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "platform/geom/point.hpp"
#include "platform/geom/rectangle.hpp"

namespace vantrel::graphics::atlas {

/// One rectangle of a source image registered as a tile of its atlas data: the handle
/// through which hardware-path graphics draw. A region stored turned by 90 degrees in
/// its sheet (`rotated`) turns its records back, so it covers the same box at the
/// drawing point as an upright region of its shown size.
class AtlasRegion : public Object {
    VANTREL_OBJECT("com.vantrel.graphics.atlas.AtlasRegion")
public:
    AtlasRegion(AtlasDataPtr parent, std::int32_t tileIndex, const platform::Rectangle& rect);

    bool rotated = false;
    std::int32_t tileIndex;
    platform::Rectangle _rect;
    /// Null after destroy(): the region then draws nothing.
    AtlasDataPtr _parent;

    virtual double get_height() const { return _rect.height; }
    virtual double get_width() const { return _rect.width; }
    /// The size of the picture the region shows: its sheet rectangle turned back when
    /// stored rotated.
    double shownWidth() const { return rotated ? _rect.height : _rect.width; }
    double shownHeight() const { return rotated ? _rect.width : _rect.height; }
    /// Releases one count of the atlas data (once).
    virtual void destroy();
    virtual void drawMatrix(double tx, double ty, double a, double b, double c, double d, std::int32_t layer,
                            double red = 1, double green = 1, double blue = 1, double alpha = 1);
    virtual void draw(double x, double y, std::int32_t layer, double scaleX = 1, double scaleY = 1, double angle = 0,
                      double red = 1, double green = 1, double blue = 1, double alpha = 1);
    /// A new region (a new tile of the same sheet) for part of the picture this one
    /// shows, in that picture's coordinates; width and height are cut to the picture and
    /// never negative. Of a rotated region, the part is stored turned as well.
    virtual AtlasRegionPtr clip(const platform::Rectangle& clipRect, const platform::Point* center = nullptr);
    /// "[AtlasRegion <width>, <height> <tileIndex>]".
    std::string toString() const override;
};

}  // namespace vantrel::graphics::atlas
