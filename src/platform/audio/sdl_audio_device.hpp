#pragma once
#include <cstdint>
#include <memory>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/mixer.hpp"

namespace platform::audio {

/// The real output: an SDL audio device whose callback runs our mixer. The audio
/// subsystem and the device are opened on the first start; when that fails, once, every
/// start answers false.
class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool start(const std::shared_ptr<Voice>& voice, const PlayInfo& info) override;
    /// Opens the output now; false when there is none.
    bool open();
    const Mixer& mixer() const { return _mixer; }

    /// The process's output.
    static SdlAudioDevice& shared();

private:
    static void callback(void* self, std::uint8_t* stream, int bytes);
    Mixer _mixer;
    std::uint32_t _device = 0;
    bool _tried = false;
    bool _subsystem = false;
};

}  // namespace platform::audio
