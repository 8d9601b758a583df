// WAV: the RIFF chunks walked and checked against the file before anything is allocated,
// then the samples read by SDL's loader.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/internal/audio_decoding.hpp"
#include "platform/internal/byte_order.hpp"
#include "platform/internal/regular_file.hpp"

namespace platform::audio::decoding {
namespace {

using bytes::le32;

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
    // 64 bits are never read, and shifting the widths by 64 is undefined.
    if (layout.bits == kMostWavBits || !(codec->widths >> layout.bits & 1))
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
        const bool loaded = SDL_LoadWAV_RW(rw, 1, &_spec, &buffer, &length) != nullptr;
        _samples.reset(buffer);
        _bytes = length;
        // A stop cuts the reads short, which SDL takes for a file that ends there: what it
        // loaded, or failed to, is not the file's.
        if (stopRequested()) return failed<bool>(error, kStopped);
        if (!loaded) return failed<bool>(error, std::string("not a readable WAV file (") + SDL_GetError() + ")");
        if (length == 0) return failed<bool>(error, "the WAV file holds no samples");
        return true;
    }

    RegularFile _file;
    WavLayout _layout;
    SDL_AudioSpec _spec{};
    SdlBytes _samples;
    std::size_t _bytes = 0;
};

}  // namespace

bool claimsWavContainer(const unsigned char* head, std::size_t got) {
    if (got < 4) return false;
    if (std::memcmp(head, "RIFF", 4) == 0) return true;
    for (const auto& other : kOtherContainers)
        if (std::memcmp(head, other.first, 4) == 0) return true;
    return false;
}

Opened openWav(RegularFile in, const std::string& path, std::string* error, bool samplesLater) {
    return WavFile::open(std::move(in), path, error, samplesLater);
}

}  // namespace platform::audio::decoding
