#include "platform/backend/sdl_backend.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "platform/backend/sdl_input.hpp"
#include "platform/backend/x11_connection.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/stage.hpp"
#include "platform/internal/error_box.hpp"
#include "platform/internal/quit_signal.hpp"
#include "platform/internal/runtime.hpp"

// Last: the X11 headers define macros (None, Bool, Status, ...) that must not reach ours.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {

namespace {

/// Frees an SDL surface; the surfaces here are the backend's alone.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

/// Destroys an XImage whose pixels belong to someone else (XDestroyImage would free them).
struct ImageFree {
    void operator()(XImage* image) const {
        image->data = nullptr;
        XDestroyImage(image);
    }
};
using Image = std::unique_ptr<XImage, ImageFree>;

/// The display a window is on and the window's depth, as a failure names them:
/// ":99 (depth 8)", or the driver's name where there is no X11 display.
std::string displayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XWindowAttributes a;
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a))
        return std::string(DisplayString(info.info.x11.display)) + " (depth " + std::to_string(a.depth) + ")";
    const char* driver = SDL_GetCurrentVideoDriver();
    const int bits = SDL_BITSPERPIXEL(SDL_GetWindowPixelFormat(window));
    return std::string("of the ") + (driver ? driver : "unknown") + " video driver (depth " +
           (bits ? std::to_string(bits) : std::string("unknown")) + ")";
}

/// 8 bits of a channel widened or narrowed to `bits`: the bits repeat from the top, so
/// 0xFF stays all ones and a read-back at 8 bits gives the value back (for 10 bits,
/// v << 2 | v >> 6). Narrower channels keep the top bits, as SDL's conversions do.
std::uint32_t scaleChannel(std::uint32_t v, int bits) {
    std::uint32_t out = 0;
    int have = 0;
    for (; have < bits; have += 8) out = out << 8 | v;
    return out >> (have - bits);
}

