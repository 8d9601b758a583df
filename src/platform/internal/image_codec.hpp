#pragma once
// SDL_image, opened on first use rather than at program start: it brings in a library for
// every format it reads, and the pictures a program shows first are stored PNGs, which
// need no decoder (stored_png.hpp). Only the decoder of the format the file's header was
// checked as is called, never SDL_image's own guess from the content.
#include <cstddef>
#include <string>

#include "platform/internal/image_limits.hpp"

struct SDL_Surface;

namespace platform::image_codec {

/// The picture in these bytes, decoded as `format`; null with the reason in *why when it
/// cannot be decoded.
SDL_Surface* load(ImageFormat format, const void* data, std::size_t size, std::string* why);
/// Writes the surface as a compressed PNG; false when it cannot.
bool savePng(SDL_Surface* surface, const std::string& path);
/// How many decodes load has started in this process (a refused file starts none).
std::size_t decodesStarted();

}  // namespace platform::image_codec
