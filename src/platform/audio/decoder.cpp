/*
 * Opens a sound file with the decoder its first bytes, or failing that its name, call for, and
 * holds the process-wide flag that stops decodes. SoundFile::open reads up to four header bytes
 * and lets claimsWav choose between the WAV and MP3 openers; decodeFile chains open and decode
 * into a Pcm. stopRequested is true after stopDecoding(true) or once a quit has been signalled.
 */
#include "platform/audio/decoder.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/internal/audio_decoding.hpp"
#include "platform/internal/quit_signal.hpp"
#include "platform/internal/regular_file.hpp"

namespace platform::audio {
namespace decoding {
namespace {

std::atomic<bool> stopping{false};

}  // namespace

// A relaxed load is enough: only the flag itself is read through it, no other data.
bool stopRequested() { return stopping.load(std::memory_order_relaxed) || quit_signal::requested(); }

}  // namespace decoding

namespace {

using decoding::failed;
using decoding::Opened;

bool endsWith(const std::string& path, const char* extension) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Lower-cased, so "SONG.WAV" also counts as ".wav".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == extension;
}

/// RIFF content (or a container like it) claims WAV; an ID3 tag or an MPEG frame sync
/// claims MP3; otherwise the name does, and a name that claims neither is tried as MP3.
bool claimsWav(const std::string& path, const unsigned char* head, std::size_t got) {
    if (decoding::claimsWavContainer(head, got)) return true;
    const bool mp3 =
        (got >= 3 && std::memcmp(head, "ID3", 3) == 0) || (got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
    // A file named ".wav" that starts with an ID3 tag is still opened as MP3.
    return !mp3 && endsWith(path, ".wav");
}

}  // namespace

Opened SoundFile::open(const std::string& path, std::string* error, bool samplesLater) {
    auto in = RegularFile::open(path, error);
    if (!in) return nullptr;
    unsigned char head[4] = {};
    // A file shorter than four bytes has only its own bytes read; got is 0 for an empty file.
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(in->size(), sizeof head));
    if (!in->readAt(0, head, got)) return failed<Opened>(error, "cannot read the file");
    if (claimsWav(path, head, got)) return decoding::openWav(std::move(*in), path, error, samplesLater);
    // An empty file goes to the WAV opener only when it is named ".wav"; otherwise it is refused
    // here.
    if (got == 0) return failed<Opened>(error, "the MP3 file is empty");
    return decoding::openMp3(std::move(*in), path, error);
}

void stopDecoding(bool stop) { decoding::stopping.store(stop); }

bool stoppedDecoding(const std::string& why) { return why == decoding::kStopped; }

void endDecodingThread() { SDL_TLSCleanup(); }

PcmPtr decodeFile(const std::string& path, std::string* error) {
    auto file = SoundFile::open(path, error);
    auto samples = file ? file->decode(error) : std::nullopt;
    // Whichever step failed has already left its reason in *error.
    if (!samples) return nullptr;
    auto pcm = std::make_shared<Pcm>();
    pcm->samples = std::move(*samples);
    return pcm;
}

}  // namespace platform::audio
