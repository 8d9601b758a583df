#include "platform/audio/decoder.hpp"

#include <SDL.h>
#include <mpg123.h>
#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/internal/byte_order.hpp"
#include "platform/internal/quit_signal.hpp"
#include "platform/internal/regular_file.hpp"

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
/// Bytes allocated by SDL (or for it), as SDL's WAV loader hands them over.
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

std::atomic<bool> stopping{false};

/// Looked at between runs of samples: a quit signal ends a long decode at once too, so
/// that a main thread waiting for it gets to the frame loop that ends.
bool stopRequested() { return stopping.load(std::memory_order_relaxed) || quit_signal::requested(); }

/// Why a decode ended early: the program is quitting.
constexpr const char* kStopped = "decoding was stopped";

/// Decoded frames at the mixer's rate of `frames` at `rate`.
std::int64_t framesAtMixerRate(std::int64_t frames, std::int64_t rate) { return frames * kRate / rate; }

/// Refuses a rate outside the floor and the ceiling and a length beyond the cap, before
/// anything of that length is allocated.
bool withinSoundLimits(std::int64_t rate, std::int64_t frames, std::string* error) {
    if (rate < kMinSoundRate)
        return failed<bool>(error, "its sample rate is " + std::to_string(rate) + " Hz, below the " +
                                       std::to_string(kMinSoundRate) + " Hz a sound may have");
    if (rate > kMaxSoundRate)
        return failed<bool>(error, "its sample rate is " + std::to_string(rate) + " Hz, above the " +
                                       std::to_string(kMaxSoundRate) + " Hz a sound may have");
    const std::int64_t mixed = framesAtMixerRate(frames, rate);
    if (mixed > kMaxSoundFrames)
        return failed<bool>(error, "it would last " + std::to_string(mixed / kRate / 60) + " minutes " +
                                       std::to_string(mixed / kRate % 60) + " s, more than the " +
                                       std::to_string(kMaxSoundFrames / kRate / 60) + " minutes a sound may last");
    return true;
}

struct StreamFree {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};

/// Frames converted at a time: a quit is seen between two runs.
constexpr std::size_t kRunFrames = 16384;

/// Appends `n` floats to out, up to `floats` of them in all.
void appendUpTo(std::vector<float>& out, std::size_t floats, const float* from, std::size_t n) {
    out.insert(out.end(), from, from + std::min(n, floats - out.size()));
}

/// Stereo float frames from their own rate to the mixer's, through libsoxr. SDL's own
/// resampler drops the fraction of an output frame at every run it is given, skipping a
/// sample now and then, and keeps its last frames back, leaving silence at the end;
/// libsoxr keeps its phase across runs and, told the input has ended, hands out the frames
/// it holds.
class ToMixerRate {
public:
    /// Check it: null with the reason in *why when libsoxr cannot resample at that rate.
    ToMixerRate(int rate, soxr_error_t* why) : _soxr(soxr_create(rate, kRate, 2, why, nullptr, nullptr, nullptr)) {}
    explicit operator bool() const { return _soxr != nullptr; }

    /// Resamples `frames` frames onto out, up to `floats` floats in all; with none, the
    /// input has ended and the frames still held are handed out. Null, or why it failed.
    soxr_error_t put(const float* in, std::size_t frames, std::vector<float>& out, std::size_t floats) {
        for (std::size_t used = 0; out.size() < floats;) {
            std::size_t took = 0, made = 0;
            if (soxr_error_t why = soxr_process(_soxr.get(), frames ? in + 2 * used : nullptr, frames - used, &took,
                                                _made.data(), kRunFrames, &made))
                return why;
            appendUpTo(out, floats, _made.data(), 2 * made);
            used += took;
            // Done when the input is in and nothing more is ready; stuck, it would loop.
            const bool done = frames ? used == frames && made < kRunFrames : made == 0;
            if (done || (took == 0 && made == 0)) break;
        }
        return nullptr;
    }

private:
    struct Free {
        void operator()(soxr_t s) const { soxr_delete(s); }
    };
    std::unique_ptr<std::remove_pointer_t<soxr_t>, Free> _soxr;
    std::vector<float> _made = std::vector<float>(2 * kRunFrames);
};

