/*
 * Keeps an ordered child list for a composite graphic and forwards update, destroy and rendering
 * to the children. add fixes the render path from the first child and keeps active as the OR of
 * the child flags, which remove and removeAt recompute through updateCheck. Every walk goes by
 * index, re-reading the size and holding each child, so children may edit the list while they run.
 * remove swaps in a rebuilt array for the same reason.
 */
#include "engine/graphics/graphiclist.hpp"

#include <algorithm>
#include <cstddef>

#include "core/failure.hpp"
#include "core/reflect.hpp"

namespace vantrel::graphics {

namespace {
const Member kGraphiclistMembers[] = {
    reflect::getter<&Graphiclist::get_count>("count"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Graphiclist, Graphic, kGraphiclistMembers)

Graphiclist::Graphiclist(const std::vector<GraphicPtr>& graphics) {
    for (const GraphicPtr& g : graphics) add(g);
}

Graphiclist::~Graphiclist() = default;

GraphicPtr Graphiclist::add(const GraphicPtr& graphic) {
    if (!graphic) return graphic;
    // An empty list takes its render path from whatever child comes first, even after removals
    // have emptied it.
    if (_graphics.empty()) blit = graphic->blit;
    else if (graphic->blit != blit) fail("Can't add graphic objects with different render methods.");
    _graphics.push_back(graphic);
    // This only turns active on; removals turn it back off through updateCheck.
    if (!active) active = graphic->active;
    return graphic;
}

GraphicPtr Graphiclist::remove(GraphicPtr graphic) {
    // A graphic not in the list leaves both the list and active unchanged.
    if (std::find(_graphics.begin(), _graphics.end(), graphic) == _graphics.end()) return graphic;
    _temp.clear();
    for (const GraphicPtr& g : _graphics)
        if (g != graphic) _temp.push_back(g);
    // The caller may be a child running inside one of our walks: those walks hold their
    // child and re-read the array, so swapping under them is safe.
    _graphics.swap(_temp);
    _temp.clear();
    updateCheck();
    return graphic;
}

void Graphiclist::removeAt(std::int32_t index) {
    if (_graphics.empty()) return;
    const auto count = static_cast<std::int64_t>(_graphics.size());
    // The % operator keeps the sign of the index: with 3 children, index 5 removes child 2, and
    // index -1 gives -1 and removes nothing.
    const std::int64_t i = static_cast<std::int64_t>(index) % count;
    if (i >= 0) remove(_graphics[static_cast<std::size_t>(i)]);
    updateCheck();
}

void Graphiclist::removeAll() {
    _graphics.clear();
    _temp.clear();
    // Children are dropped without being destroyed.
    active = false;
}

void Graphiclist::updateCheck() {
    active = std::any_of(_graphics.begin(), _graphics.end(), [](const GraphicPtr& g) { return g->active; });
}

void Graphiclist::update() {
    // By index, re-reading the count, with the child held: a child may change the list
    // (even remove itself or empty it) while it runs.
    for (std::size_t i = 0; i < _graphics.size(); ++i) {
        const GraphicPtr child = _graphics[i];
        // Inactive children are skipped but stay in the list.
        if (child->active) child->update();
    }
}

void Graphiclist::destroy() {
    for (std::size_t i = 0; i < _graphics.size(); ++i) {
        const GraphicPtr child = _graphics[i];
        child->destroy();
    }
}

template <class Draw>
void Graphiclist::renderChildren(platform::Point& point, platform::Point& camera, Draw draw) {
    point.x += x;
    point.y += y;
    // For example, scrollX 0.5 halves the camera x, so the children scroll at half speed.
    camera.x *= scrollX;
    camera.y *= scrollY;
    for (std::size_t i = 0; i < _graphics.size(); ++i) {
        const GraphicPtr child = _graphics[i];
        if (!child->get_visible()) continue;
        // A relative child is placed from the list's offset point; a non-relative one starts from
        // the origin, and only the camera applies to it.
        if (child->relative) _point.setTo(point.x, point.y);
        else _point.setTo(0, 0);
        // Each child gets its own copy of the camera, so changes one child makes to it do not
        // reach the next.
        _camera.setTo(camera.x, camera.y);
        draw(child);
    }
}

void Graphiclist::renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) {
    renderChildren(point, camera, [&](const GraphicPtr& g) { g->renderAtlas(layer, _point, _camera); });
}

void Graphiclist::render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) {
    renderChildren(point, camera, [&](const GraphicPtr& g) { g->render(target, _point, _camera); });
}

void Graphiclist::renderList(const std::function<void(const GraphicPtr&)>& renderFunction, platform::Point& point,
                             platform::Point& camera) {
    renderChildren(point, camera, [&](const GraphicPtr& g) { renderFunction(g); });
}

}  // namespace vantrel::graphics
