#include "platform/backend/sdl_backend.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "core/failure.hpp"
#include "platform/backend/sdl_input.hpp"
#include "platform/bitmap_data.hpp"
#include "platform/runtime.hpp"
#include "platform/stage.hpp"

namespace platform {

namespace sdl_input {
/// Translates one input event to the platform's (sdl_input.cpp); false for other events.
bool deliver(const SDL_Event& ev);
}

struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    Uint64 start = 0;
    bool videoUp = false;

    ~Impl() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (videoUp) sdl_input::close();
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
};

SdlBackend::SdlBackend() : _impl(std::make_unique<Impl>()) { _impl->start = SDL_GetTicks64(); }

SdlBackend::~SdlBackend() = default;

void SdlBackend::open(const WindowRequest& request) {
    // With no display SDL would fall back to drawing nowhere; say so instead. A driver
    // asked for by name (dummy, offscreen, for tests) is taken as given.
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    const bool named = requested && *requested;
    if (!named && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        vantrel::fail("Cannot open the window: a display is needed (no DISPLAY; run it in a desktop session or under xvfb-run)");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
        vantrel::fail(std::string("Cannot open the window: a display is needed (") + SDL_GetError() + ")");
    _impl->videoUp = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!named && driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0))
        vantrel::fail("Cannot open the window: a display is needed (no display could be opened)");
    _impl->window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(1, request.width), std::max(1, request.height), SDL_WINDOW_SHOWN);
    if (!_impl->window)
        vantrel::fail(std::string("Cannot open the window: a display is needed (") + SDL_GetError() + ")");
    _impl->renderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_SOFTWARE);
    sdl_input::open();
    _impl->start = SDL_GetTicks64();
}

int SdlBackend::getTimer() { return static_cast<int>(SDL_GetTicks64() - _impl->start); }

double SdlBackend::stamp() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlBackend::run(Runtime& rt) {
    _quit = false;
    while (!_quit) {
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
                    sdl_input::deliver(ev);
                    break;
            }
            got = SDL_PollEvent(&ev) != 0;
        }
        if (!_quit) rt.advance(getTimer());
    }
}

void SdlBackend::present(const BitmapData& frame) {
    if (!_impl->window || frame.disposed()) return;
    const int w = frame.width(), h = frame.height();
    if (_impl->renderer) {
        if (!_impl->texture || _impl->texW != w || _impl->texH != h) {
            if (_impl->texture) SDL_DestroyTexture(_impl->texture);
            _impl->texture =
                SDL_CreateTexture(_impl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            _impl->texW = w;
            _impl->texH = h;
        }
        if (_impl->texture) {
            SDL_UpdateTexture(_impl->texture, nullptr, frame.pixels(), w * 4);
            SDL_RenderClear(_impl->renderer);
            SDL_RenderCopy(_impl->renderer, _impl->texture, nullptr, nullptr);
            SDL_RenderPresent(_impl->renderer);
            return;
        }
    }
    // No renderer: copy into the window surface.
    SDL_Surface* surface = SDL_GetWindowSurface(_impl->window);
    if (!surface) return;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(frame.pixels()), w, h, 32, w * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (src) {
        SDL_BlitSurface(src, nullptr, surface, nullptr);
        SDL_FreeSurface(src);
    }
    SDL_UpdateWindowSurface(_impl->window);
}

void SdlBackend::resizeWindow(int width, int height) {
    if (_impl->window) SDL_SetWindowSize(_impl->window, std::max(1, width), std::max(1, height));
    if (auto* s = Runtime::instance().stage()) s->windowResized(width, height);
}

void SdlBackend::setFullscreen(bool on) {
    if (_impl->window) SDL_SetWindowFullscreen(_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlBackend::showMessageBox(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace platform
