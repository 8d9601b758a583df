#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object.hpp"
#include "platform/display/blend_mode.hpp"
#include "platform/display/premultiplied.hpp"
#include "platform/geom/color_transform.hpp"
#include "platform/geom/matrix.hpp"
#include "platform/geom/point.hpp"
#include "platform/geom/rectangle.hpp"
#include "platform/internal/pixel_store.hpp"

namespace platform {

class DisplayObject;

/// A rectangle of pixels. Stored premultiplied ARGB32 (native word order); every colour
/// that goes in or comes out through this interface is straight 0xAARRGGBB. An opaque
/// bitmap keeps alpha 0xFF everywhere. After dispose() the bitmap is 0 × 0: every call
/// is safe and draws or reads nothing.
class BitmapData : public vantrel::Object {
    VANTREL_OBJECT("platform.display.BitmapData")
public:
    /// Sizes below 1 are taken as 1 (a bitmap is never empty until disposed).
    BitmapData(int width, int height, bool transparent = true, std::uint32_t fillColor = 0xFFFFFFFF);
    ~BitmapData() override;
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }
    bool transparent() const { return _transparent; }
    Rectangle rect() const { return Rectangle(0, 0, _width, _height); }
    bool disposed() const { return _disposed; }

    /// Replaces the pixels of the rectangle (clipped) with the colour.
    void fillRect(const Rectangle& r, std::uint32_t argb);
    /// Copies a block; destination coordinates are truncated toward zero. mergeAlpha
    /// false copies exactly (alpha included), true composites source-over.
    void copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                    const BitmapData* alphaBitmapData = nullptr, const Point* alphaPoint = nullptr,
                    bool mergeAlpha = false);
    /// Draws a bitmap through the matrix (source → this), colour transform and blend mode,
    /// clipped to clipRect. A bitmap drawn into itself is copied first.
    void draw(const BitmapData& source, const Matrix* matrix = nullptr, const ColorTransform* colorTransform = nullptr,
              BlendMode blendMode = BlendMode::NORMAL, const Rectangle* clipRect = nullptr, bool smoothing = false);
    /// Draws a display object and its children; the object's own transform is ignored.
    void draw(const DisplayObject& source, const Matrix* matrix = nullptr,
              const ColorTransform* colorTransform = nullptr, BlendMode blendMode = BlendMode::NORMAL,
              const Rectangle* clipRect = nullptr, bool smoothing = false);
    void colorTransform(const Rectangle& r, const ColorTransform& ct);

    /// 0xRRGGBB; 0 outside.
    std::uint32_t getPixel(int x, int y) const;
    /// 0xAARRGGBB; 0 outside.
    std::uint32_t getPixel32(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t rgb);
    void setPixel32(int x, int y, std::uint32_t argb);

    std::shared_ptr<BitmapData> clone() const;
    void dispose();
    void lock() {}
    void unlock() {}

    // For the platform's own renderers.
    std::uint32_t* pixels() { return _pixels.data(); }
    const std::uint32_t* pixels() const { return _pixels.data(); }
    /// Bumped by every change of the pixels, so caches can see a bitmap redrawn in place.
    std::uint64_t version() const { return _version; }
    void touch() { ++_version; }
    /// The renderer's cairo and pixman views of the pixels, kept between draws
    /// (raster_cache.hpp).
    struct Raster;
    Raster& raster() const;

    /// Loads a PNG (any colour type) or a JPEG; null, with the reason in *why when known,
    /// when it cannot be read, declares a size beyond the limits of image_limits.hpp, or
    /// was stopped by a quit.
    static std::shared_ptr<BitmapData> fromFile(const std::string& path, std::string* why = nullptr);
    /// How savePng writes the image data: compressed, or stored as it is, a larger file
    /// that reads about twice as fast (for a picture a program shows at start-up).
    enum class PngData { Compressed, Stored };
    /// Writes a PNG; false when it cannot be written (a write or the close fails), and then
    /// no cut file is left behind, as writeFile (write_file.hpp) leaves none.
    bool savePng(const std::string& path, PngData data = PngData::Compressed) const;

private:
    /// A bitmap whose pixels are yet to be written, for a decoder that writes them all.
    struct Unwritten {};
    BitmapData(Unwritten, int width, int height);

    int _width, _height;
    bool _transparent;
    bool _disposed = false;
    std::uint64_t _version = 0;
    PixelStore _pixels;
    struct RasterRelease {
        void operator()(Raster* r) const;
    };
    mutable std::unique_ptr<Raster, RasterRelease> _raster;  // after _pixels: goes first
};

using BitmapDataPtr = std::shared_ptr<BitmapData>;

}  // namespace platform
