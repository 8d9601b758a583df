#include "platform/events/multitouch.hpp"

#include "platform/backend/offscreen_backend.hpp"
#include "platform/backend/sdl_backend.hpp"
#include "platform/backend/sdl_input.hpp"
#include "platform/lib.hpp"

namespace platform {

bool Multitouch::supportsTouchEvents() {
    Backend* b = Lib::backend();
    if (auto* off = dynamic_cast<OffscreenBackend*>(b)) return off->touchSupported();
    if (dynamic_cast<SdlBackend*>(b)) return sdl_input::touchDeviceCount() > 0;
    return false;
}

}  // namespace platform