/// Samples of any SDL format, channel count and rate to the mixer's format: SDL's
/// converter changes the format and the channels at the samples' own rate, ToMixerRate
/// the rate (at the mixer's rate the samples pass through SDL's converter alone). A run
/// at a time, so that a quit is seen between runs; the result is cut to the length the
/// input has at the mixer's rate.
Samples convert(SDL_AudioFormat format, int channels, int rate, SdlBytes buffer, std::size_t bytes,
                std::string* error) {
    const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
    if (frameBytes == 0 || rate <= 0) return failed<Samples>(error, "unsupported sample format");
    const auto frames = static_cast<std::int64_t>(bytes / frameBytes);
    if (!withinSoundLimits(rate, frames, error)) return std::nullopt;
    const std::int64_t wanted = framesAtMixerRate(frames, rate);
    if (wanted == 0) return std::vector<float>();  // no frames: a valid, silent sound
    const std::unique_ptr<SDL_AudioStream, StreamFree> stream(
        SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, rate));
    if (!stream) return failed<Samples>(error, std::string("unsupported sample format (") + SDL_GetError() + ")");
    auto cannot = [&](const char* why) {
        return failed<Samples>(error, std::string("cannot convert the samples (") + why + ")");
    };
    std::optional<ToMixerRate> resampler;
    if (rate != kRate) {
        soxr_error_t why = nullptr;
        if (!resampler.emplace(rate, &why)) return cannot(why ? why : "no resampler");
    }
    const auto floats = static_cast<std::size_t>(wanted) * 2;
    std::vector<float> out;
    try {
        out.reserve(floats);  // filled as it is converted: no pass over it first
    } catch (const std::bad_alloc&) {
        return failed<Samples>(error, "not enough memory to convert the samples");
    }
    std::vector<float> run(2 * kRunFrames);
    // Moves what SDL has converted into out, through the resampler when there is one; null,
    // or why it failed.
    auto take = [&]() -> const char* {
        while (out.size() < floats) {
            const int got = SDL_AudioStreamGet(stream.get(), run.data(), static_cast<int>(run.size() * sizeof(float)));
            if (got <= 0) return got < 0 ? SDL_GetError() : nullptr;
            const std::size_t n = static_cast<std::size_t>(got) / sizeof(float);
            if (!resampler) appendUpTo(out, floats, run.data(), n);
            else if (soxr_error_t why = resampler->put(run.data(), n / 2, out, floats)) return why;
        }
        return nullptr;
    };
    const Uint8* in = buffer.get();
    for (std::size_t at = 0, whole = static_cast<std::size_t>(frames) * frameBytes; at < whole;) {
        if (stopRequested()) return failed<Samples>(error, kStopped);
        const std::size_t n = std::min(whole - at, kRunFrames * frameBytes);
        if (SDL_AudioStreamPut(stream.get(), in + at, static_cast<int>(n)) != 0) return cannot(SDL_GetError());
        if (const char* why = take()) return cannot(why);
        at += n;
    }
    if (SDL_AudioStreamFlush(stream.get()) != 0) return cannot(SDL_GetError());
    if (const char* why = take()) return cannot(why);
    if (soxr_error_t why = resampler ? resampler->put(nullptr, 0, out, floats) : nullptr) return cannot(why);
    return out;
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
    bool streamed = false;      // its writer left the length unknown: the samples run to the file's end
    std::uint32_t rate = 0;     // from the format chunk
    int channels = 0, bits = 0, blockAlign = 0;
    /// Cut short of a length it declared; a streamed length declared nothing.
    bool truncated() const { return !streamed && present < claimed; }
    /// SDL would read what the data chunk declares rather than what the file holds.
    bool declaresOtherThanHeld() const { return present != claimed; }
    /// At most this many frames: compressed formats give fewer bits per sample than they
    /// decode to, and none gives fewer than 4.
    std::int64_t mostFrames() const {
        return static_cast<std::int64_t>(present) * 8 /
               (std::max<std::int64_t>(bits, 4) * std::max<std::int64_t>(channels, 1));
    }
};

/// SDL's converter takes 1 to 8 channels (its loader 255); the bits are a 16-bit field,
/// past 64 a lie, refused before a length is estimated from them.
constexpr int kMostWavChannels = 8;
constexpr int kMostWavBits = 64;

constexpr std::uint64_t widths(std::initializer_list<int> bits) {
    std::uint64_t mask = 0;
    for (int b : bits) mask |= std::uint64_t{1} << b;
    return mask;
}

