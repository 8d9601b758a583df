#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/canvas.hpp"

namespace vantrel::graphics {

/// A texture repeated along x, y or both so that it always covers the screen, scrolling
/// with the camera by wrapping its offset into one texture period. The software path
/// paints the texture once over a canvas one screen larger than the texture in each
/// repeated direction and draws that canvas at the wrapped offset; the hardware path
/// draws a grid of tiles from an atlas region, tinted by the canvas colour and alpha.
class Backdrop : public Canvas {
    VANTREL_OBJECT("com.vantrel.graphics.Backdrop")
public:
    /// An atlas region: drawn as tiles in either render mode.
    explicit Backdrop(const atlas::AtlasRegionPtr& region, bool repeatX = true, bool repeatY = true);
    /// A bitmap or an image name. HARDWARE mode: a region of the whole image (a bitmap's
    /// region is the backdrop's own); no image fails. BUFFER mode: the bitmap, or the
    /// cached image of the name; no image gives a transparent texture of the game's size.
    explicit Backdrop(const atlas::AtlasSource& source, bool repeatX = true, bool repeatY = true);
    explicit Backdrop(std::nullptr_t, bool repeatX = true, bool repeatY = true)
        : Backdrop(atlas::AtlasSource(nullptr), repeatX, repeatY) {}
    ~Backdrop() override;

    /// Makes the bitmap the texture of the software path (the canvas keeps its size and,
    /// once painted, its content).
    void setBitmapSource(const platform::BitmapDataPtr& bitmap);
    /// Makes the region the texture of the hardware path.
    void setAtlasRegion(const atlas::AtlasRegionPtr& region);

    void render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) override;
    void renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) override;
    /// Lets go of an atlas region the backdrop made from a bitmap of its own.
    void destroy() override;

    std::int32_t textureWidth() const { return _textWidth; }
    std::int32_t textureHeight() const { return _textHeight; }

private:
    struct Texture;
    Backdrop(const Texture& texture, bool repeatX, bool repeatY);
    static Texture fromSource(const atlas::AtlasSource& source);
    /// _point = the drawing position, wrapped into (-period, 0] along each repeated axis.
    void wrap(const platform::Point& point, const platform::Point& camera);
    void releaseOwnRegion();

    platform::BitmapDataPtr _source;
    atlas::AtlasRegionPtr _region;
    std::int32_t _textWidth = 0, _textHeight = 0;
    bool _repeatX = true, _repeatY = true;
    double _x = 0, _y = 0;
    /// Set while _region is one the backdrop made from a bitmap and so must release.
    bool _ownsRegion = false;
};

using BackdropPtr = std::shared_ptr<Backdrop>;

}  // namespace vantrel::graphics
