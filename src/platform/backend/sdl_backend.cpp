#include "platform/backend/sdl_backend.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/failure.hpp"
#include "platform/backend/sdl_input.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/stage.hpp"
#include "platform/internal/quit_signal.hpp"
#include "platform/internal/runtime.hpp"

namespace platform {

struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    /// The frame seen as an SDL surface, for the rare present that must convert or scale.
    SDL_Surface* frameView = nullptr;
    const void* frameViewPixels = nullptr;
    Uint64 start = 0;
    bool videoUp = false;
    /// Start-up measurements ask for a line on standard error at the first present.
    bool announceFirstFrame = false;
    /// Game controllers are looked for after the first present (see present).
    bool devicesOpened = false;

    ~Impl() {
        if (frameView) SDL_FreeSurface(frameView);
        if (window) SDL_DestroyWindow(window);
        if (videoUp) sdl_input::close();
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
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

void SdlBackend::present(const BitmapData& frame) {
    if (!_impl->window || frame.disposed()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(_impl->window);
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
        // A window of another size (while it is being resized) or format: SDL scales and converts.
        if (!_impl->frameView || _impl->frameViewPixels != frame.pixels() || _impl->frameView->w != w ||
            _impl->frameView->h != h) {
            if (_impl->frameView) SDL_FreeSurface(_impl->frameView);
            _impl->frameView = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(frame.pixels()), w, h, 32,
                                                                  w * 4, SDL_PIXELFORMAT_ARGB8888);
            _impl->frameViewPixels = frame.pixels();
        }
        if (_impl->frameView) SDL_BlitScaled(_impl->frameView, nullptr, surface, nullptr);
    }
    SDL_UpdateWindowSurface(_impl->window);
    if (_impl->announceFirstFrame) {
        _impl->announceFirstFrame = false;
        std::fputs("first frame presented\n", stderr);
        std::fflush(stderr);
    }
    if (!_impl->devicesOpened) {
        // The device scan takes milliseconds the first frame need not wait for; controllers
        // already plugged in still arrive, as added-device events.
        _impl->devicesOpened = true;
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
