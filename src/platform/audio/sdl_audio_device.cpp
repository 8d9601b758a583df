#include "platform/audio/sdl_audio_device.hpp"

#include <SDL.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/internal/broken_pipe.hpp"

namespace platform::audio {

SdlAudioDevice::~SdlAudioDevice() {
    // Closing joins the callback thread, so the mixer outlives every mix.
    if (_device) SDL_CloseAudioDevice(_device);
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlAudioDevice& SdlAudioDevice::shared() {
    // The runtime receives the completions the callback posts; it is never destroyed, so
    // it outlives this device's thread, which closing joins at exit.
    static SdlAudioDevice device;
    return device;
}

bool SdlAudioDevice::open() {
    if (_tried) return _device != 0;
    _tried = true;
    broken_pipe::ignore();  // a sound server's socket is a pipe too
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        diagnose(std::string("no audio output (") + SDL_GetError() + "); sounds will not play");
        return false;
    }
    _subsystem = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts from our format to whatever the hardware takes.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!_device) {
        diagnose(std::string("cannot open the audio device (") + SDL_GetError() + "); sounds will not play");
        return false;
    }
    SDL_PauseAudioDevice(_device, 0);
    return true;
}

bool SdlAudioDevice::start(const std::shared_ptr<Voice>& voice, const PlayInfo&) {
    if (!open()) return false;
    _mixer.add(voice);
    return true;
}

void SdlAudioDevice::callback(void* self, std::uint8_t* stream, int bytes) {
    // Nothing may unwind into SDL's thread: on any failure the buffer is silence.
    try {
        static_cast<SdlAudioDevice*>(self)->_mixer.mix(reinterpret_cast<float*>(stream),
                                                        bytes / static_cast<int>(2 * sizeof(float)));
    } catch (...) {
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
    }
}

}  // namespace platform::audio
