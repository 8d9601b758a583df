#pragma once
// Decoding through Debian's libraries: WAV with SDL's loader, MP3 with libmpg123; both
// converted to the mixer's format by SDL's audio converter and to its rate by libsoxr.
#include <cstdint>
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

/// The lowest sample rate a sound may have: below it a few bytes are hours of audio.
inline constexpr int kMinSoundRate = 1000;
/// The highest: SDL's converter takes up to about 4.19 MHz.
inline constexpr int kMaxSoundRate = 4'000'000;
/// The longest a sound may last once decoded, in frames at the mixer's rate: 30 minutes,
/// 635 MB of samples. A longer one is refused before its samples are converted.
inline constexpr std::int64_t kMaxSoundFrames = std::int64_t{30} * 60 * kRate;

/// Opens and decodes the file. Null with the reason in *error when it cannot.
PcmPtr decodeFile(const std::string& path, std::string* error);

/// With true, every decode running or started ends at its next run of samples with no
/// samples, stoppedDecoding of its reason true (the program is quitting); false lets
/// decodes run again.
void stopDecoding(bool stop);
bool stoppedDecoding(const std::string& why);
/// Frames of every decode converted to the mixer's format so far, counted a run at a time
/// at their own rate: how far decodes got, which shows whether a stop cut one short.
std::uint64_t framesConverted();

/// Frees what SDL keeps for the calling thread (the text of its last error): a thread of
/// our own that decoded calls it before it ends, as SDL's own threads do.
void endDecodingThread();

}  // namespace platform::audio
