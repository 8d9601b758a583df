#pragma once
// Decoding through Debian's libraries: WAV with SDL's loader, MP3 with libmpg123; both
// converted to the mixer's format by SDL's audio stream.
#include <string>

#include "platform/audio/voice.hpp"

namespace platform::audio {

/// Decodes the file (WAV or MP3, told apart by its content). Null with the reason in
/// *error when it cannot.
PcmPtr decodeFile(const std::string& path, std::string* error);

}  // namespace platform::audio
