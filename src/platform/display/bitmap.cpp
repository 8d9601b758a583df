/*
 * Draws a BitmapData as a display object: bounds and hits cover the data's width × height from the
 * origin, and painting goes through the render context, after an optional rounding of the current
 * Cairo translation to whole pixels.
 */
#include "platform/display/bitmap.hpp"

#include <cmath>
#include <utility>

#include "platform/internal/render_context.hpp"

namespace platform {

VANTREL_DEFINE_CLASS(Bitmap, DisplayObject)

Bitmap::Bitmap(BitmapDataPtr data, PixelSnapping snapping, bool smoothing_)
    : bitmapData(std::move(data)), pixelSnapping(snapping), smoothing(smoothing_) {}

Bitmap::~Bitmap() = default;

Rectangle Bitmap::localBounds() const {
    if (!bitmapData || bitmapData->disposed()) return Rectangle();
    return Rectangle(0, 0, bitmapData->width(), bitmapData->height());
}

void Bitmap::renderContent(RenderContext& ctx) const {
    if (!bitmapData || bitmapData->disposed()) return;
    if (pixelSnapping != PixelSnapping::NEVER) {
        // Unscaled, unrotated bitmaps land on whole pixels (AUTO); ALWAYS snaps any position.
        cairo_t* cr = ctx.cairo();
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        // Scale within 0.001 of 1 and no shear or rotation count as plain. A translation of 10.4,
        // 3.6 then becomes 10, 4.
        bool plain = std::fabs(m.xx - 1) < 1e-3 && std::fabs(m.yy - 1) < 1e-3 && m.xy == 0 && m.yx == 0;
        if (pixelSnapping == PixelSnapping::ALWAYS || plain) {
            m.x0 = std::round(m.x0);
            m.y0 = std::round(m.y0);
            cairo_set_matrix(cr, &m);
        }
    }
    ctx.paintBitmap(*bitmapData, smoothing);
}

bool Bitmap::hitContent(double x, double y) const { return localBounds().contains(x, y); }

}  // namespace platform
