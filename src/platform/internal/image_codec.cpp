#include "platform/internal/image_codec.hpp"

#include <atomic>

namespace platform::image_codec {
namespace {

std::atomic<std::size_t> started{0};

}  // namespace

bool decode(ImageFormat format, ImageSource& in, const Place& place, std::string* why) {
    started.fetch_add(1, std::memory_order_relaxed);
    return format == ImageFormat::Png ? decodePng(in, place, why) : decodeJpeg(in, place, why);
}

std::size_t decodesStarted() { return started.load(std::memory_order_relaxed); }

}  // namespace platform::image_codec
