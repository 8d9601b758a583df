/*
 * Resets the engine's static state by calling vantrel::ZOD::staticInit.
 */
#include "support/engine_statics.hpp"

#include "engine/zod.hpp"

namespace testing_support {

// Nothing else is reset here; every kit's reset comes through this call.
void freshEngineStatics() { vantrel::ZOD::staticInit(); }

}  // namespace testing_support
