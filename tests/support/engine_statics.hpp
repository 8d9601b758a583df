#pragma once
// Resets the engine's static state for kits that only bracket a test with it, so a change
// to that state's header rebuilds the tests that read it and not every test using a kit.

namespace testing_support {

/// The engine's statics built afresh.
void freshEngineStatics();

}  // namespace testing_support
