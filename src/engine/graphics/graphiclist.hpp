#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/graphic.hpp"

namespace vantrel::graphics {

/// A graphic made of an ordered list of graphics sharing one render path. The list
/// offsets its children by its own position and scales the camera by its own scroll
/// factors. It holds its children but does not own them in any stronger sense:
/// removing a child does not destroy it, and destroy() passes on without removing.
class Graphiclist : public Graphic {
    VANTREL_OBJECT("com.vantrel.graphics.Graphiclist")
public:
    /// Adds each graphic in order (null elements are skipped).
    explicit Graphiclist(const std::vector<GraphicPtr>& graphics = {});
    ~Graphiclist() override;

    /// Appends the graphic (null: nothing, returns null). The first child of an empty list
    /// sets the list's render path; a child with the other path fails and changes nothing.
    /// The same graphic may be added more than once. An active child makes the list active.
    GraphicPtr add(const GraphicPtr& graphic);
    /// Removes every occurrence; the others keep their order. Returns the argument (taken
    /// by value: it may be a reference into the child array itself).
    GraphicPtr remove(GraphicPtr graphic);
    /// Removes the child at index modulo the count, the remainder taking the sign of the
    /// index: a negative index names no child.
    void removeAt(std::int32_t index = 0);
    void removeAll();
    /// active = whether any child is active.
    void updateCheck();

    std::int32_t get_count() const { return static_cast<std::int32_t>(_graphics.size()); }
    /// The live child array.
    const std::vector<GraphicPtr>& get_children() const { return _graphics; }

    void update() override;
    void destroy() override;
    void renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) override;
    void render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) override;
    /// The same walk as the render calls, handing each visible child to the function.
    void renderList(const std::function<void(const GraphicPtr&)>& renderFunction, platform::Point& point,
                    platform::Point& camera);

private:
    /// Offsets point and camera (in place: the caller sees them changed afterwards), then
    /// calls draw(child) for each visible child with _point and _camera set to fresh copies.
    template <class Draw>
    void renderChildren(platform::Point& point, platform::Point& camera, Draw draw);

    std::vector<GraphicPtr> _graphics;
    /// Spare array: remove builds the new list in it and swaps, so it allocates nothing
    /// once both have grown.
    std::vector<GraphicPtr> _temp;
    platform::Point _camera;
};

using GraphiclistPtr = std::shared_ptr<Graphiclist>;

}  // namespace vantrel::graphics
