#include "platform/internal/image_codec.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <memory>

namespace platform::image_codec {
namespace {

struct Dlclose {
    void operator()(void* handle) const { dlclose(handle); }
};

/// The library and the functions taken from it, once, for the process's life.
struct Codec {
    std::unique_ptr<void, Dlclose> library;
    decltype(&IMG_LoadPNG_RW) loadPng = nullptr;
    decltype(&IMG_LoadJPG_RW) loadJpeg = nullptr;
    decltype(&IMG_SavePNG) savePng = nullptr;
    std::string missing;  // why there is none

    Codec() {
        constexpr const char* kName = "libSDL2_image-2.0.so.0";
        library.reset(dlopen(kName, RTLD_NOW | RTLD_LOCAL));
        if (!library) {
            const char* why = dlerror();
            missing = std::string("the image decoder cannot be loaded (") + (why ? why : kName) + ")";
            return;
        }
        loadPng = reinterpret_cast<decltype(loadPng)>(dlsym(library.get(), "IMG_LoadPNG_RW"));
        loadJpeg = reinterpret_cast<decltype(loadJpeg)>(dlsym(library.get(), "IMG_LoadJPG_RW"));
        savePng = reinterpret_cast<decltype(savePng)>(dlsym(library.get(), "IMG_SavePNG"));
        if (!loadPng || !loadJpeg || !savePng) missing = std::string("the image decoder is incomplete (") + kName + ")";
    }
};

const Codec& codec() {
    static const Codec c;
    return c;
}

/// The codec, or null with why it cannot be had.
const Codec* usable(std::string* why) {
    const Codec& c = codec();
    if (c.missing.empty()) return &c;
    if (why) *why = c.missing;
    return nullptr;
}

std::atomic<std::size_t> started{0};

struct RwClose {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};

}  // namespace

SDL_Surface* load(ImageFormat format, const void* data, std::size_t size, std::string* why) {
    const Codec* c = usable(why);
    if (!c) return nullptr;
    if (size > INT_MAX) {
        if (why) *why = "the file is too large";
        return nullptr;
    }
    // The format's own loaders leave the source open.
    const std::unique_ptr<SDL_RWops, RwClose> rw(SDL_RWFromConstMem(data, static_cast<int>(size)));
    if (!rw) {
        if (why) *why = std::string("cannot decode it (") + SDL_GetError() + ")";
        return nullptr;
    }
    started.fetch_add(1, std::memory_order_relaxed);
    SDL_Surface* surface = format == ImageFormat::Png ? c->loadPng(rw.get()) : c->loadJpeg(rw.get());
    if (!surface && why) *why = std::string("cannot decode it (") + SDL_GetError() + ")";
    return surface;
}

std::size_t decodesStarted() { return started.load(std::memory_order_relaxed); }

bool savePng(SDL_Surface* surface, const std::string& path) {
    const Codec* c = usable(nullptr);
    return c && surface && c->savePng(surface, path.c_str()) == 0;
}

}  // namespace platform::image_codec
