#include "platform/audio/audio_device.hpp"

#include <cstdio>
#include <utility>

#include "platform/audio/sdl_audio_device.hpp"

namespace platform::audio {
namespace {
/// Never destroyed, as the font registry is: a backend held in static storage may
/// uninstall its device after every static destructor of this file has run.
std::shared_ptr<AudioDevice>& installed() {
    static auto& device = *new std::shared_ptr<AudioDevice>();
    return device;
}
}  // namespace

AudioDevice& AudioDevice::current() {
    if (auto& d = installed()) return *d;
    return SdlAudioDevice::shared();
}

void AudioDevice::install(std::shared_ptr<AudioDevice> device) { installed() = std::move(device); }

void AudioDevice::uninstall(const AudioDevice* device) {
    if (installed().get() == device) installed().reset();
}

void diagnose(const std::string& message) {
    std::fprintf(stderr, "Audio: %s\n", message.c_str());
    std::fflush(stderr);
}

}  // namespace platform::audio
