#include "engine/masks/slope_tile.hpp"

#include "core/int_conv.hpp"
#include "core/reflect.hpp"

namespace vantrel::masks {

namespace {
const Member kSlopeTileMembers[] = {
    // Any index is kept as written: a type outside the known ones collides with nothing.
    Member{"type", true,
           [](const Object& o) -> Value { return Value(index(static_cast<const SlopeTile&>(o).type)); },
           [](Object& o, const Value& v) {
               static_cast<SlopeTile&>(o).type = static_cast<TileType>(toInt32(reflect::toNumber(v)));
           }},
    reflect::field<&SlopeTile::slope>("slope"),
    reflect::field<&SlopeTile::yOffset>("yOffset"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(SlopeTile, Object, kSlopeTileMembers)

}  // namespace vantrel::masks
