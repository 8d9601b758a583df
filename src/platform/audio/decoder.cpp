#include "platform/audio/decoder.hpp"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/internal/byte_order.hpp"

namespace platform::audio {
namespace {

using bytes::le32;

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
/// Bytes allocated by SDL (or for it), so the converter may grow them in place.
using SdlBytes = std::unique_ptr<Uint8, SdlFree>;

/// Grows the bytes to `room` (their contents kept, the rest left unfilled); false when
/// there is no memory for it, the bytes unchanged.
bool grow(SdlBytes& bytes, std::size_t room) {
    auto* grown = static_cast<Uint8*>(SDL_realloc(bytes.get(), room));
    if (!grown) return false;
    (void)bytes.release();
    bytes.reset(grown);
    return true;
}

/// Samples of any SDL format, channel count and rate to the mixer's format, converted in
/// `buffer` (grown to the room the converter needs) and copied out once. The whole
/// buffer goes through one SDL_AudioCVT: SDL 2.26's audio stream keeps the resampler's
/// tail back even after a flush, which would shorten every resampled sound.
Samples convert(SDL_AudioFormat format, int channels, int rate, SdlBytes buffer, std::size_t bytes,
                std::string* error) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, kRate) < 0)
        return failed<Samples>(error, std::string("unsupported sample format (") + SDL_GetError() + ")");
    const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
    const std::size_t whole = frameBytes ? bytes - bytes % frameBytes : 0;
    if (whole == 0) return std::vector<float>();  // no frames: a valid, silent sound
    const auto mult = static_cast<std::size_t>(std::max(1, cvt.len_mult));
    if (whole > static_cast<std::size_t>(INT32_MAX) / mult) return failed<Samples>(error, "the sound is too long");
    if (cvt.needed) {
        if (!grow(buffer, whole * mult)) return failed<Samples>(error, "not enough memory to convert the samples");
        cvt.buf = buffer.get();
        cvt.len = static_cast<int>(whole);
        if (SDL_ConvertAudio(&cvt) != 0)
            return failed<Samples>(error, std::string("cannot convert the samples (") + SDL_GetError() + ")");
    }
    const std::size_t out = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : whole;
    const auto* first = reinterpret_cast<const float*>(buffer.get());
    return std::vector<float>(first, first + out / sizeof(float) / 2 * 2);
}

void putLe32(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

/// Where a WAV's samples are, found by walking its RIFF chunks before anything is
/// allocated: every chunk length is checked against the file's size.
struct WavLayout {
    std::uint64_t dataAt = 0;   // offset of the data chunk's header
    std::uint64_t claimed = 0;  // bytes the data chunk declares
    std::uint64_t present = 0;  // bytes of it the file holds
    bool truncated() const { return present < claimed; }
};

bool readAt(std::istream& in, std::uint64_t at, unsigned char* out, std::size_t n) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
}

