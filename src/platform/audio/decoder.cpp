#include "platform/audio/decoder.hpp"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

namespace platform::audio {
namespace {

PcmPtr failed(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
}

/// Interleaved samples of any SDL format, channel count and rate to the mixer's format.
/// The whole buffer goes through one SDL_AudioCVT: SDL 2.26's audio stream keeps the
/// resampler's tail back even after a flush, which would shorten every resampled sound.
PcmPtr convert(SDL_AudioFormat format, int channels, int rate, const Uint8* data, std::size_t bytes,
               std::string* error) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, kRate) < 0)
        return failed(error, std::string("unsupported sample format (") + SDL_GetError() + ")");
    const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
    const std::size_t whole = frameBytes ? bytes - bytes % frameBytes : 0;
    if (whole > static_cast<std::size_t>(INT32_MAX / std::max(1, cvt.len_mult)))
        return failed(error, "the sound is too long");
    std::vector<Uint8> buffer(std::max<std::size_t>(whole * static_cast<std::size_t>(cvt.len_mult), whole));
    std::memcpy(buffer.data(), data, whole);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(whole);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
        return failed(error, std::string("cannot convert the samples (") + SDL_GetError() + ")");
    const std::size_t out = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : whole;
    auto pcm = std::make_shared<Pcm>();
    pcm->samples.resize(out / sizeof(float) / 2 * 2);
    std::memcpy(pcm->samples.data(), buffer.data(), pcm->samples.size() * sizeof(float));
    return pcm;
}

PcmPtr decodeWav(const std::string& path, std::string* error) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return failed(error, std::string("cannot open (") + SDL_GetError() + ")");
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length))
        return failed(error, std::string("not a readable WAV file (") + SDL_GetError() + ")");
    PcmPtr pcm = convert(spec.format, spec.channels, spec.freq, buffer, length, error);
    SDL_FreeWAV(buffer);
    return pcm;
}

PcmPtr decodeMp3(const std::string& path, std::string* error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> mh(mpg123_new(nullptr, &err), mpg123_delete);
    if (!mh) return failed(error, std::string("cannot start the MP3 decoder (") + mpg123_plain_strerror(err) + ")");
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // 16-bit output at whatever rate the stream has; SDL converts from there.
    mpg123_format_none(mh.get());
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(mh.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(mh.get(), path.c_str()) != MPG123_OK)
        return failed(error, std::string("cannot open (") + mpg123_strerror(mh.get()) + ")");
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK) {
        mpg123_close(mh.get());
        return failed(error, "not a readable MP3 file");
    }
    std::vector<Uint8> bytes;
    std::array<unsigned char, 16384> block;
    while (true) {
        std::size_t done = 0;
        const int r = mpg123_read(mh.get(), block.data(), block.size(), &done);
        bytes.insert(bytes.end(), block.data(), block.data() + done);
        if (r == MPG123_DONE) break;
        if (r == MPG123_NEW_FORMAT) {
            long again = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(mh.get(), &again, &ch, &enc);
            // One stream, one format: a change midway is not something we play.
            if (again != rate || ch != channels) break;
            continue;
        }
        if (r != MPG123_OK) {
            std::string why = mpg123_strerror(mh.get());
            mpg123_close(mh.get());
            return failed(error, "cannot decode the MP3 file (" + why + ")");
        }
    }
    mpg123_close(mh.get());
    if (bytes.empty()) return failed(error, "not a readable MP3 file");
    return convert(AUDIO_S16SYS, channels, static_cast<int>(rate), bytes.data(), bytes.size(), error);
}

}  // namespace

PcmPtr decodeFile(const std::string& path, std::string* error) {
    std::array<char, 12> head{};
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return failed(error, "cannot open the file");
        in.read(head.data(), head.size());
    }
    if (std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WAVE", 4) == 0)
        return decodeWav(path, error);
    return decodeMp3(path, error);
}

}  // namespace platform::audio
