#pragma once

/// The program's entry: the package information, the window request and the start-up
/// callback.
class ApplicationMain {
public:
    ApplicationMain() = delete;
    /// Builds every class's static state, in order.
    static void staticInit();
    /// Requests the window; returns when the application ends.
    static void main();
    /// Called once the window and its stage exist.
    static void onWindowReady();
    /// The whole program: static state and main inside the failure guard, then the
    /// teardown. Returns the exit status (1 when a failure reached it).
    static int run();
    /// Releases what the run built, in order, while everything it uses still exists: the
    /// display list with the engine, then the window, then the sounds, the engine's
    /// registries and the asset caches.
    static void teardown();
};
