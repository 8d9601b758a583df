/*
 * Declares a display container that owns one vector drawing, which it hands out for editing and
 * adds to its bounds, rendering and hit tests.
 */
#pragma once
#include <memory>

#include "platform/display/display_object_container.hpp"
#include "platform/display/graphics.hpp"

namespace platform {

/// A container with its own vector drawing.
class Sprite : public DisplayObjectContainer {
    VANTREL_OBJECT("platform.display.Sprite")
public:
    Sprite();
    ~Sprite() override;
    Graphics& graphics() { return _graphics; }
    const Graphics& graphics() const { return _graphics; }
    bool buttonMode = false;
    bool mouseChildren = true;

    Rectangle localBounds() const override;
    void renderContent(RenderContext& ctx) const override;
    bool hitContent(double x, double y) const override;

private:
    // Held by value, so the drawing lives exactly as long as its sprite, and Graphics' deleted
    // copy leaves Sprite uncopyable.
    Graphics _graphics;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace platform
