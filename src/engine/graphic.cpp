/*
 * Gives the base graphic its reflected members, its empty draw calls and the shared
 * screen-position formula that subclasses start from.
 */
#include "engine/graphic.hpp"

#include "core/reflect.hpp"

namespace vantrel {

namespace {
const Member kGraphicMembers[] = {
    reflect::field<&Graphic::active>("active"),
    reflect::prop<&Graphic::get_visible, &Graphic::set_visible>("visible"),
    reflect::field<&Graphic::x>("x"),
    reflect::field<&Graphic::y>("y"),
    reflect::field<&Graphic::scrollX>("scrollX"),
    reflect::field<&Graphic::scrollY>("scrollY"),
    reflect::field<&Graphic::relative>("relative"),
    reflect::field<&Graphic::blit>("blit"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Graphic, Object, kGraphicMembers)

Graphic::Graphic() { set_visible(true); }

Graphic::~Graphic() = default;

void Graphic::renderAtlas(std::int32_t, platform::Point&, platform::Point&) {}

void Graphic::render(platform::BitmapData*, platform::Point&, platform::Point&) {}

bool Graphic::set_visible(bool value) {
    _visible = value;
    return _visible;
}

const platform::Point& Graphic::screenPoint(const platform::Point& point, const platform::Point& camera) {
    // Example: point (100, 50), x 10, camera (40, 0) and scrollX 0.5 give 100 + 10 - 20 = 90. The
    // result lives in _point and the next call overwrites it.
    _point.x = point.x + x - camera.x * scrollX;
    _point.y = point.y + y - camera.y * scrollY;
    return _point;
}

}  // namespace vantrel