/// A format code SDL's loader reads, and the sample widths it reads in it.
struct WavCodec {
    std::uint16_t code;
    const char* name;
    std::uint64_t widths;  // bit n set: n bits per sample are read
};
constexpr WavCodec kReadCodecs[] = {
    {0x0001, "PCM", widths({8, 16, 24, 32})}, {0x0003, "float", widths({32})},
    {0x0006, "A-law", widths({8})},           {0x0007, "µ-law", widths({8})},
    {0x0002, "MS ADPCM", widths({4})},        {0x0011, "IMA ADPCM", widths({4})},
};
/// Codes other tools write that are not read, named so that the refusal says what they are.
constexpr std::pair<std::uint16_t, const char*> kNamedCodes[] = {
    {0x0031, "GSM 6.10"}, {0x0050, "MPEG audio inside WAV"}, {0x0055, "MP3 inside WAV"}, {0x2000, "AC-3 inside WAV"}};
constexpr std::uint16_t kExtensible = 0xFFFE;
/// WAVE_FORMAT_EXTENSIBLE names its format by a GUID: the code, then these 14 bytes.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::string hexCode(std::uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(code));
    return text;
}

/// The format chunk's fields into `layout`, refused in our words when SDL would not read
/// them or they cannot be true.
bool readFormat(const RegularFile& in, std::uint64_t at, std::uint64_t length, WavLayout& layout,
                std::string* error) {
    unsigned char f[40] = {};
    if (length < 16 || at + 8 + length > in.size() ||
        !in.readAt(at + 8, f, static_cast<std::size_t>(std::min<std::uint64_t>(length, sizeof f))))
        return failed<bool>(error, "the WAV file's format chunk is damaged");
    const bool extensible = bytes::le16(f) == kExtensible;
    if (extensible && length < sizeof f) return failed<bool>(error, "the WAV file's format chunk is damaged");
    if (extensible && std::memcmp(f + 26, kGuidTail, sizeof kGuidTail) != 0)
        return failed<bool>(error, "WAV extensible format with an unknown sub-format GUID is not read");
    const auto code = static_cast<std::uint16_t>(bytes::le16(extensible ? f + 24 : f));
    const WavCodec* codec = nullptr;
    for (const WavCodec& c : kReadCodecs)
        if (c.code == code) codec = &c;
    if (!codec) {
        std::string named;
        for (const auto& [c, name] : kNamedCodes)
            if (c == code) named = std::string(" (") + name + ")";
        return failed<bool>(error, "WAV format " + hexCode(code) + named + " is not read");
    }
    layout.channels = static_cast<int>(bytes::le16(f + 2));
    layout.rate = le32(f + 4);
    layout.blockAlign = static_cast<int>(bytes::le16(f + 12));
    layout.bits = static_cast<int>(bytes::le16(f + 14));
    const std::string declares = "the WAV file's format chunk declares ";
    if (layout.channels < 1)
        return failed<bool>(error, declares + std::to_string(layout.channels) + " channels");
    if (layout.channels > kMostWavChannels)
        return failed<bool>(error, declares + std::to_string(layout.channels) + " channels, more than the " +
                                       std::to_string(kMostWavChannels) + " a sound may have");
    if (layout.bits < 1 || layout.bits > kMostWavBits)
        return failed<bool>(error, declares + std::to_string(layout.bits) + " bits per sample");
    if (layout.bits == 64 || !(codec->widths >> layout.bits & 1))
        return failed<bool>(error, "WAV " + std::to_string(layout.bits) + "-bit " + codec->name + " is not read");
    return true;
}

/// Data lengths a writer leaves when it cannot seek back to fill them in: 0xFFFFFFFF
/// (ffmpeg and others writing to a pipe) and sox's 0x7FFFF000.
bool placeholder(std::uint64_t length) { return length == 0xFFFFFFFF || length == 0x7FFFF000; }

/// True when the bytes from `at` to the file's end are whole chunks with printable names:
/// an empty data chunk followed by more chunks, not a header never finished.
bool chunksFollow(const RegularFile& in, std::uint64_t at) {
    const std::uint64_t size = in.size();
    for (int chunks = 0; at + 8 <= size && chunks < 10000; ++chunks) {
        unsigned char h[8];
        if (!in.readAt(at, h, 8)) return false;
        for (int i = 0; i < 4; ++i)
            if (h[i] < 0x20 || h[i] > 0x7E) return false;
        const std::uint64_t length = le32(h + 4);
        at += 8 + length + (length & 1);
    }
    return at == size || at == size + 1;  // a last odd chunk may miss its pad byte
}

