/*
 * Registers Touch's id, position and time fields and its pressed and scene-position getters for
 * reflection, and implements them. update ages a touch by ZOD::elapsed, and the scene positions
 * add ZOD::camera, which staticInit must have created.
 */
#include "engine/utils/touch.hpp"

#include "core/reflect.hpp"
#include "engine/zod.hpp"

namespace vantrel::utils {

namespace {
const Member kTouchMembers[] = {
    reflect::field<&Touch::id>("id"),
    reflect::field<&Touch::x>("x"),
    reflect::field<&Touch::y>("y"),
    reflect::field<&Touch::time>("time"),
    reflect::getter<&Touch::get_pressed>("pressed"),
    reflect::getter<&Touch::get_sceneX>("sceneX"),
    reflect::getter<&Touch::get_sceneY>("sceneY"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Touch, Object, kTouchMembers)

Touch::Touch(double x_, double y_, std::int32_t id_) : id(id_), x(x_), y(y_) {}

void Touch::update() { time += ZOD::elapsed; }

// Exact zero, so a touch stays pressed until an update adds a nonzero step.
bool Touch::get_pressed() const { return time == 0; }

double Touch::get_sceneY() const { return y + ZOD::camera->y; }

double Touch::get_sceneX() const { return x + ZOD::camera->x; }

}  // namespace vantrel::utils
