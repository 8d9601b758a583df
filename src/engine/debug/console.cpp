#include "engine/debug/console.hpp"

namespace vantrel::debug {
VANTREL_DEFINE_CLASS(Console, Object)
}
