/*
 * Defines the root ClassInfo, with no base and no members, where every base chain ends.
 */
#include "core/object.hpp"

namespace vantrel {

const ClassInfo& Object::staticInfo() {
    static const ClassInfo info{Object::kClassName, nullptr, {}};
    return info;
}

}  // namespace vantrel
