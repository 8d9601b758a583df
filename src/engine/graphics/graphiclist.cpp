#include "engine/graphics/graphiclist.hpp"

#include "core/failure.hpp"

namespace vantrel::graphics {

VANTREL_DEFINE_CLASS(Graphiclist, Graphic)

Graphiclist::~Graphiclist() = default;

GraphicPtr Graphiclist::add(const GraphicPtr& graphic) {
    if (!graphic) return graphic;
    if (_graphics.empty()) blit = graphic->blit;
    else if (graphic->blit != blit) fail("Can't add graphic objects with different render methods.");
    _graphics.push_back(graphic);
    if (!active) active = graphic->active;
    return graphic;
}

void Graphiclist::update() {
    // By index with the child held: a child may change the list while it runs.
    for (std::size_t i = 0; i < _graphics.size(); ++i) {
        const GraphicPtr child = _graphics[i];
        if (child->active) child->update();
    }
}

template <class Draw>
void Graphiclist::renderChildren(platform::Point& point, platform::Point& camera, Draw draw) {
    point.x += x;
    point.y += y;
    camera.x *= scrollX;
    camera.y *= scrollY;
    for (std::size_t i = 0; i < _graphics.size(); ++i) {
        const GraphicPtr child = _graphics[i];
        if (!child->get_visible()) continue;
        if (child->relative) _point.setTo(point.x, point.y);
        else _point.setTo(0, 0);
        _camera.setTo(camera.x, camera.y);
        draw(*child, _point, _camera);
    }
}

void Graphiclist::renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) {
    renderChildren(point, camera, [layer](Graphic& g, platform::Point& p, platform::Point& c) {
        g.renderAtlas(layer, p, c);
    });
}

void Graphiclist::render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) {
    renderChildren(point, camera, [target](Graphic& g, platform::Point& p, platform::Point& c) {
        g.render(target, p, c);
    });
}

}  // namespace vantrel::graphics
