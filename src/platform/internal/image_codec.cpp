#include "platform/internal/image_codec.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>

#include <climits>
#include <memory>

namespace platform::image_codec {
namespace {

struct Dlclose {
    void operator()(void* handle) const { dlclose(handle); }
};

/// The library and the three functions taken from it, once, for the process's life.
struct Codec {
    std::unique_ptr<void, Dlclose> library;
    decltype(&IMG_Load_RW) loadRw = nullptr;
    decltype(&IMG_Load) loadPath = nullptr;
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
        loadRw = reinterpret_cast<decltype(loadRw)>(dlsym(library.get(), "IMG_Load_RW"));
        loadPath = reinterpret_cast<decltype(loadPath)>(dlsym(library.get(), "IMG_Load"));
        savePng = reinterpret_cast<decltype(savePng)>(dlsym(library.get(), "IMG_SavePNG"));
        if (!loadRw || !loadPath || !savePng) missing = std::string("the image decoder is incomplete (") + kName + ")";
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

SDL_Surface* decoded(SDL_Surface* surface, std::string* why) {
    if (!surface && why) *why = std::string("cannot decode it (") + SDL_GetError() + ")";
    return surface;
}

}  // namespace

SDL_Surface* load(const void* data, std::size_t size, std::string* why) {
    const Codec* c = usable(why);
    if (!c) return nullptr;
    if (size > INT_MAX) {
        if (why) *why = "the file is too large";
        return nullptr;
    }
    return decoded(c->loadRw(SDL_RWFromConstMem(data, static_cast<int>(size)), 1), why);
}

SDL_Surface* loadFile(const std::string& path, std::string* why) {
    const Codec* c = usable(why);
    return c ? decoded(c->loadPath(path.c_str()), why) : nullptr;
}

bool savePng(SDL_Surface* surface, const std::string& path) {
    const Codec* c = usable(nullptr);
    return c && surface && c->savePng(surface, path.c_str()) == 0;
}

}  // namespace platform::image_codec
