#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/graphic.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/graphics/atlas/atlas_region.hpp"
#include "platform/display/bitmap.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/blend_mode.hpp"
#include "platform/geom/color_transform.hpp"
#include "platform/geom/rectangle.hpp"

namespace vantrel::graphics {

/// What an image shows: a bitmap, an image name, an atlas region or an atlas (a
/// texture atlas's region of the image's name, a tile atlas's region 0).
class ImageSource {
public:
    ImageSource(std::nullptr_t = nullptr) {}
    ImageSource(platform::BitmapDataPtr bitmap_) : bitmap(std::move(bitmap_)) {}
    ImageSource(std::string name_) : name(std::move(name_)) {}
    ImageSource(const char* name_) {
        if (name_) name = name_;
    }
    ImageSource(atlas::AtlasRegionPtr region_) : region(std::move(region_)) {}
    template <class A>
        requires std::derived_from<A, atlas::Atlas>
    ImageSource(std::shared_ptr<A> atlas_) : atlas(std::move(atlas_)) {}

    platform::BitmapDataPtr bitmap;
    std::optional<std::string> name;
    atlas::AtlasRegionPtr region;
    std::shared_ptr<atlas::Atlas> atlas;
};

/// Shows one rectangle of a picture, placed through its origin, scaled, turned
/// (degrees, counter-clockwise), mirrored and tinted. The software path (`blit`) copies
/// a pre-tinted buffer into a bitmap; the hardware path appends one tile record to its
/// region's atlas batch. An image whose region was made from a bitmap of its own (a
/// rectangle, a circle, a bitmap in HARDWARE mode) releases that region when it is
/// destroyed or freed.
class Image : public Graphic {
    VANTREL_OBJECT("com.vantrel.graphics.Image")
public:
    /// A clip rectangle of width or height 0 takes the source's (written back into the
    /// caller's rectangle). Fails with "Invalid source image." when the source gives
    /// neither a bitmap nor a region. On the software path it runs createBuffer and
    /// updateBuffer; a subclass's overrides of them are not reached here (in C++ only
    /// Image's own versions run during its construction).
    explicit Image(const ImageSource& source, platform::Rectangle* clipRect = nullptr, const std::string& name = "");
    ~Image() override;

    /// A solid rectangle; a size of 0 fails with "Illegal rect, sizes cannot be 0.", a
    /// negative one with "Illegal rect, sizes cannot be negative.".
    static std::shared_ptr<Image> createRect(std::int32_t width, std::int32_t height, std::int32_t color = 0xFFFFFF,
                                             double alpha = 1);
    /// A solid disc in a 2·radius square; a radius of 0 fails with "Illegal circle,
    /// radius cannot be 0.", a negative one with "Illegal circle, radius cannot be negative.".
    static std::shared_ptr<Image> createCircle(std::int32_t radius, std::int32_t color = 0xFFFFFF, double alpha = 1);

    void renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) override;
    void render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) override;
    /// Releases a region made from the image's own bitmap; the image then draws nothing
    /// on the hardware path.
    void destroy() override;

    double angle = 0;
    double scaleX = 1;
    double scaleY = 1;
    double originX = 0;
    double originY = 0;
    /// Blend mode of the software path's draw; none copies when unscaled and unturned.
    std::optional<platform::BlendMode> blend;
    bool smooth = false;

    // ---- properties ----
    virtual platform::Rectangle get_clipRect() const { return _sourceRect; }
    virtual double set_scaledHeight(double value);
    virtual double get_scaledHeight() const;
    virtual double set_scaledWidth(double value);
    virtual double get_scaledWidth() const;
    virtual std::int32_t get_height() const;
    virtual std::int32_t get_width() const;
    virtual void centerOO();
    virtual void centerOrigin();
    virtual bool set_flipped(bool value);
    virtual bool get_flipped() const { return _flipped; }
    virtual std::int32_t set_color(std::int32_t value);
    virtual std::int32_t get_color() const { return _color; }
    virtual double set_alpha(double value);
    virtual double get_alpha() const { return _alpha; }
    /// Fills the buffer, when there is one, with transparent black.
    virtual void clear();
    virtual void updateColorTransform();
    /// Copies the source rectangle into the buffer and applies the tint.
    virtual void updateBuffer(bool clearFirst = false);
    virtual void createBuffer();
    /// The transform and tint back to their defaults; rebuilds nothing.
    virtual void init();
    virtual void setBitmapSource(const platform::BitmapDataPtr& bitmap);
    virtual void setAtlasRegion(const atlas::AtlasRegionPtr& region);
    virtual double set_scale(double value) { return _scale = value; }
    virtual double get_scale() const { return _scale; }

    /// Clears the shared mirror cache.
    static void staticInit();
    /// Mirrored copies of sources by flip key, shared by all images; never pruned.
    static inline std::unordered_map<std::string, platform::BitmapDataPtr> _flips;

    // ---- state (subclasses such as a text build on it) ----
    platform::BitmapDataPtr _source;
    platform::Rectangle _sourceRect;
    platform::BitmapDataPtr _buffer;
    platform::Rectangle _bufferRect;
    std::shared_ptr<platform::Bitmap> _bitmap;
    atlas::AtlasRegionPtr _region;
    double _alpha = 1;
    std::int32_t _color = 0xFFFFFF;
    /// Points at _colorTransform when there is a tint; null when there is none.
    const platform::ColorTransform* _tint = nullptr;
    platform::ColorTransform _colorTransform;
    double _red = 1, _green = 1, _blue = 1;
    std::string _class;
    bool _flipped = false;
    platform::BitmapDataPtr _flip;
    double _scale = 1;

protected:
    struct Prepared {};
    /// For a subclass that makes its source before the image is built (a text): the
    /// bitmap becomes the source, with its rectangle as the source rectangle, and the
    /// software parts are built whatever the render mode. A region, when given, is
    /// adopted (see adoptRegion) and the path is the hardware one. Runs Image's own
    /// createBuffer and updateBuffer, never a subclass's overrides of them.
    Image(Prepared, const platform::BitmapDataPtr& source, const atlas::AtlasRegionPtr& region);

    /// Takes a region made from the image's own bitmap as the one drawn: it is released
    /// when the image is destroyed or freed, or when another region is adopted.
    void adoptRegion(const atlas::AtlasRegionPtr& region);
    /// Releases the adopted region, if any (once).
    void releaseRegion();

private:
    void buildSoftwareParts();
    /// A rectangle's or circle's image: tinted, and owning its region in HARDWARE mode.
    static std::shared_ptr<Image> fromMadeBitmap(const platform::BitmapDataPtr& bitmap, std::int32_t color,
                                                 double alpha);
    atlas::AtlasRegionPtr _ownedRegion;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace vantrel::graphics
