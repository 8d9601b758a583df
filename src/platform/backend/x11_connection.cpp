#include "platform/backend/x11_connection.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "platform/internal/runtime.hpp"

// Last: the X11 headers define macros (None, Bool, Status, ...) that must not reach ours.
#include <X11/Xlib.h>

namespace platform::x11_connection {
namespace {

/// Xlib calls it on any connection's I/O failure and ends the process itself if it
/// returns; it runs deep inside Xlib, so the line is put together without allocating.
int onLost(Display* display) {
    std::array<char, 512> line{};
    std::size_t n = 0;
    const char* name = display ? DisplayString(display) : nullptr;
    for (const char* part : {"Lost the connection to the display ", name, " (its X server closed it or went away)"})
        for (; part && *part && n + 1 < line.size(); ++part) line[n++] = *part;
    fatal(line.data());
}

/// The errors that making a connection itself reports. Xlib leaves errno as it was when
/// the server refuses a connection it made (it writes the server's reason itself), and
/// that is often a stale EAGAIN of its own reads.
bool connectionError(int error) {
    switch (error) {
        case EMFILE:
        case ENFILE:
        case ENOMEM:
        case ENOENT:
        case EACCES:
        case EPERM:
        case ECONNREFUSED:
        case ECONNRESET:
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

}  // namespace

void endProcessWhenLost() { XSetIOErrorHandler(onLost); }

std::string reason(int error) { return connectionError(error) ? std::strerror(error) : ""; }

std::string whyNotConnecting() {
    // SDL's X11 driver holds two connections, and with room for one only it falls back to
    // drawing nowhere: the check makes two.
    std::array<Display*, 2> open{};
    std::string why;
    for (Display*& display : open) {
        errno = 0;
        display = XOpenDisplay(nullptr);
        const int error = errno;
        if (display) continue;
        why = reason(error);
        break;
    }
    for (Display* display : open)
        if (display) XCloseDisplay(display);
    return why;
}

ScreenDepth defaultScreenDepth() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    ScreenDepth out{DisplayString(display), DefaultDepth(display, DefaultScreen(display))};
    XCloseDisplay(display);
    return out;
}

}  // namespace platform::x11_connection
