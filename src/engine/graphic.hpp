#pragma once
#include <cstdint>
#include <memory>

#include "core/object.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/geom/point.hpp"

namespace vantrel {

/// Base of everything an entity draws. It does not know its entity: the caller passes
/// the drawing position and the camera into every call, so one graphic can be drawn by
/// several entities, lists or canvases. The base draws nothing and updates nothing.
class Graphic : public Object {
    VANTREL_OBJECT("com.vantrel.Graphic")
public:
    /// Runs set_visible(true). A subclass's override of set_visible is not reached here:
    /// in C++ only Graphic's own version runs during its construction.
    Graphic();
    ~Graphic() override;
    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;

    /// The scene's update pass calls update() only while this is set.
    bool active = false;
    /// Offset added to the point passed in.
    double x = 0, y = 0;
    /// Camera factors: 0 keeps the graphic fixed on screen, 1 moves it with the world.
    double scrollX = 1, scrollY = 1;
    /// Set: the entity passes its own position; clear: it passes (0, 0).
    bool relative = true;
    /// Render path: true draws through render() into a bitmap, false through renderAtlas().
    bool blit = false;

    virtual void resume() { active = true; }
    virtual void pause() { active = false; }
    /// Hardware path: appends the graphic's tiles for the layer to the open batch. point
    /// and camera are the caller's scratch objects, valid only during the call.
    virtual void renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera);
    /// Software path: draws into target (null when there is no bitmap to draw into: the
    /// call draws nothing).
    virtual void render(platform::BitmapData* target, platform::Point& point, platform::Point& camera);
    /// Lets go of shared drawing resources.
    virtual void destroy() {}
    virtual void update() {}
    virtual bool set_visible(bool value);
    virtual bool get_visible() const { return _visible; }

protected:
    /// The on-screen reference point, point + (x, y) - camera * (scrollX, scrollY), written
    /// into _point and returned; every graphic that draws itself starts from it (a
    /// Graphiclist draws nothing itself: it hands point and camera on to its children).
    const platform::Point& screenPoint(const platform::Point& point, const platform::Point& camera);

    platform::Point _point;

private:
    bool _visible = true;
};

using GraphicPtr = std::shared_ptr<Graphic>;

}  // namespace vantrel
