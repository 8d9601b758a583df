#pragma once
// SIGPIPE, ignored from the process's first moment: a write to an X connection whose
// server has gone, or to a standard error whose reader has left, then fails with EPIPE
// and the platform ends the process its own way (the display's lost line, status 1)
// where the signal would end it silently, by whichever write came first.

namespace platform::broken_pipe {

/// Ignores SIGPIPE unless the program has a handler of its own. The first call decides;
/// it runs before main in every program that links a caller, and the platform's entry
/// points call it again for a program whose own static start-up reaches them first.
void ignore();

}  // namespace platform::broken_pipe
