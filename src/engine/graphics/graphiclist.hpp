#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphic.hpp"

namespace vantrel::graphics {

/// A graphic made of an ordered list of graphics sharing one render path. The list
/// offsets its children by its own position and scales the camera by its own scroll
/// factors. (Only what entities need so far: adding, updating and drawing.)
class Graphiclist : public Graphic {
    VANTREL_OBJECT("com.vantrel.graphics.Graphiclist")
public:
    Graphiclist() = default;
    ~Graphiclist() override;

    /// Appends the graphic (null: nothing). The first child sets the list's render path;
    /// a child with the other path fails and changes nothing.
    GraphicPtr add(const GraphicPtr& graphic);
    std::int32_t get_count() const { return static_cast<std::int32_t>(_graphics.size()); }
    const std::vector<GraphicPtr>& get_children() const { return _graphics; }

    void update() override;
    void renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) override;
    void render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) override;

private:
    /// Offsets point and camera (in place, as the caller sees them afterwards), then calls
    /// draw(child, childPoint, childCamera) for each visible child with fresh copies.
    template <class Draw>
    void renderChildren(platform::Point& point, platform::Point& camera, Draw draw);

    std::vector<GraphicPtr> _graphics;
    platform::Point _camera;
};

using GraphiclistPtr = std::shared_ptr<Graphiclist>;

}  // namespace vantrel::graphics