/// The data chunk whose header is at `at`, into `layout`. A placeholder length, or a last
/// chunk declaring nothing with bytes after it, runs to the file's end: the writer could
/// not come back to say how long it was.
bool readData(const RegularFile& in, std::uint64_t at, std::uint64_t length, std::uint64_t declaredEnd,
              WavLayout& layout, std::string* error) {
    const std::uint64_t after = in.size() - at - 8;
    layout.dataAt = at;
    layout.claimed = length;
    layout.streamed =
        (placeholder(length) && length > after) || (length == 0 && after > 0 && !chunksFollow(in, at + 8));
    if (layout.streamed) {
        layout.present = after;
        return true;
    }
    if (at + 8 + length > in.size() && at + 8 + length > declaredEnd)
        return failed<bool>(error, "the WAV data chunk claims " + std::to_string(length) +
                                       " bytes but the file holds " + std::to_string(after) + " after it");
    layout.present = std::min(length, after);
    return true;
}

/// Containers that look like RIFF but are not read.
constexpr std::pair<const char*, const char*> kOtherContainers[] = {
    {"RF64", "RF64 is not read (a WAV with 64-bit lengths)"},
    {"BW64", "BW64 is not read (a WAV with 64-bit lengths)"},
    {"RIFX", "RIFX is not read (a big-endian WAV)"},
};

std::optional<WavLayout> walkWav(const RegularFile& in, std::string* error) {
    auto refuse = [&](std::string why) { return failed<std::optional<WavLayout>>(error, std::move(why)); };
    const std::uint64_t size = in.size();
    if (size == 0) return refuse("the WAV file is empty");
    unsigned char head[12];
    const bool wave = size >= 12 && in.readAt(0, head, 12) && std::memcmp(head + 8, "WAVE", 4) == 0;
    for (const auto& [magic, why] : kOtherContainers)
        if (wave && std::memcmp(head, magic, 4) == 0) return refuse(why);
    if (!wave || std::memcmp(head, "RIFF", 4) != 0) return refuse("not a WAV file (no RIFF/WAVE header)");
    // The container's own length; a file cut short of it is truncated, a chunk longer than
    // both it and the file is a lie. Streaming writers leave 0 or a placeholder.
    const std::uint64_t riff = le32(head + 4);
    const std::uint64_t declaredEnd = riff == 0 || placeholder(riff) ? size : 8 + riff;
    const std::uint64_t walkEnd = std::min(size, declaredEnd);
    WavLayout layout;
    bool format = false, data = false;
    std::uint64_t at = 12;
    for (int chunks = 0; at + 8 <= walkEnd && chunks < 10000 && !data; ++chunks) {
        unsigned char h[8];
        if (!in.readAt(at, h, 8)) break;
        const std::uint64_t length = le32(h + 4);
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (!readFormat(in, at, length, layout, error)) return std::nullopt;
            format = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            // SDL reads the format first and refuses samples before it.
            if (!format) return refuse("the WAV file's data chunk comes before its format chunk");
            if (!readData(in, at, length, declaredEnd, layout, error)) return std::nullopt;
            data = true;
        }
        at += 8 + length + (length & 1);  // chunks are word-aligned
    }
    if (!format) return refuse("the WAV file has no format chunk");
    if (!data) return refuse("the WAV file has no data chunk");
    // Less than one block decodes to nothing: a sound that is not there, not silence.
    if (layout.present < static_cast<std::uint64_t>(std::max(layout.blockAlign, 1)))
        return refuse("the WAV file holds no samples");
    return layout;
}

/// SDL would allocate what a data chunk declares: when that is not what the file holds,
/// it reads instead a copy of the file whose lengths agree with it. Empty when it cannot
/// be read.
std::vector<unsigned char> heldCopy(const RegularFile& in, const WavLayout& layout) {
    const std::uint64_t size = in.size();
    if (size > INT32_MAX) return {};
    std::vector<unsigned char> held(static_cast<std::size_t>(size));
    if (!in.readAt(0, held.data(), held.size())) return {};
    putLe32(held.data() + 4, size - 8);
    putLe32(held.data() + layout.dataAt + 4, layout.present);
    return held;
}

