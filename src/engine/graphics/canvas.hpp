#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/graphic.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/blend_mode.hpp"
#include "platform/display/sprite.hpp"
#include "platform/geom/color_transform.hpp"
#include "platform/geom/matrix.hpp"
#include "platform/geom/rectangle.hpp"

namespace vantrel::graphics {

/// A software-path surface of any size, split into buffers of at most 4000 × 4000 laid
/// out row by row; every painting operation is applied to each buffer at its offset and
/// clipped by it. Scaled or tinted views are cached per buffer and redrawn only after a
/// change. In HARDWARE mode a canvas has no buffers: it paints and shows nothing.
class Canvas : public Graphic {
    VANTREL_OBJECT("com.vantrel.graphics.Canvas")
public:
    /// Sizes are truncated like every int conversion (NaN gives 0); a size of 0 makes an
    /// empty canvas, a negative one fails.
    Canvas(double width, double height);
    ~Canvas() override;

    std::optional<platform::BlendMode> blend;
    /// Degrees, counter-clockwise on screen.
    double angle = 0;
    double scale = 1, scaleX = 1, scaleY = 1;

    std::int32_t get_color() const { return _color; }
    std::int32_t set_color(std::int32_t value);
    double get_alpha() const { return _alpha; }
    double set_alpha(double value);
    std::int32_t get_width() const { return _width; }
    std::int32_t get_height() const { return _height; }

    /// Copies rect of source (all of it when null) with its top-left at (x, y), merging alpha.
    void draw(std::int32_t x, std::int32_t y, const platform::BitmapData& source,
              const platform::Rectangle* rect = nullptr);
    /// Replaces the pixels of rect: opaque colour at alpha >= 1, transparent black at
    /// alpha <= 0, else the colour with int(alpha * 255) as its alpha byte.
    void fill(const platform::Rectangle& rect, std::int32_t color = 0, double alpha = 1);
    /// At alpha >= 1 the same as an opaque fill; otherwise blends a rectangle over the pixels.
    void drawRect(const platform::Rectangle& rect, std::int32_t color = 0, double alpha = 1);
    /// Blends the texture, repeated from each buffer's own top-left corner, over rect.
    void fillTexture(const platform::Rectangle& rect, const platform::BitmapDataPtr& texture);
    /// Draws any graphic's software path onto the canvas at (x, y) with a zero camera.
    void drawGraphic(std::int32_t x, std::int32_t y, Graphic& source);
    /// Draws the canvas onto itself at an offset (from a snapshot of what it held).
    void shift(std::int32_t x = 0, std::int32_t y = 0);

    void render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) override;

    // Read by tests and by the backdrop.
    const std::vector<platform::BitmapDataPtr>& buffers() const { return _buffers; }
    std::int32_t columns() const { return _refWidth; }
    std::int32_t rows() const { return _refHeight; }

protected:
    /// Calls paint(buffer, ox, oy) for each of the buffers (the canvas's, or a list laid
    /// out like them) in index order with its canvas offset.
    template <class Paint>
    void eachBuffer(const std::vector<platform::BitmapDataPtr>& buffers, Paint paint);
    void drawSelf(std::int32_t x, std::int32_t y);
    /// Fills rect from the scratch sprite's vector layer, begun by beginFill.
    template <class BeginFill>
    void fillThroughSprite(const platform::Rectangle& rect, BeginFill beginFill);
    void updateTint();

    std::vector<platform::BitmapDataPtr> _buffers;
    std::vector<platform::BitmapDataPtr> _midBuffers;
    bool _redrawBuffers = false;
    std::int32_t _width = 0, _height = 0;
    std::int32_t _maxWidth = 4000, _maxHeight = 4000;
    std::int32_t _color = 0xFFFFFF;
    double _alpha = 1;
    const platform::ColorTransform* _tint = nullptr;
    platform::ColorTransform _colorTransform;
    platform::Matrix _matrix;
    double _red = 1, _green = 1, _blue = 1;
    platform::BitmapDataPtr _ref;
    std::int32_t _refWidth = 0, _refHeight = 0;
    platform::Rectangle _rect;
    /// The engine's scratch sprite, whose vector layer fills rectangles with partial alpha
    /// or a texture; held so it outlives a reset of the engine's statics.
    std::shared_ptr<platform::Sprite> _sprite;
};

using CanvasPtr = std::shared_ptr<Canvas>;

}  // namespace vantrel::graphics
