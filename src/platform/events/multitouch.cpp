/*
 * Asks the current backend whether touch is supported, answering false when there is no backend.
 */
#include "platform/events/multitouch.hpp"

#include "platform/backend/backend.hpp"
#include "platform/lib.hpp"

namespace platform {

bool Multitouch::supportsTouchEvents() {
    const Backend* b = Lib::backend();
    return b && b->touchSupported();
}

}  // namespace platform
