// MP3 through libmpg123: the file read through a block in memory, damage searched through,
// a stream that changes format midway played up to the change.
#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/audio/audio_device.hpp"
#include "platform/internal/audio_decoding.hpp"
#include "platform/internal/image_source.hpp"
#include "platform/internal/regular_file.hpp"

namespace platform::audio::decoding {
namespace {

/// Grows the bytes to `room` (their contents kept, the rest left unfilled); false when
/// there is no memory for it, the bytes unchanged.
bool grow(SdlBytes& bytes, std::size_t room) {
    auto* grown = static_cast<Uint8*>(SDL_realloc(bytes.get(), room));
    if (!grown) return false;
    (void)bytes.release();
    bytes.reset(grown);
    return true;
}

using Mpg123Handle = std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)>;

void closeMpg123(mpg123_handle* mh) {
    mpg123_close(mh);
    mpg123_delete(mh);
}

/// The file as libmpg123 reads it, through the platform's buffered source: its search for
/// the next frame over damage reads a byte at a time, a call to the system each from a
/// descriptor. A read fails once a stop is asked, so a long search ends too.
class Mp3Source {
public:
    explicit Mp3Source(const RegularFile& file) : _in(file, stopRequested) {}

    static mpg123_ssize_t read(void* handle, void* out, std::size_t n) {
        ImageSource& in = static_cast<Mp3Source*>(handle)->_in;
        if (stopRequested()) return -1;
        auto* p = static_cast<unsigned char*>(out);
        std::size_t done = 0;
        for (auto got = in.take(n); !got.empty(); got = in.take(n - done)) {
            std::memcpy(p + done, got.data(), got.size());
            done += got.size();
        }
        if (in.readFailed() || in.stopped()) return -1;
        return static_cast<mpg123_ssize_t>(done);
    }

    static off_t seek(void* handle, off_t offset, int whence) {
        ImageSource& in = static_cast<Mp3Source*>(handle)->_in;
        const auto base = static_cast<off_t>(whence == SEEK_SET   ? 0
                                             : whence == SEEK_CUR ? in.position()
                                                                  : in.size());
        if (base + offset < 0 || !in.seek(static_cast<std::uint64_t>(base + offset))) return -1;
        return base + offset;
    }

private:
    ImageSource _in;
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
        Away away;  // not an optional: g++'s flow analysis takes an empty one's fields for unset
        std::optional<std::size_t> damagedAt;  // bytes decoded before the first damage dropped
        std::string stoppedEarly;              // why the decode ended before the file did
        auto dropAway = [&] {
            if (away.left) size = away.at;
            away = Away{};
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
            const std::size_t want = away.left ? std::min<std::size_t>(room - size, 16384) : room - size;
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
                    if (away.left && !damagedAt) damagedAt = away.at;
                    dropAway();
                } else {
                    const std::size_t at = away.left ? away.at : size;
                    away = Away{true, at, mpg123_tellframe(_mh.get()), rate, channels};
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
            if (away.left && lasted(away)) {
                // Another stream joined on: not played.
                stoppedEarly = "changes to " + std::to_string(away.rate) + " Hz " +
                               (away.channels == 1 ? "mono" : "stereo") + " after " +
                               seconds(away.at / frameBytes, _rate);
                break;
            }
        }
        // A format the file ended in before it lasted: damage at its end.
        if (away.left && !damagedAt) damagedAt = away.at;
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
    /// Whether the stream left its own format; if so, where, and the format it is in since
    /// which frame.
    struct Away {
        bool left = false;
        std::size_t at = 0;  // bytes decoded before it left
        off_t since = 0;
        long rate = 0;
        int channels = 0;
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

}  // namespace

Opened openMp3(RegularFile in, const std::string& path, std::string* error) {
    return Mp3File::open(std::move(in), path, error);
}

}  // namespace platform::audio::decoding
