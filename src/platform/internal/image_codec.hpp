#pragma once
// SDL_image, opened on first use rather than at program start: it brings in a library for
// every format it reads, and the pictures a program shows first are stored PNGs, which
// need no decoder (stored_png.hpp).
#include <cstddef>
#include <string>

struct SDL_Surface;

namespace platform::image_codec {

/// The picture in these bytes; null with the reason in *why when it cannot be decoded.
SDL_Surface* load(const void* data, std::size_t size, std::string* why);
/// The picture in this file; null with the reason in *why.
SDL_Surface* loadFile(const std::string& path, std::string* why);
/// Writes the surface as a compressed PNG; false when it cannot.
bool savePng(SDL_Surface* surface, const std::string& path);

}  // namespace platform::image_codec
