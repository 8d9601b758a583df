/*
 * Sends each decode to the PNG or JPEG decoder by its checked format, counting every start, and
 * turns decoder library messages into the refusal reasons that callers are given.
 */
#include "platform/internal/image_codec.hpp"

#include <atomic>
#include <utility>

namespace platform::image_codec {
namespace {

std::atomic<std::size_t> started{0};

}  // namespace

bool decode(ImageFormat format, ImageSource& in, const Place& place, std::string* why) {
    started.fetch_add(1, std::memory_order_relaxed);
    return format == ImageFormat::Png ? decodePng(in, place, why) : decodeJpeg(in, place, why);
}

bool refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

std::string reasonOf(const char* message) {
    const std::string text = message;
    // A stop passes through unchanged, so that callers can still compare the reason with
    // kImageDecodeStopped.
    return text == kImageDecodeStopped ? text : "cannot decode it (" + text + ")";
}

std::size_t decodesStarted() { return started.load(std::memory_order_relaxed); }

}  // namespace platform::image_codec
