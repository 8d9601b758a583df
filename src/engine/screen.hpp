#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/object.hpp"
#include "platform/display/bitmap.hpp"
#include "platform/display/display_object.hpp"
#include "platform/display/sprite.hpp"
#include "platform/geom/matrix.hpp"

namespace vantrel {

namespace graphics {
class Image;
}

/// The display surface: the view transform, logical-to-window scale, the pointer in
/// logical pixels and, in BUFFER mode, the two bitmaps of the double buffer.
class Screen : public Object {
    VANTREL_OBJECT("com.vantrel.Screen")
public:
    /// Runs init, and through it set_originY, set_originX, set_y, set_x, set_scaleY,
    /// set_scaleX, set_scale and update. A subclass's overrides of them are not reached
    /// here: in C++ only Screen's own versions run during its construction.
    Screen();
    ~Screen() override;

    virtual void init();
    virtual void update();
    virtual void resize();
    virtual void swap();
    virtual void refresh();
    virtual void redraw();
    virtual void addFilter(const std::vector<std::shared_ptr<platform::BitmapFilter>>& filters);
    virtual void disposeBitmap(const std::shared_ptr<platform::Bitmap>& bitmap);
    /// BUFFER mode: a copy of the last drawn frame; fails in HARDWARE mode.
    virtual platform::BitmapDataPtr capture();
    /// BUFFER mode: the last drawn frame as a new image over a copy; fails as capture does.
    std::shared_ptr<graphics::Image> captureImage();

    std::int32_t get_x() const { return _x; }
    virtual std::int32_t set_x(std::int32_t v);
    std::int32_t get_y() const { return _y; }
    virtual std::int32_t set_y(std::int32_t v);
    std::int32_t get_originX() const { return _originX; }
    virtual std::int32_t set_originX(std::int32_t v);
    std::int32_t get_originY() const { return _originY; }
    virtual std::int32_t set_originY(std::int32_t v);
    double get_scaleX() const { return _scaleX; }
    virtual double set_scaleX(double v);
    double get_scaleY() const { return _scaleY; }
    virtual double set_scaleY(double v);
    double get_scale() const { return _scale; }
    virtual double set_scale(double v);
    double fullScaleX() const { return _fullScaleX; }
    double fullScaleY() const { return _fullScaleY; }
    virtual double get_angle() const;
    virtual double set_angle(double degrees);
    virtual bool get_smoothing() const;
    virtual bool set_smoothing(bool v);
    virtual std::int32_t get_color() const { return _color; }
    /// The colour that clears the buffer every frame in BUFFER mode.
    virtual std::int32_t set_color(std::int32_t v);
    virtual std::int32_t get_mouseX() const;
    virtual std::int32_t get_mouseY() const;

    bool needsResize = false;
    std::int32_t width = 0, height = 0;

    const std::shared_ptr<platform::Sprite>& sprite() const { return _sprite; }
    const std::vector<std::shared_ptr<platform::Bitmap>>& bitmaps() const { return _bitmap; }
    int current() const { return _current; }

private:
    // Setters that do nothing for an unchanged value.
    std::int32_t assignOffset(std::int32_t& field, std::int32_t v);
    double assignScale(double& field, double v);

    std::int32_t _x = 0, _y = 0, _originX = 0, _originY = 0;
    double _scaleX = 1, _scaleY = 1, _scale = 1, _fullScaleX = 1, _fullScaleY = 1;
    std::shared_ptr<platform::Sprite> _sprite;
    std::vector<std::shared_ptr<platform::Bitmap>> _bitmap;
    int _current = 0;
    platform::Matrix _matrix;
    double _angle = 0;
    std::int32_t _color = static_cast<std::int32_t>(0xFF202020u);
};

}  // namespace vantrel