/// The frame put straight into an X11 window with one XPutImage, for a window of the
/// frame's size. SDL's own window surface ends each update with a round trip to the
/// server, and the reply is read into memory allocated for it; a plain XPutImage copies the
/// pixels into the request, so the frame may change as soon as it returns, and a flush is
/// all it needs. The socket holds the program back when the server falls behind.
///
/// A visual of 32-bit pixels laid out as the frame's words (depth 24 or 32, 8-bit masks,
/// the host's byte order) takes the frame as it is. Another colour-mask visual of 32-bit
/// pixels (depth 30's 10-bit channels, other masks or byte order) gets each row packed
/// into its masks first, in a buffer kept for the size; SDL has no window surface for
/// those. Any other visual is SDL's to try.
class X11Present {
public:
    /// Null when the window is not an X11 window, or its visual is none of the above.
    static std::unique_ptr<X11Present> of(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
        Display* display = info.info.x11.display;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual) return nullptr;
        const Visual& v = *attributes.visual;
        // Another size of pixel would have Xlib convert the image on every put.
        if (pixelBits(display, attributes) != 32) return nullptr;
        // The frame is 0xAARRGGBB words in the host's order; the server must read them so.
        constexpr int hostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        const bool asIs = (attributes.depth == 24 || attributes.depth == 32) && v.red_mask == 0xFF0000 &&
                          v.green_mask == 0xFF00 && v.blue_mask == 0xFF && ImageByteOrder(display) == hostOrder;
        // SDL prefers a DirectColor visual and gives its window a linear colormap, so it
        // reads pixels as a TrueColor one would.
        const bool colourMasks = v.c_class == TrueColor || v.c_class == DirectColor;
        if (!asIs && (!colourMasks || !packable(v.red_mask) || !packable(v.green_mask) || !packable(v.blue_mask)))
            return nullptr;
        auto present = std::unique_ptr<X11Present>(new X11Present(display, info.info.x11.window, attributes));
        if (!asIs) present->makeTables(v, ImageByteOrder(display) != hostOrder);
        return present;
    }

    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;
    ~X11Present() {
        _image.reset();
        XFreeGC(_display, _gc);
    }

    /// Frames go through pack(): the window's pixels are not the frame's words.
    bool packs() const { return _packs; }

    /// Puts w × h pixels (0xAARRGGBB words, rows `pitch` bytes apart) at the window's top
    /// left; with `sync`, returns once the server has them. False when they cannot go
    /// this way.
    bool put(const std::uint32_t* pixels, int w, int h, int pitch, bool sync) {
        if (!_image || _image->width != w || _image->height != h) {
            _image.reset();
            if (_packs) _packed.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
            _image.reset(XCreateImage(_display, _visual, static_cast<unsigned>(_depth), ZPixmap, 0, nullptr,
                                      static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4));
            if (!_image) return false;
        }
        if (_packs) {
            pack(pixels, w, h, pitch);
            _image->data = reinterpret_cast<char*>(_packed.data());
        } else {
            if (pitch != w * 4) return false;
            _image->data = const_cast<char*>(reinterpret_cast<const char*>(pixels));
        }
        XPutImage(_display, _window, _gc, _image.get(), 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        _image->data = nullptr;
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

    /// Bits per pixel of the window's depth in an image, as Xlib lays it out.
    static int pixelBits(Display* display, const XWindowAttributes& attributes) {
        Image probe(XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                                 nullptr, 1, 1, 32, 0));
        return probe ? probe->bits_per_pixel : 0;
    }

    /// One run of ones, no wider than the tables' arithmetic takes.
    static bool packable(unsigned long mask) {
        if (mask == 0 || mask > 0xFFFFFFFFul) return false;
        const unsigned long run = mask >> std::countr_zero(mask);
        return (run & (run + 1)) == 0 && std::popcount(run) <= 16;
    }

    /// A table per channel from its 8 bits to its place in the visual's pixel, already in
    /// the server's byte order: packing a pixel is three look-ups and two ors. Bits the
    /// colour masks leave free on a depth-32 visual are alpha: the frame is opaque.
    void makeTables(const Visual& v, bool swap) {
        _packs = true;
        const unsigned long masks[3] = {v.red_mask, v.green_mask, v.blue_mask};
        const std::uint32_t depthBits = _depth >= 32 ? 0xFFFFFFFFu : (1u << _depth) - 1;
        const std::uint32_t alpha = depthBits & ~static_cast<std::uint32_t>(v.red_mask | v.green_mask | v.blue_mask);
        for (int c = 0; c < 3; ++c) {
            const int shift = std::countr_zero(masks[c]);
            const int bits = std::popcount(masks[c]);
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t word = scaleChannel(i, bits) << shift | (c == 0 ? alpha : 0);
                _tables[c][i] = swap ? __builtin_bswap32(word) : word;
            }
        }
    }

    void pack(const std::uint32_t* pixels, int w, int h, int pitch) {
        const auto& [red, green, blue] = _tables;
        for (int y = 0; y < h; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(pixels) +
                                                                     static_cast<std::ptrdiff_t>(y) * pitch);
            std::uint32_t* dst = _packed.data() + static_cast<std::ptrdiff_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = src[x];
                dst[x] = red[p >> 16 & 0xFF] | green[p >> 8 & 0xFF] | blue[p & 0xFF];
            }
        }
    }

    Display* _display;
    ::Window _window;
    Visual* _visual;
    int _depth;
    GC _gc;
    Image _image;
    bool _packs = false;
    std::array<std::array<std::uint32_t, 256>, 3> _tables{};
    /// The packed rows, for the size of _image.
    std::vector<std::uint32_t> _packed;
};

}  // namespace

struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    /// Chosen at open: frames go straight to X11 when the window's visual allows it (see
    /// X11Present), else through SDL's window surface.
    std::unique_ptr<X11Present> x11;
    /// The frame seen as an SDL surface, for the rare present that must convert or scale.
    Surface frameView;
    const void* frameViewPixels = nullptr;
    /// The frame scaled to the window, for X11's packing while the window has another size.
    Surface scaled;
    Uint64 start = 0;
    bool videoUp = false;
    /// Start-up measurements ask for a line on standard error at the first present.
    bool announceFirstFrame = false;
    /// A frame has been presented. Game controllers are looked for after the first (see
    /// present), and only the first waits for the server to have it.
    bool presented = false;

    ~Impl() {
        x11.reset();  // before the display goes
        frameView.reset();
        scaled.reset();
        if (window) SDL_DestroyWindow(window);
        if (videoUp) sdl_input::close();
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void choosePath();
    SDL_Surface* viewOf(const BitmapData& frame);
    bool putScaled(const BitmapData& frame, int windowW, int windowH);
    void presentThroughSdl(const BitmapData& frame);
};