/// Where SDL's reads of a file are.
struct At {
    const RegularFile* file;
    Sint64 offset = 0;
};

At* at(SDL_RWops* ops) { return static_cast<At*>(ops->hidden.unknown.data1); }

/// SDL's reads of the file, through its descriptor, a megabyte at a time: a stop ends a
/// long read of samples between two of them.
SDL_RWops* reader(const RegularFile& file) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new At{&file};
    rw->size = [](SDL_RWops* ops) { return static_cast<Sint64>(at(ops)->file->size()); };
    rw->seek = [](SDL_RWops* ops, Sint64 offset, int whence) -> Sint64 {
        At& a = *at(ops);
        const Sint64 base = whence == RW_SEEK_SET   ? 0
                            : whence == RW_SEEK_CUR ? a.offset
                                                    : static_cast<Sint64>(a.file->size());
        if (base + offset < 0) return SDL_SetError("cannot seek before the start of the file");
        return a.offset = base + offset;
    };
    rw->read = [](SDL_RWops* ops, void* out, std::size_t size, std::size_t count) -> std::size_t {
        At& a = *at(ops);
        const auto end = static_cast<Sint64>(a.file->size());
        if (size == 0 || a.offset >= end) return 0;
        const std::size_t whole = std::min(count, static_cast<std::size_t>(end - a.offset) / size) * size;
        auto* p = static_cast<unsigned char*>(out);
        for (std::size_t done = 0; done < whole;) {
            if (stopRequested()) return 0;
            const std::size_t n = std::min<std::size_t>(whole - done, 1 << 20);
            if (!a.file->readAt(static_cast<std::uint64_t>(a.offset), p + done, n)) return 0;
            a.offset += static_cast<Sint64>(n);
            done += n;
        }
        return whole / size;
    };
    rw->write = [](SDL_RWops*, const void*, std::size_t, std::size_t) -> std::size_t { return 0; };
    rw->close = [](SDL_RWops* ops) {
        delete at(ops);
        SDL_FreeRW(ops);
        return 0;
    };
    return rw;
}

class WavFile : public SoundFile {
public:
    WavFile(RegularFile file, WavLayout layout) : _file(std::move(file)), _layout(layout) {}

    static Opened open(RegularFile in, const std::string& path, std::string* error, bool samplesLater) {
        const auto layout = walkWav(in, error);
        if (!layout || !withinSoundLimits(layout->rate, layout->mostFrames(), error)) return nullptr;
        if (layout->truncated())
            diagnose(path + ": the WAV file is truncated (its data chunk claims " + std::to_string(layout->claimed) +
                     " bytes, " + std::to_string(layout->present) + " are present); playing what it holds");
        auto file = std::make_unique<WavFile>(std::move(in), *layout);
        if (!samplesLater && !file->load(error)) return nullptr;
        return file;
    }

    Samples decode(std::string* error) override {
        if (!_samples && !load(error)) return std::nullopt;
        return convert(_spec.format, _spec.channels, _spec.freq, std::move(_samples), _bytes, error);
    }

private:
    /// The samples through SDL's loader; a file whose data chunk declares other than it
    /// holds is read from a copy whose lengths agree with what it holds.
    bool load(std::string* error) {
        std::vector<unsigned char> held;
        if (_layout.declaresOtherThanHeld()) {
            held = heldCopy(_file, _layout);
            if (held.empty()) return failed<bool>(error, "cannot read the WAV file");
        }
        SDL_RWops* rw = held.empty() ? reader(_file) : SDL_RWFromConstMem(held.data(), static_cast<int>(held.size()));
        if (!rw) return failed<bool>(error, std::string("cannot open the WAV file (") + SDL_GetError() + ")");
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV_RW(rw, 1, &_spec, &buffer, &length)) {
            if (stopRequested()) return failed<bool>(error, kStopped);
            return failed<bool>(error, std::string("not a readable WAV file (") + SDL_GetError() + ")");
        }
        _samples.reset(buffer);
        _bytes = length;
        if (length == 0) return failed<bool>(error, "the WAV file holds no samples");
        return true;
    }

    RegularFile _file;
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

/// The file as libmpg123 reads it, through a block of it in memory: its search for the
/// next frame over damage reads a byte at a time, a call to the system each from a
/// descriptor. A read fails once a stop is asked, so a long search ends too.
class Mp3Source {
public:
    explicit Mp3Source(const RegularFile& file) : _file(file) {}

