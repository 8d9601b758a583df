#pragma once
// The error box a failed start shows, in a process group of its own that the program can
// take down at any moment. SDL's box waits for its OK in a child it forks and reaps with
// no way out, so a quit signal during that wait would be noted and never looked at; here
// the wait looks at it, and a quit ends the box's processes with their window.

#include <string>

namespace platform::error_box {

/// Shows a box with one OK and returns once it is pressed, or at once when a quit signal
/// has arrived, before or during the wait. The box's processes never outlive the program:
/// they end with it however it ends, a kill included.
void show(const std::string& title, const std::string& text);

}  // namespace platform::error_box