std::optional<WavLayout> walkWav(std::istream& in, std::uint64_t size, std::string* error) {
    auto refuse = [&](std::string why) { return failed<std::optional<WavLayout>>(error, std::move(why)); };
    if (size == 0) return refuse("the WAV file is empty");
    unsigned char head[12];
    if (size < 12 || !readAt(in, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return refuse("not a WAV file (no RIFF/WAVE header)");
    // The container's own length; a file cut short of it is truncated, a chunk longer than
    // both it and the file is a lie. Zero is written by some streaming encoders.
    const std::uint64_t riff = le32(head + 4);
    const std::uint64_t declaredEnd = riff == 0 ? size : 8 + riff;
    const std::uint64_t walkEnd = std::min(size, declaredEnd);
    bool format = false;
    std::optional<WavLayout> data;
    std::uint64_t at = 12;
    for (int chunks = 0; at + 8 <= walkEnd && chunks < 10000 && !(format && data); ++chunks) {
        unsigned char h[8];
        if (!readAt(in, at, h, 8)) break;
        const std::uint64_t length = le32(h + 4);
        const std::uint64_t end = at + 8 + length;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (length < 16 || end > size) return refuse("the WAV file's format chunk is damaged");
            format = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            if (end > size && end > declaredEnd)
                return refuse("the WAV data chunk claims " + std::to_string(length) + " bytes but the file holds " +
                              std::to_string(size - at - 8) + " after it");
            data = WavLayout{at, length, std::min(length, size - at - 8)};
        }
        at = end + (length & 1);  // chunks are word-aligned
    }
    if (!format) return refuse("the WAV file has no format chunk");
    if (!data) return refuse("the WAV file has no data chunk");
    return data;
}

/// SDL would allocate what a truncated data chunk claims: it reads instead a copy of the
/// file whose lengths agree with what the file holds. Empty when it cannot be read.
std::vector<unsigned char> heldCopy(std::istream& in, std::uint64_t size, const WavLayout& layout) {
    if (size > INT32_MAX) return {};
    std::vector<unsigned char> held(static_cast<std::size_t>(size));
    if (!readAt(in, 0, held.data(), held.size())) return {};
    putLe32(held.data() + 4, size - 8);
    putLe32(held.data() + layout.dataAt + 4, layout.present);
    return held;
}

class WavFile : public SoundFile {
public:
    WavFile(std::string path, std::uint64_t size, WavLayout layout)
        : _path(std::move(path)), _size(size), _layout(layout) {}

    static Opened open(const std::string& path, std::string* error, bool samplesLater) {
        std::ifstream in(path, std::ios::binary);
        std::error_code ec;
        const std::uint64_t size = std::filesystem::file_size(path, ec);
        if (!in || ec) return failed<Opened>(error, "cannot open the WAV file");
        const auto layout = walkWav(in, size, error);
        if (!layout) return nullptr;
        if (layout->truncated())
            diagnose(path + ": the WAV file is truncated (its data chunk claims " + std::to_string(layout->claimed) +
                     " bytes, " + std::to_string(layout->present) + " are present); playing what it holds");
        auto file = std::make_unique<WavFile>(path, size, *layout);
        if (!samplesLater && !file->load(error)) return nullptr;
        return file;
    }

    Samples decode(std::string* error) override {
        if (_layout.present == 0) return std::vector<float>();
        if (!_samples && !load(error)) return std::nullopt;
        return convert(_spec.format, _spec.channels, _spec.freq, std::move(_samples), _bytes, error);
    }

private:
    /// The samples through SDL's loader; a truncated file is read from a copy whose lengths
    /// agree with what it holds.
    bool load(std::string* error) {
        if (_layout.present == 0) return true;
        std::vector<unsigned char> held;
        if (_layout.truncated()) {
            std::ifstream in(_path, std::ios::binary);
            held = heldCopy(in, _size, _layout);
            if (held.empty()) return failed<bool>(error, "cannot read the WAV file");
        }
        SDL_RWops* rw = held.empty() ? SDL_RWFromFile(_path.c_str(), "rb")
                                     : SDL_RWFromConstMem(held.data(), static_cast<int>(held.size()));
        if (!rw) return failed<bool>(error, std::string("cannot open the WAV file (") + SDL_GetError() + ")");
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV_RW(rw, 1, &_spec, &buffer, &length))
            return failed<bool>(error, std::string("not a readable WAV file (") + SDL_GetError() + ")");
        _samples.reset(buffer);
        _bytes = length;
        return true;
    }

    std::string _path;
    std::uint64_t _size;
    WavLayout _layout;
    SDL_AudioSpec _spec{};
    SdlBytes _samples;
    std::size_t _bytes = 0;
};

using Mpg123Handle = std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)>;

void closeMpg123(mpg123_handle* mh) {
    mpg123_close(mh);
    mpg123_delete(mh);
}