    static mpg123_ssize_t read(void* handle, void* out, std::size_t n) {
        auto& s = *static_cast<Mp3Source*>(handle);
        if (stopRequested()) return -1;
        auto* p = static_cast<unsigned char*>(out);
        std::size_t done = 0;
        while (done < n && s._at < s._file.size()) {
            if (s._at < s._blockAt || s._at >= s._blockAt + s._block.size()) {
                const auto len = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, s._file.size() - s._at));
                s._block.resize(len);
                if (!s._file.readAt(s._at, s._block.data(), len)) return -1;
                s._blockAt = s._at;
            }
            const auto from = static_cast<std::size_t>(s._at - s._blockAt);
            const std::size_t k = std::min(n - done, s._block.size() - from);
            std::memcpy(p + done, s._block.data() + from, k);
            done += k;
            s._at += k;
        }
        return static_cast<mpg123_ssize_t>(done);
    }

    static off_t seek(void* handle, off_t offset, int whence) {
        auto& s = *static_cast<Mp3Source*>(handle);
        const auto base = static_cast<off_t>(whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s._at : s._file.size());
        if (base + offset < 0) return -1;
        s._at = static_cast<std::uint64_t>(base + offset);
        return base + offset;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    const RegularFile& _file;
    std::uint64_t _at = 0;
    std::uint64_t _blockAt = 0;
    std::vector<unsigned char> _block;
};

/// A run of frames in another format shorter than this, between frames of the stream's
/// own, is a false frame header found in damage: random bytes give runs of one to five.
/// A joined stream of another format lasts far longer.
constexpr off_t kMostFalseFrames = 16;

std::string seconds(std::size_t frames, long rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(frames) / static_cast<double>(rate));
    return text;
}

class Mp3File : public SoundFile {
public:
    Mp3File(RegularFile file, std::string path) : _file(std::move(file)), _source(_file), _path(std::move(path)) {}
    Mp3File(const Mp3File&) = delete;
    Mp3File& operator=(const Mp3File&) = delete;

    static Opened open(RegularFile in, const std::string& path, std::string* error) {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        auto file = std::make_unique<Mp3File>(std::move(in), path);
        if (!file->start(error)) return nullptr;
        return file;
    }

    Samples decode(std::string* error) override {
        SdlBytes bytes;
        std::size_t size = 0, room = 0;
        const std::size_t frameBytes = 2 * static_cast<std::size_t>(_channels);
        std::optional<Away> away;
        std::optional<std::size_t> damagedAt;  // bytes decoded before the first damage dropped
        std::string stoppedEarly;              // why the decode ended before the file did
        auto dropAway = [&] {
            if (away) size = away->at;
            away.reset();
        };
        while (true) {
            if (stopRequested()) return failed<Samples>(error, kStopped);
            // Past the cap already: refused before the rest is decoded.
            if (!withinSoundLimits(_rate, static_cast<std::int64_t>(size / frameBytes), error)) return std::nullopt;
            if (room - size < 16384) {
                room = std::max<std::size_t>(2 * room, 1 << 16);
                if (!grow(bytes, room)) return failed<Samples>(error, "not enough memory to decode the MP3 file");
            }
            // Away from the stream's format a few frames at a time, to see how long it lasts.
            const std::size_t want = away ? std::min<std::size_t>(room - size, 16384) : room - size;
            std::size_t done = 0;
            const int r = mpg123_read(_mh.get(), bytes.get() + size, want, &done);
            size += done;
            if (stopRequested()) return failed<Samples>(error, kStopped);
            if (r == MPG123_DONE) break;
            if (r == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(_mh.get(), &rate, &channels, &encoding);
                if (rate == _rate && channels == _channels) {
                    // Back to its own format: what came between was damage.
                    if (away && !damagedAt) damagedAt = away->at;
                    dropAway();
                } else {
                    const std::size_t at = away ? away->at : size;
                    away = Away{at, mpg123_tellframe(_mh.get()), rate, channels};
                }
                continue;
            }
            if (r != MPG123_OK) {
                dropAway();
                const std::string why = std::string(" (") + mpg123_strerror(_mh.get()) + ")";
                if (size == 0) return failed<Samples>(error, "cannot decode the MP3 file" + why);
                stoppedEarly = "cannot be decoded after " + seconds(size / frameBytes, _rate) + why;
                break;
            }
            if (away && lasted(*away)) {
                // Another stream joined on: not played.
                stoppedEarly = "changes to " + std::to_string(away->rate) + " Hz " +
                               (away->channels == 1 ? "mono" : "stereo") + " after " +
                               seconds(away->at / frameBytes, _rate);
                break;
            }
        }
        // A format the file ended in before it lasted: damage at its end.
        if (away && !damagedAt) damagedAt = away->at;
        dropAway();
        if (size == 0) return failed<Samples>(error, "not a readable MP3 file (no audio frames)");
        if (!stoppedEarly.empty())
            diagnose(_path + ": the MP3 file " + stoppedEarly + "; playing what came before");
        else if (damagedAt)
            diagnose(_path + ": the MP3 file is damaged after " + seconds(*damagedAt / frameBytes, _rate) +
                     "; playing the frames around the damage");
        return convert(AUDIO_S16SYS, _channels, static_cast<int>(_rate), std::move(bytes), size, error);
    }

private:
    /// Where the stream left its own format, and the format it is in since which frame.
    struct Away {
        std::size_t at;  // bytes decoded before it left
        off_t since;
        long rate;
        int channels;
    };

