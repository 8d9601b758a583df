/*
 * Joins a sprite's own drawing to its container base in bounds, rendering and hit tests.
 */
#include "platform/display/sprite.hpp"

#include <algorithm>

#include "platform/internal/render_context.hpp"

namespace platform {

VANTREL_DEFINE_CLASS(Sprite, DisplayObjectContainer)

Sprite::Sprite() = default;
Sprite::~Sprite() = default;

// An empty side is skipped so it cannot stretch the union to the origin: drawn (0,0,10,10) with
// children (5,5,10,10) gives (0,0,15,15).
Rectangle Sprite::localBounds() const {
    Rectangle drawn = _graphics.bounds();
    Rectangle children = DisplayObjectContainer::localBounds();
    if (drawn.isEmpty()) return children;
    if (children.isEmpty()) return drawn;
    double l = std::min(drawn.x, children.x), t = std::min(drawn.y, children.y);
    double r = std::max(drawn.right(), children.right()), b = std::max(drawn.bottom(), children.bottom());
    return Rectangle(l, t, r - l, b - t);
}

void Sprite::renderContent(RenderContext& ctx) const { renderGraphics(_graphics, ctx); }

// A point outside the drawing's bounds (edges count as inside) is rejected before hitGraphics
// examines the shapes.
bool Sprite::hitContent(double x, double y) const {
    Rectangle b = _graphics.bounds();
    if (x < b.x || y < b.y || x > b.right() || y > b.bottom()) return false;
    return hitGraphics(_graphics, x, y);
}

}  // namespace platform
