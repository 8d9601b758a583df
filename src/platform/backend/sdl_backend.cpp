#include "platform/backend/sdl_backend.hpp"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/failure.hpp"
#include "platform/backend/sdl_input.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/stage.hpp"
#include "platform/internal/quit_signal.hpp"
#include "platform/internal/runtime.hpp"

// Last: the X11 headers define macros (None, Bool, Status, ...) that must not reach ours.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {

namespace {

/// The frame put straight into an X11 window with one XPutImage, for a window of the
/// frame's size whose visual takes the frame's pixels as they are. SDL's own window
/// surface ends each update with a round trip to the server, and the reply is read into
/// memory allocated for it; a plain XPutImage copies the pixels into the request, so the
/// frame may change as soon as it returns, and a flush is all it needs. The socket holds
/// the program back when the server falls behind.
class X11Present {
public:
    /// Null when the window is not an X11 window, or its pixels are laid out otherwise.
    static std::unique_ptr<X11Present> of(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
        Display* display = info.info.x11.display;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual) return nullptr;
        const Visual& v = *attributes.visual;
        // The frame is 0xAARRGGBB words in the host's order; the server must read them so.
        constexpr int hostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        if ((attributes.depth != 24 && attributes.depth != 32) || v.red_mask != 0xFF0000 || v.green_mask != 0xFF00 ||
            v.blue_mask != 0xFF || ImageByteOrder(display) != hostOrder)
            return nullptr;
        return std::unique_ptr<X11Present>(new X11Present(display, info.info.x11.window, attributes));
    }

    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;
    ~X11Present() {
        dropImage();
        XFreeGC(_display, _gc);
    }

    /// Puts the frame into the window; with `sync`, returns once the server has it.
    /// False when this frame cannot go this way.
    bool put(const BitmapData& frame, bool sync) {
        const int w = frame.width(), h = frame.height();
        if (!_image || _image->width != w || _image->height != h) {
            dropImage();
            _image = XCreateImage(_display, _visual, static_cast<unsigned>(_depth), ZPixmap, 0, nullptr,
                                  static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
            // Another size of pixel would have Xlib convert the frame on every put.
            if (_image && _image->bits_per_pixel != 32) dropImage();
            if (!_image) return false;
        }
        _image->data = const_cast<char*>(reinterpret_cast<const char*>(frame.pixels()));
        XPutImage(_display, _window, _gc, _image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        _image->data = nullptr;  // the frame's: XDestroyImage would free it
        if (sync)
            XSync(_display, False);
        else
            XFlush(_display);
        return true;
    }

private:
    X11Present(Display* display, ::Window window, const XWindowAttributes& attributes)
        : _display(display), _window(window), _visual(attributes.visual), _depth(attributes.depth),
          _gc(XCreateGC(display, window, 0, nullptr)) {}

    void dropImage() {
        if (!_image) return;
        XDestroyImage(_image);
        _image = nullptr;
    }

    Display* _display;
    ::Window _window;
    Visual* _visual;
    int _depth;
    GC _gc;
    XImage* _image = nullptr;
};

}  // namespace

struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    /// Frames of the window's size go straight to X11 when the window is there (see X11Present).
    std::unique_ptr<X11Present> x11;
    bool x11Looked = false;
    /// The frame seen as an SDL surface, for the rare present that must convert or scale.
    SDL_Surface* frameView = nullptr;
    const void* frameViewPixels = nullptr;
    Uint64 start = 0;
    bool videoUp = false;
    /// Start-up measurements ask for a line on standard error at the first present.
    bool announceFirstFrame = false;
    /// A frame has been presented. Game controllers are looked for after the first (see
    /// present), and only the first waits for the server to have it.
    bool presented = false;

    ~Impl() {
        x11.reset();  // before the display goes
        if (frameView) SDL_FreeSurface(frameView);
        if (window) SDL_DestroyWindow(window);
        if (videoUp) sdl_input::close();
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void presentThroughSdl(const BitmapData& frame);
};

SdlBackend::SdlBackend() : _impl(std::make_unique<Impl>()) { _impl->start = SDL_GetTicks64(); }

SdlBackend::~SdlBackend() = default;

namespace {

/// The failure when no display can be had: it names DISPLAY, which the user sets.
[[noreturn]] void noDisplay(const std::string& detail) {
    const char* display = SDL_getenv("DISPLAY");
    const std::string where = display && *display ? "the display DISPLAY=" + std::string(display) + " cannot be opened"
                                                  : "DISPLAY is not set";
    vantrel::fail("Cannot open the window: a display is needed (" + where + (detail.empty() ? "" : ": " + detail) +
                  "; run it in a desktop session or under xvfb-run)");
}

}  // namespace

void SdlBackend::open(const WindowRequest& request) {
    // With no display SDL would fall back to drawing nowhere; say so instead. A driver
    // asked for by name (dummy, offscreen, for tests) is taken as given.
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    const bool named = requested && *requested;
    if (!named && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) noDisplay("");
    // Frames are composited in memory: the window surface takes them with one copy, where
    // a texture would go through OpenGL, which is slower without a GPU. The environment
    // variable of the same hint still overrides this.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGTERM and SIGINT are the program's own from its first statement (quit_signal.hpp).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // No timer subsystem: its thread would start before the video's, and X11 then reads
    // its compose tables in a threaded process, where every character read takes a lock.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) noDisplay(SDL_GetError());
    _impl->videoUp = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!named && driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0))
        noDisplay("");
    _impl->window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(1, request.width), std::max(1, request.height), SDL_WINDOW_SHOWN);
    if (!_impl->window) noDisplay(SDL_GetError());
    const char* announce = SDL_getenv("VANTREL_ANNOUNCE_FIRST_FRAME");
    _impl->announceFirstFrame = announce && *announce;
    _impl->start = SDL_GetTicks64();
}