    bool lasted(const Away& away) { return mpg123_tellframe(_mh.get()) - away.since >= kMostFalseFrames; }

    bool start(std::string* error) {
        int err = MPG123_OK;
        Mpg123Handle mh(mpg123_new(nullptr, &err), mpg123_delete);
        if (!mh)
            return failed<bool>(error,
                                std::string("cannot start the MP3 decoder (") + mpg123_plain_strerror(err) + ")");
        mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // 16-bit output at whatever rate the stream has; SDL converts from there.
        mpg123_format_none(mh.get());
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(mh.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(mh.get(), Mp3Source::read, Mp3Source::seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(mh.get(), &_source) != MPG123_OK)
            return failed<bool>(error, std::string("cannot open the MP3 file (") + mpg123_strerror(mh.get()) + ")");
        _mh = Mpg123Handle(mh.release(), closeMpg123);
        int encoding = 0;
        if (mpg123_getformat(_mh.get(), &_rate, &_channels, &encoding) != MPG123_OK)
            return failed<bool>(error, stopRequested() ? kStopped : "not a readable MP3 file");
        if (!withinSoundLimits(_rate, 0, error)) return false;
        // The first frame was looked for within mpg123's usual reach, so that a file with
        // none is refused at once; past it, damage is searched through to the file's end.
        mpg123_param(_mh.get(), MPG123_RESYNC_LIMIT, -1, 0);
        return true;
    }

    RegularFile _file;  // read by the handle through _source: both outlive it
    Mp3Source _source;
    std::string _path;
    Mpg123Handle _mh{nullptr, mpg123_delete};
    long _rate = 0;
    int _channels = 0;
};

bool endsWith(const std::string& path, const char* extension) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == extension;
}

/// RIFF content (or a container like it) claims WAV; an ID3 tag or an MPEG frame sync
/// claims MP3; otherwise the name does, and a name that claims neither is tried as MP3.
bool claimsWav(const std::string& path, const unsigned char* head, std::size_t got) {
    if (got >= 4 && std::memcmp(head, "RIFF", 4) == 0) return true;
    for (const auto& other : kOtherContainers)
        if (got >= 4 && std::memcmp(head, other.first, 4) == 0) return true;
    const bool mp3 =
        (got >= 3 && std::memcmp(head, "ID3", 3) == 0) || (got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
    return !mp3 && endsWith(path, ".wav");
}

}  // namespace

Opened SoundFile::open(const std::string& path, std::string* error, bool samplesLater) {
    auto in = RegularFile::open(path, error);
    if (!in) return nullptr;
    unsigned char head[4] = {};
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(in->size(), sizeof head));
    if (!in->readAt(0, head, got)) return failed<Opened>(error, "cannot read the file");
    if (claimsWav(path, head, got)) return WavFile::open(std::move(*in), path, error, samplesLater);
    if (got == 0) return failed<Opened>(error, "the MP3 file is empty");
    return Mp3File::open(std::move(*in), path, error);
}

void stopDecoding(bool stop) { stopping.store(stop); }

bool stoppedDecoding(const std::string& why) { return why == kStopped; }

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
