#include "engine/utils/touch.hpp"

#include "engine/zod.hpp"

namespace vantrel::utils {

VANTREL_DEFINE_CLASS(Touch, Object)

Touch::Touch(double x_, double y_, std::int32_t id_) : id(id_), x(x_), y(y_) {}

void Touch::update() { time += ZOD::elapsed; }

bool Touch::get_pressed() const { return time == 0; }

double Touch::get_sceneY() const { return y + ZOD::camera->y; }

double Touch::get_sceneX() const { return x + ZOD::camera->x; }

}  // namespace vantrel::utils
