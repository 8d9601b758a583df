#pragma once
// Sound files made by the test itself: 16-bit PCM WAV written in a temporary folder with
// a manifest, so sounds load through Assets like the game's do, and files made by
// Debian's own encoders (lame, sox) where what other tools write matters.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

namespace sound_fixtures {

/// The fields of a RIFF/WAVE file's header, which a test may make lie.
struct WavHeader {
    std::uint16_t format = 1;  // 1 integer PCM, 3 float
    int channels = 2;
    std::uint32_t rate = 44100;
    int bits = 16;
    std::uint32_t dataClaim = 0;  // the data chunk's declared length
    std::uint32_t riffClaim = 0;  // the RIFF chunk's declared length
};

/// The header, then `data` as the data chunk's bytes.
inline std::string wavBytes(const WavHeader& h, const std::string& data) {
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    // Wide enough for any two 16-bit counts a test may make the header lie with.
    const auto block = static_cast<std::uint16_t>(static_cast<std::uint32_t>(h.channels) * static_cast<std::uint32_t>(h.bits) / 8);
    out += "RIFF";
    u32(h.riffClaim);
    out += "WAVEfmt ";
    u32(16);
    u16(h.format);
    u16(static_cast<std::uint16_t>(h.channels));
    u32(h.rate);
    u32(h.rate * block);
    u16(block);
    u16(static_cast<std::uint16_t>(h.bits));
    out += "data";
    u32(h.dataClaim);
    return out + data;
}

/// A header that tells the truth about `data`.
inline WavHeader honest(WavHeader h, std::size_t dataBytes) {
    h.dataClaim = static_cast<std::uint32_t>(dataBytes);
    h.riffClaim = static_cast<std::uint32_t>(36 + dataBytes);
    return h;
}

/// Interleaved 16-bit samples as the bytes of a data chunk.
inline std::string pcmBytes(const std::vector<std::int16_t>& samples) {
    std::string data;
    for (std::int16_t s : samples) {
        data.push_back(static_cast<char>(static_cast<std::uint16_t>(s) & 0xFF));
        data.push_back(static_cast<char>(static_cast<std::uint16_t>(s) >> 8));
    }
    return data;
}

/// `frames` of a 440 Hz sine at half of full scale, the same on every channel: no two
/// frames of a run alike, so a frame lost or repeated shows.
inline std::vector<std::int16_t> sine(int rate, int channels, std::size_t frames) {
    std::vector<std::int16_t> out;
    out.reserve(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * 3.14159265358979323846 * 440 * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    }
    return out;
}

/// Writes interleaved 16-bit samples as a RIFF/WAVE file.
inline void writeWav(const std::filesystem::path& file, int rate, int channels,
                     const std::vector<std::int16_t>& samples) {
    const std::string data = pcmBytes(samples);
    WavHeader h;
    h.channels = channels;
    h.rate = static_cast<std::uint32_t>(rate);
    std::ofstream(file, std::ios::binary) << wavBytes(honest(h, data.size()), data);
}

/// A temporary folder of sound assets with its manifest; removed with the object.
class SoundFolder {
public:
    /// A WAV of `ms` milliseconds whose every sample is `value`, listed under `kind`.
    void addWav(const std::string& kind, const std::string& id, int ms, int rate = 44100, int channels = 2,
                std::int16_t value = 8192) {
        const auto frames = static_cast<std::size_t>(static_cast<long long>(rate) * ms / 1000);
        writeWav(file(id), rate, channels, std::vector<std::int16_t>(frames * static_cast<std::size_t>(channels), value));
        list(kind, id);
    }
    /// Lists an existing (or deliberately missing) file.
    void list(const std::string& kind, const std::string& id) {
        std::ofstream(_dir / "manifest", std::ios::app) << kind << ' ' << id << ' ' << id << '\n';
    }
    std::filesystem::path file(const std::string& id) const {
        std::filesystem::create_directories((_dir / id).parent_path());
        return _dir / id;
    }
    /// Makes this folder the assets' root (the manifest is read at the next request, so
    /// list everything first).
    void install() const { platform::Assets::setRoot(_dir.path().string()); }

private:
    test_support::ScratchDir _dir{"vantrel-sound"};
};

/// True when Debian's MP3 encoder is installed.
inline bool haveLame() { return access("/usr/bin/lame", X_OK) == 0; }
/// True when Debian's sox is installed.
inline bool haveSox() { return access("/usr/bin/sox", X_OK) == 0; }

/// The samples encoded by lame at `kbits` kbit/s, as the MP3 file's bytes; empty when it
/// cannot. `scratch` names the files it makes on the way: scratch.wav, then scratch.mp3.
inline std::string mp3Of(const std::filesystem::path& scratch, int rate, int channels,
                         const std::vector<std::int16_t>& samples, int kbits = 128) {
    const auto wav = scratch.string() + ".wav", mp3 = scratch.string() + ".mp3";
    writeWav(wav, rate, channels, samples);
    const std::string cmd =
        "/usr/bin/lame --quiet -b " + std::to_string(kbits) + " '" + wav + "' '" + mp3 + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return test_support::slurp(mp3);
}

/// Encodes a WAV of the folder into an MP3 and lists it.
inline bool addMp3(SoundFolder& folder, const std::string& kind, const std::string& id, int ms) {
    const std::string wav = id + ".src.wav";
    std::vector<std::int16_t> tone(static_cast<std::size_t>(44100LL * ms / 1000));
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(i % 100 < 50 ? 6000 : -6000);
    writeWav(folder.file(wav), 44100, 1, tone);
    const std::string cmd = "/usr/bin/lame --quiet -b 128 '" + folder.file(wav).string() + "' '" +
                            folder.file(id).string() + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    folder.list(kind, id);
    return true;
}

}  // namespace sound_fixtures
