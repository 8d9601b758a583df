#pragma once
// SIGTERM and SIGINT, from the program's first statement on: the signal is only noted,
// and the frame loop, the start-up and the decoding threads end on it as when the window
// is closed. SDL installs no handlers of its own (sdl_backend.cpp), so there is one
// meaning for a signal however early it comes.

namespace platform::quit_signal {

/// Installs the handlers; a signal a parent left ignored stays ignored.
void install();
/// True once a quit signal has arrived. Safe from any thread.
bool requested();

}  // namespace platform::quit_signal