SdlBackend::SdlBackend() : _impl(std::make_unique<Impl>()) { _impl->start = SDL_GetTicks64(); }

SdlBackend::~SdlBackend() = default;

namespace {

/// The failure when no display can be had: it names DISPLAY, which the user sets, and why
/// it cannot be had: the system's reason for the failed connection (`error`, or one tried
/// now when that gives none), then SDL's own.
[[noreturn]] void noDisplay(const std::string& sdlWhy, int error = 0) {
    const char* display = SDL_getenv("DISPLAY");
    const bool set = display && *display;
    std::string system = set ? x11_connection::reason(error) : "";
    if (set && system.empty()) system = x11_connection::whyNotConnecting();
    const std::string why = system.empty() ? sdlWhy : sdlWhy.empty() ? system : system + " (SDL: " + sdlWhy + ")";
    const std::string where = set ? "the display DISPLAY=" + std::string(display) + " cannot be opened"
                                  : "DISPLAY is not set";
    vantrel::fail("Cannot open the window: a display is needed (" + where + (why.empty() ? "" : ": " + why) +
                  "; run it in a desktop session or under xvfb-run)");
}

/// The failure of a display SDL cannot draw into, named with its depth (":1 (depth 8)").
[[noreturn]] void cannotShow(const std::string& display, const std::string& why) {
    vantrel::fail("Cannot open the window: the display " + display + " cannot show it (" + why +
                  "); run it on a display of depth 16, 24 or 30");
}

/// Why SDL's video did not start: its reason and the errno it left.
struct VideoFailure {
    std::string why;
    int error = 0;
};

/// Starts SDL's video; false, and why, when it does not.
bool startVideo(VideoFailure& failure) {
    errno = 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    failure = {SDL_GetError(), errno};
    return false;
}

/// Ends with the reason the video did not start. A palettized screen, which SDL 3 refuses
/// at the start where SDL 2 opens a window it cannot draw into, fails as that window does.
[[noreturn]] void videoFailed(const VideoFailure& failure) {
    const char* display = SDL_getenv("DISPLAY");
    if (display && *display) {
        const auto screen = x11_connection::defaultScreenDepth();
        if (screen.depth > 0 && screen.depth <= 8)
            cannotShow(screen.display + " (depth " + std::to_string(screen.depth) + ")", failure.why);
    }
    noDisplay(failure.why, failure.error);
}

/// The driver the user chose by name, under SDL 2's or SDL 3's name of the variable.
bool driverNamed() {
    for (const char* name : {"SDL_VIDEODRIVER", "SDL_VIDEO_DRIVER"})
        if (const char* value = SDL_getenv(name); value && *value) return true;
    return false;
}

bool drawsNowhere() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

}  // namespace

