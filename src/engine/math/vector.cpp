#include "engine/math/vector.hpp"

namespace vantrel::math {

VANTREL_DEFINE_CLASS(Vector, Object)

}  // namespace vantrel::math
