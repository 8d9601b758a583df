/*
 * Registers Projection with the object system and prints it as its two bounds.
 */
#include "engine/math/projection.hpp"

#include "core/text_form.hpp"

namespace vantrel::math {

VANTREL_DEFINE_CLASS(Projection, Object)

std::string Projection::toString() const { return "[ " + toText(min) + ", " + toText(max) + " ]"; }

}  // namespace vantrel::math