void SdlBackend::open(const WindowRequest& request) {
    // With no display SDL would fall back to drawing nowhere; say so instead. A driver
    // asked for by name (dummy, offscreen, for tests) is taken as given.
    const bool named = driverNamed();
    if (!named && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) noDisplay("");
    // Before SDL connects: from then on a display that goes away ends the program at once,
    // where the teardown would wait on it forever.
    x11_connection::endProcessWhenLost();
    // Frames are composited in memory: the window surface takes them with one copy, where
    // a texture would go through OpenGL, which is slower without a GPU. The environment
    // variable of the same hint still overrides this.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGTERM and SIGINT are the program's own from its first statement (quit_signal.hpp).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // With no Wayland display, X11 straight away, as SDL 2 chooses: SDL 3 tries Wayland
    // first, whose library says on standard error that it found none.
    if (!named && !SDL_getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // No timer subsystem: its thread would start before the video's, and X11 then reads
    // its compose tables in a threaded process, where every character read takes a lock.
    VideoFailure failure;
    bool up = startVideo(failure);
    if (!named && (!up || drawsNowhere())) {
        // SDL 2 passes over a display its X11 driver cannot open and falls back to drawing
        // nowhere, saying nothing; SDL 3 fails. Ask for X11 by name, once more: a server
        // that was between clients (resetting) takes this try, and a failure now gives
        // the driver's reason.
        if (up) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (!SDL_getenv("DISPLAY")) noDisplay(failure.why);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        up = startVideo(failure);
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!up) videoFailed(failure);
    _impl->videoUp = true;
    _impl->window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(1, request.width), std::max(1, request.height), SDL_WINDOW_SHOWN);
    if (!_impl->window) noDisplay(SDL_GetError());
    _impl->choosePath();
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

/// Decides, once the window exists, how frames will reach it. When neither X11 nor SDL
/// can draw into it (a PseudoColor visual, say), the start fails here with the display's
/// name and depth: the game would otherwise run in a window that stays black.
void SdlBackend::Impl::choosePath() {
    x11 = X11Present::of(window);
    if (x11 || SDL_GetWindowSurface(window)) return;
    cannotShow(displayOf(window), SDL_GetError());
}

/// The frame as an SDL surface over its own pixels, made again only when they move.
SDL_Surface* SdlBackend::Impl::viewOf(const BitmapData& frame) {
    const int w = frame.width(), h = frame.height();
    if (!frameView || frameViewPixels != frame.pixels() || frameView->w != w || frameView->h != h) {
        frameView.reset(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(frame.pixels()), w, h, 32, w * 4,
                                                           SDL_PIXELFORMAT_ARGB8888));
        frameViewPixels = frame.pixels();
        // The frame is opaque: a plain copy, without the blend's arithmetic.
        if (frameView) SDL_SetSurfaceBlendMode(frameView.get(), SDL_BLENDMODE_NONE);
    }
    return frameView.get();
}

/// A window of another size than the frame while X11 packs (SDL has no window surface
/// there): SDL scales the frame into a surface of the window's size, kept for that size,
/// and X11 packs it as it would a frame.
bool SdlBackend::Impl::putScaled(const BitmapData& frame, int windowW, int windowH) {
    if (!scaled || scaled->w != windowW || scaled->h != windowH)
        scaled.reset(SDL_CreateRGBSurfaceWithFormat(0, windowW, windowH, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Surface* view = viewOf(frame);
    if (!scaled || !view || SDL_BlitScaled(view, nullptr, scaled.get(), nullptr) != 0) return false;
    return x11->put(static_cast<const std::uint32_t*>(scaled->pixels), windowW, windowH, scaled->pitch, !presented);
}

/// Through SDL's window surface: other video drivers, and a window of another size (while
/// it is being resized) or format, which SDL scales and converts. A surface that cannot be
/// had ends the run: drawing nothing would pass for success.
void SdlBackend::Impl::presentThroughSdl(const BitmapData& frame) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) {
        const std::string why = SDL_GetError();
        vantrel::fail("Cannot draw the window: the display " + displayOf(window) + " no longer gives it a surface (" +
                      why + ")");
    }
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
    } else if (SDL_Surface* view = viewOf(frame)) {
        SDL_BlitScaled(view, nullptr, surface, nullptr);
    }
    SDL_UpdateWindowSurface(window);
}

void SdlBackend::present(const BitmapData& frame) {
    if (!_impl->window || frame.disposed()) return;
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(_impl->window, &windowW, &windowH);
    const int w = frame.width(), h = frame.height();
    X11Present* x11 = _impl->x11.get();
    bool put = false;
    if (x11 && windowW == w && windowH == h) put = x11->put(frame.pixels(), w, h, w * 4, !_impl->presented);
    else if (x11 && x11->packs()) put = _impl->putScaled(frame, windowW, windowH);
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

void SdlBackend::showMessageBox(const std::string& title, const std::string& text) {
    error_box::show(title, text);
}

}  // namespace platform
