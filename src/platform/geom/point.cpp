/*
 * Registers Point's x and y as named members of its class, each readable and writable by name.
 */
#include "platform/geom/point.hpp"

#include "core/reflect.hpp"

namespace platform {

namespace {
const vantrel::Member kPointMembers[] = {
    vantrel::reflect::field<&Point::x>("x"),
    vantrel::reflect::field<&Point::y>("y"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Point, vantrel::Object, kPointMembers)

}  // namespace platform
