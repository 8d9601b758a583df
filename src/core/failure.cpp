/*
 * Records the stack where the failure was built: up to 48 frames, minus the constructor's own
 * first frame.
 */
#include "core/failure.hpp"

#include <execinfo.h>

namespace vantrel {

Failure::Failure(const std::string& text) : std::runtime_error(text) {
    void* frames[48];
    int n = backtrace(frames, 48);
    if (n > 1) _stack.assign(frames + 1, frames + n);
}

}  // namespace vantrel
