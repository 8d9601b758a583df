#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/blend_mode.hpp"
#include "platform/events/event_dispatcher.hpp"
#include "platform/geom/matrix.hpp"
#include "platform/geom/rectangle.hpp"

namespace platform {

class DisplayObjectContainer;
class Stage;
class RenderContext;  // the renderer's internal state (render_context.hpp)

/// Store-only filter list entry: no filter type renders.
class BitmapFilter {
public:
    virtual ~BitmapFilter() = default;
};

/// A node of the display list. Position, scale, rotation (degrees, clockwise), alpha and
/// visibility; or a full matrix given through set_transformMatrix.
class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
    VANTREL_OBJECT("platform.display.DisplayObject")
public:
    DisplayObject();
    ~DisplayObject() override;

    double x = 0, y = 0;
    double alpha = 1;
    bool visible = true;
    std::string name;
    BlendMode blendMode = BlendMode::NORMAL;
    /// Stored only.
    std::vector<std::shared_ptr<BitmapFilter>> filters;
    /// Clips the content to the mask's drawn area (in the mask's own coordinates on the same
    /// parent; a mask that is a child of this object moves with it).
    std::shared_ptr<DisplayObject> mask;

    double get_scaleX() const { return _scaleX; }
    double set_scaleX(double v);
    double get_scaleY() const { return _scaleY; }
    double set_scaleY(double v);
    double set_rotation(double degrees);
    /// The whole affine transform (x and y follow its translation).
    void set_transformMatrix(const Matrix& m);
    Matrix get_transformMatrix() const;
    /// From this object's coordinates to the stage's (or the root's when off stage).
    Matrix concatenatedMatrix() const;

    DisplayObjectContainer* parent() const { return _parent; }
    /// Null until the object is on the stage.
    Stage* stage() const { return _stage; }

    /// The stage pointer in this object's coordinates; works off the display list too.
    double get_mouseX() const;
    double get_mouseY() const;

    /// Bounds of the content and children in this object's own coordinates.
    virtual Rectangle localBounds() const;
    /// Bounds in the parent's coordinates (the transform applied).
    Rectangle boundsInParent() const;
    double get_width() const { return boundsInParent().width; }
    double get_height() const { return boundsInParent().height; }
    /// Scales so that the width in the parent becomes w (nothing for empty content).
    double set_width(double w);
    double set_height(double h);

    /// Draws this object's own content (not its children) in local coordinates.
    virtual void renderContent(RenderContext&) const {}
    /// True when this object's own content covers the local point (used for hit targets).
    virtual bool hitContent(double, double) const { return false; }

    /// Dispatches with capture (ancestors top-down), target and bubbling phases.
    bool dispatchEvent(Event& event) override;

protected:
    void listenerAdded(std::string_view type) override;
    void listenersEmptied(std::string_view type) override;

private:
    friend class DisplayObjectContainer;
    friend class Stage;
    void setStageRecursive(Stage* s);

    DisplayObjectContainer* _parent = nullptr;
    Stage* _stage = nullptr;
    double _scaleX = 1, _scaleY = 1, _rotation = 0;
    bool _hasMatrix = false;
    Matrix _matrix;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

}  // namespace platform