int SdlBackend::getTimer() { return static_cast<int>(SDL_GetTicks64() - _impl->start); }

double SdlBackend::stamp() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlBackend::run(Runtime& rt) {
    // A quit signal ends the loop as closing the window does; one that came during the
    // start-up ends it before the first frame.
    _quit = quit_signal::requested();
    // The first frame is due at once; it does not wait for the first pump of the event
    // queue, a round trip to the display server.
    if (!_quit) rt.advance(getTimer());
    while (!_quit && !quit_signal::requested()) {
        SDL_Event ev;
        int wait = rt.msUntilNext(getTimer());
        bool got = wait > 0 ? SDL_WaitEventTimeout(&ev, wait) != 0 : SDL_PollEvent(&ev) != 0;
        while (got) {
            Stage* stage = rt.stage();
            switch (ev.type) {
                case SDL_QUIT:
                    _quit = true;
                    break;
                case SDL_WINDOWEVENT:
                    if (!stage) break;
                    if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        Event e(Event::ACTIVATE);
                        rt.guarded([&] { stage->dispatchEvent(e); });
                    } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        Event e(Event::DEACTIVATE);
                        rt.guarded([&] { stage->dispatchEvent(e); });
                    } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        rt.guarded([&] { stage->windowResized(ev.window.data1, ev.window.data2); });
                    }
                    break;
                default:
                    // Keys, pointer, fingers and joysticks (sdl_input.cpp).
                    sdl_input::deliver(rt, ev);
                    break;
            }
            got = SDL_PollEvent(&ev) != 0;
        }
        if (!_quit && !quit_signal::requested()) rt.advance(getTimer());
    }
}

/// Through SDL's window surface: other video drivers, and a window of another size (while
/// it is being resized) or format, which SDL scales and converts.
void SdlBackend::Impl::presentThroughSdl(const BitmapData& frame) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const int w = frame.width(), h = frame.height();
    // The frame is opaque ARGB, so premultiplied and straight agree and XRGB takes it as is.
    const bool sameLayout = surface->w == w && surface->h == h &&
                            (surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                             surface->format->format == SDL_PIXELFORMAT_RGB888);
    if (sameLayout) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        const auto* src = reinterpret_cast<const unsigned char*>(frame.pixels());
        auto* dst = static_cast<unsigned char*>(surface->pixels);
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        if (static_cast<std::size_t>(surface->pitch) == row)
            std::memcpy(dst, src, row * static_cast<std::size_t>(h));
        else
            for (int y = 0; y < h; ++y) std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * surface->pitch, src + y * row, row);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        if (!frameView || frameViewPixels != frame.pixels() || frameView->w != w || frameView->h != h) {
            if (frameView) SDL_FreeSurface(frameView);
            frameView = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(frame.pixels()), w, h, 32, w * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
            frameViewPixels = frame.pixels();
        }
        if (frameView) SDL_BlitScaled(frameView, nullptr, surface, nullptr);
    }
    SDL_UpdateWindowSurface(window);
}

void SdlBackend::present(const BitmapData& frame) {
    if (!_impl->window || frame.disposed()) return;
    if (!_impl->x11Looked) {
        _impl->x11Looked = true;
        _impl->x11 = X11Present::of(_impl->window);
    }
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(_impl->window, &windowW, &windowH);
    const bool put = _impl->x11 && windowW == frame.width() && windowH == frame.height() &&
                     _impl->x11->put(frame, !_impl->presented);
    if (!put) _impl->presentThroughSdl(frame);
    if (_impl->announceFirstFrame) {
        _impl->announceFirstFrame = false;
        std::fputs("first frame presented\n", stderr);
        std::fflush(stderr);
    }
    if (!_impl->presented) {
        // The device scan takes milliseconds the first frame need not wait for; controllers
        // already plugged in still arrive, as added-device events.
        _impl->presented = true;
        sdl_input::open();
    }
}

void SdlBackend::resizeWindow(int width, int height) {
    if (_impl->window) SDL_SetWindowSize(_impl->window, std::max(1, width), std::max(1, height));
    if (auto* s = Runtime::instance().stage()) s->windowResized(width, height);
}

void SdlBackend::setFullscreen(bool on) {
    if (_impl->window) SDL_SetWindowFullscreen(_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlBackend::touchSupported() const { return sdl_input::touchDeviceCount() > 0; }

bool SdlBackend::showMessageBox(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace platform