class Mp3File : public SoundFile {
public:
    Mp3File(Mpg123Handle mh, long rate, int channels) : _mh(std::move(mh)), _rate(rate), _channels(channels) {}

    static Opened open(const std::string& path, std::string* error) {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int err = MPG123_OK;
        Mpg123Handle mh(mpg123_new(nullptr, &err), mpg123_delete);
        if (!mh)
            return failed<Opened>(error,
                                  std::string("cannot start the MP3 decoder (") + mpg123_plain_strerror(err) + ")");
        mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // 16-bit output at whatever rate the stream has; SDL converts from there.
        mpg123_format_none(mh.get());
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(mh.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open(mh.get(), path.c_str()) != MPG123_OK)
            return failed<Opened>(error, std::string("cannot open the MP3 file (") + mpg123_strerror(mh.get()) + ")");
        mh = Mpg123Handle(mh.release(), closeMpg123);
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK)
            return failed<Opened>(error, "not a readable MP3 file");
        return std::make_unique<Mp3File>(std::move(mh), rate, channels);
    }

    Samples decode(std::string* error) override {
        SdlBytes bytes;
        std::size_t size = 0, room = 0;
        while (true) {
            if (room - size < 16384) {
                room = std::max<std::size_t>(2 * room, 1 << 16);
                if (!grow(bytes, room)) return failed<Samples>(error, "not enough memory to decode the MP3 file");
            }
            std::size_t done = 0;
            const int r = mpg123_read(_mh.get(), bytes.get() + size, room - size, &done);
            size += done;
            if (r == MPG123_DONE) break;
            if (r == MPG123_NEW_FORMAT) {
                long again = 0;
                int ch = 0, enc = 0;
                mpg123_getformat(_mh.get(), &again, &ch, &enc);
                // One stream, one format: a change midway is not something we play.
                if (again != _rate || ch != _channels) break;
                continue;
            }
            if (r != MPG123_OK)
                return failed<Samples>(error,
                                       std::string("cannot decode the MP3 file (") + mpg123_strerror(_mh.get()) + ")");
        }
        if (size == 0) return failed<Samples>(error, "not a readable MP3 file (no audio frames)");
        return convert(AUDIO_S16SYS, _channels, static_cast<int>(_rate), std::move(bytes), size, error);
    }

private:
    Mpg123Handle _mh;
    long _rate;
    int _channels;
};

bool endsWith(const std::string& path, const char* extension) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == extension;
}

/// RIFF content claims WAV; an ID3 tag or an MPEG frame sync claims MP3; otherwise the
/// name does, and a name that claims neither is tried as MP3.
bool claimsWav(const std::string& path, const unsigned char* head, std::size_t got) {
    if (got >= 4 && std::memcmp(head, "RIFF", 4) == 0) return true;
    const bool mp3 =
        (got >= 3 && std::memcmp(head, "ID3", 3) == 0) || (got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
    return !mp3 && endsWith(path, ".wav");
}

}  // namespace

Opened SoundFile::open(const std::string& path, std::string* error, bool samplesLater) {
    unsigned char head[4] = {};
    std::size_t got = 0;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return failed<Opened>(error, "cannot open the file");
        in.read(reinterpret_cast<char*>(head), sizeof head);
        got = static_cast<std::size_t>(in.gcount());
    }
    if (claimsWav(path, head, got)) return WavFile::open(path, error, samplesLater);
    if (got == 0) return failed<Opened>(error, "the MP3 file is empty");
    return Mp3File::open(path, error);
}

void endDecodingThread() { SDL_TLSCleanup(); }

PcmPtr decodeFile(const std::string& path, std::string* error) {
    auto file = SoundFile::open(path, error);
    auto samples = file ? file->decode(error) : std::nullopt;
    if (!samples) return nullptr;
    auto pcm = std::make_shared<Pcm>();
    pcm->samples = std::move(*samples);
    return pcm;
}

}  // namespace platform::audio
