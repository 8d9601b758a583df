#pragma once
// The window's X11 connections seen from outside SDL: how the process ends when one
// breaks, and why one cannot be made. The X11 headers stay in the source file.
#include <string>

namespace platform::x11_connection {

/// From now on a broken connection to an X display (its server killed, a session
/// dropped) ends the process at once: one line naming the display on standard error
/// and status 1, or status 0 once a quit signal came, as any fatal failure ends
/// (platform::fatal). Xlib's own handler would run the exit handlers, whose teardown
/// waits on the dead connection. Process-wide; calling it again changes nothing.
void endProcessWhenLost();

/// The system's words for `error` when it is one that making a connection reports
/// ("Connection reset by peer"); empty for any other.
std::string reason(int error);

/// Why the display DISPLAY names cannot be connected to, in the system's words ("Too
/// many open files", "Connection refused"); empty when it can, or when the system gives
/// no reason.
std::string whyNotConnecting();

/// The display DISPLAY names (":1") and the depth of its default screen; a depth of 0
/// when it cannot be connected to.
struct ScreenDepth {
    std::string display;
    int depth = 0;
};
ScreenDepth defaultScreenDepth();

}  // namespace platform::x11_connection
