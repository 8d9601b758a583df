/*
 * Registers Vector with the object system as a subclass of the platform point.
 */
#include "engine/math/vector.hpp"

namespace vantrel::math {

VANTREL_DEFINE_CLASS(Vector, platform::Point)

}  // namespace vantrel::math
