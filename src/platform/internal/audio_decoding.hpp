#pragma once
// What the two audio decoders share (audio/*.cpp only): failures with their reason,
// the stop between runs of samples, the sound limits, and the conversion of decoded
// samples to the mixer's format and rate.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/decoder.hpp"

namespace platform {
class RegularFile;
}

namespace platform::audio::decoding {

/// `why` into *error (when asked for), and T's empty value.
template <class T>
T failed(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return T{};
}

using Samples = std::optional<std::vector<float>>;
using Opened = std::unique_ptr<SoundFile>;

struct SdlFree {
    void operator()(void* p) const { SDL_free(p); }
};
/// Bytes allocated by SDL (or for it), as SDL's WAV loader hands them over.
using SdlBytes = std::unique_ptr<Uint8, SdlFree>;

/// Looked at between runs of samples: a quit signal ends a long decode at once too, so
/// that a main thread waiting for it gets to the frame loop that ends.
bool stopRequested();

/// Why a decode ended early: the program is quitting.
inline constexpr const char* kStopped = "decoding was stopped";

/// Refuses a rate outside the floor and the ceiling and a length beyond the cap, before
/// anything of that length is allocated.
bool withinSoundLimits(std::int64_t rate, std::int64_t frames, std::string* error);

/// `bytes` of samples of any SDL format, channel count and rate to the mixer's format, at
/// the length the input has at the mixer's rate.
Samples convert(SDL_AudioFormat format, int channels, int rate, SdlBytes buffer, std::size_t bytes,
                std::string* error);

/// A RIFF container, or one that looks like it and is refused in the WAV reader's words.
bool claimsWavContainer(const unsigned char* head, std::size_t got);
/// The file opened as a WAV: every chunk length checked, its samples read unless later.
Opened openWav(RegularFile in, const std::string& path, std::string* error, bool samplesLater);
/// The file opened as an MP3: its first frame found and read.
Opened openMp3(RegularFile in, const std::string& path, std::string* error);

}  // namespace platform::audio::decoding
