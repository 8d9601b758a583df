#pragma once
// The decoders of the two compressed formats, libpng and libjpeg-turbo, set up for files
// from outside: only the decoder of the format the file's header was checked as is called,
// rows go straight into the bitmap's pixels (premultiplied ARGB words), and what a file may
// make a decoder do beyond its pixels is bounded:
// - PNG: the size and every chunk's length are limited; the chunks the platform does not
//   read (text, colour profiles and the rest) are passed over unread, never inflated.
// - JPEG: a warning (damaged data, a scan that repeats) refuses the file; so do more scans
//   than kMaxJpegScans and more coefficients than maxJpegCoefficientBytes allows.
// Both look at the stop check between rows and scans, and the source looks at it between
// reads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/internal/image_limits.hpp"
#include "platform/internal/image_source.hpp"

namespace platform::image_codec {

/// Given the decoded size, where its width × height pixels go; null when that is not the
/// size the header declared.
using Place = std::function<std::uint32_t*(int width, int height)>;
inline constexpr const char* kImageSizeChanged = "the picture decodes to another size than its header declares";

/// Decodes the picture from the source's position on into what `place` gives; false with
/// the reason in *why when it cannot be read (kImageDecodeStopped when the source's stop
/// check ended it). What `place` gave may then hold part of the picture.
bool decode(ImageFormat format, ImageSource& in, const Place& place, std::string* why);
bool decodePng(ImageSource& in, const Place& place, std::string* why);
bool decodeJpeg(ImageSource& in, const Place& place, std::string* why);

/// For the decoders: sets *why (when given) to the reason and answers false.
bool refuse(std::string* why, std::string reason);
/// The reason for a decoder library's message: a stop as it is, anything else as
/// "cannot decode it (…)".
std::string reasonOf(const char* message);

/// Writes premultiplied ARGB pixels as a compressed 8-bit RGBA PNG; false, leaving no file,
/// when it cannot.
bool savePng(const std::uint32_t* pixels, int width, int height, const std::string& path);

/// How many decodes have been started in this process (a refused file starts none).
std::size_t decodesStarted();

}  // namespace platform::image_codec
