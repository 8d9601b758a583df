#include "platform/audio/main_thread.hpp"

#include <thread>

namespace platform::audio {
namespace {
// Taken during static initialisation, never from a function-local static: the first
// caller could be the audio thread.
const std::thread::id mainThread = std::this_thread::get_id();
}  // namespace

bool isMainThread() { return std::this_thread::get_id() == mainThread; }

}  // namespace platform::audio
