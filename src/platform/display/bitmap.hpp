#pragma once
#include <memory>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/display_object.hpp"

namespace platform {

/// Shows a bitmap at its top-left; empty when it has none (or a disposed one).
class Bitmap : public DisplayObject {
    VANTREL_OBJECT("platform.display.Bitmap")
public:
    explicit Bitmap(BitmapDataPtr data = nullptr, PixelSnapping snapping = PixelSnapping::AUTO, bool smoothing = false);
    ~Bitmap() override;

    BitmapDataPtr bitmapData;
    PixelSnapping pixelSnapping;
    bool smoothing;

    Rectangle localBounds() const override;
    void renderContent(RenderContext& ctx) const override;
    bool hitContent(double x, double y) const override;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

}  // namespace platform
