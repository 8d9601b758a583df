#pragma once
// Decoding through Debian's libraries: WAV with SDL's loader, MP3 with libmpg123; both
// converted to the mixer's format by SDL's audio converter.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/voice.hpp"

namespace platform::audio {

/// A sound file opened and checked, not yet decoded. A WAV has had every chunk length
/// checked against the file's size and, unless its samples are read later, its samples
/// read; an MP3 has had its first frame read. The conversion to the mixer's format, the
/// slow part, is left to decode(), which may run on any thread, once.
class SoundFile {
public:
    virtual ~SoundFile() = default;
    /// Opens the file as the format its content claims (by its name when the content
    /// claims none). Null with the reason in *error, which names the format. With
    /// samplesLater a WAV's samples are read by decode(), which then reports what SDL's
    /// loader finds wrong in them.
    static std::unique_ptr<SoundFile> open(const std::string& path, std::string* error, bool samplesLater = false);
    /// The samples in the mixer's format (Pcm::samples); none with the reason in *error.
    virtual std::optional<std::vector<float>> decode(std::string* error) = 0;
};

/// Opens and decodes the file. Null with the reason in *error when it cannot.
PcmPtr decodeFile(const std::string& path, std::string* error);

/// Frees what SDL keeps for the calling thread (the text of its last error): a thread of
/// our own that decoded calls it before it ends, as SDL's own threads do.
void endDecodingThread();

}  // namespace platform::audio
