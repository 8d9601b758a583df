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
/// descriptor. A read fails once a stop is asked, so a long search ends too. A handle
/// opened after `startAt` sees the file from there on, as if it began there.
class Mp3Source {
public:
    explicit Mp3Source(const RegularFile& file) : _in(file, stopRequested) {}

    /// False when the file ends before `at`.
    bool startAt(std::uint64_t at) {
        _start = at;
        return _in.seek(at);
    }
    std::uint64_t start() const { return _start; }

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
        auto& self = *static_cast<Mp3Source*>(handle);
        ImageSource& in = self._in;
        const auto start = static_cast<off_t>(self._start);
        const auto base = whence == SEEK_SET   ? start
                          : whence == SEEK_CUR ? static_cast<off_t>(in.position())
                                               : static_cast<off_t>(in.size());
        if (base + offset < start || !in.seek(static_cast<std::uint64_t>(base + offset))) return -1;
        return base + offset - start;
    }

private:
    ImageSource _in;
    std::uint64_t _start = 0;
};

/// Fewer frames of another format in a row than this, each where the one before ended,
/// are false frame headers found in damage: a joined stream of another format lasts far
/// longer.
constexpr int kMostFalseFrames = 16;

/// Samples of the encoder's padding that libmpg123 drops from the stream's end, as the
/// LAME tag the handle read gives them; 0 when it read none.
std::size_t tailPadding(mpg123_handle* mh) {
    long padding = -1, delay = -1;
    double unused = 0;
    mpg123_getstate(mh, MPG123_ENC_PADDING, &padding, &unused);
    mpg123_getstate(mh, MPG123_DEC_DELAY, &delay, &unused);
    return delay >= 0 && padding > delay ? static_cast<std::size_t>(padding - delay) : 0;
}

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
        std::size_t handleFrom = 0;            // bytes decoded before the handle was opened
        std::optional<std::size_t> damagedAt;  // bytes decoded before the first damage met
        std::string stoppedEarly;              // why the decode ended before the file did
        Run run;
        while (true) {
            if (stopRequested()) return failed<Samples>(error, kStopped);
            // Past the cap already: refused before the rest is decoded.
            if (!withinSoundLimits(_rate, static_cast<std::int64_t>(size / frameBytes), error)) return std::nullopt;
            if (room - size < 16384) {
                room = std::max<std::size_t>(2 * room, 1 << 16);
                if (!grow(bytes, room)) return failed<Samples>(error, "not enough memory to decode the MP3 file");
            }
            std::size_t done = 0;
            const int r = mpg123_read(_mh.get(), bytes.get() + size, room - size, &done);
            size += done;
            if (stopRequested()) return failed<Samples>(error, kStopped);
            if (r == MPG123_OK) continue;
            if (r == MPG123_DONE) {
                // A handle opened inside the stream never read the tag that gives the
                // encoder's padding at its end.
                if (tailPadding(_mh.get()) == 0) size -= std::min(size - handleFrom, _tailPadding * frameBytes);
                break;
            }
            std::string why;  // why the decode cannot go on
            if (r == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(_mh.get(), &rate, &channels, &encoding);
                if (rate == _rate && channels == _channels) continue;
                if (!damagedAt) damagedAt = size;
                if (joins(run, rate, channels)) {
                    // Another stream joined on: not played.
                    stoppedEarly = "changes to " + std::to_string(rate) + " Hz " +
                                   (channels == 1 ? "mono" : "stereo") + " after " + seconds(size / frameBytes, _rate);
                    break;
                }
                // A false frame header in damage: not decoded, since its claimed body may
                // cover intact frames. A new handle searches on from just past it.
                handleFrom = size;
                if (restartPast(run.at, &why)) continue;
                if (stopRequested()) return failed<Samples>(error, kStopped);
            } else {
                why = mpg123_strerror(_mh.get());
            }
            if (size == 0) return failed<Samples>(error, "cannot decode the MP3 file (" + why + ")");
            stoppedEarly = "cannot be decoded after " + seconds(size / frameBytes, _rate) + " (" + why + ")";
            break;
        }
        if (size == 0) return failed<Samples>(error, "not a readable MP3 file (no audio frames)");
        if (!stoppedEarly.empty())
            diagnose(_path + ": the MP3 file " + stoppedEarly + "; playing what came before");
        else if (damagedAt)
            diagnose(_path + ": the MP3 file is damaged after " + seconds(*damagedAt / frameBytes, _rate) +
                     "; playing the frames around the damage");
        return convert(AUDIO_S16SYS, _channels, static_cast<int>(_rate), std::move(bytes), size, error);
    }

private:
    /// The frames of another format met last, each where the one before ended.
    struct Run {
        long rate = 0;
        int channels = 0;
        int frames = 0;
        std::uint64_t at = 0;    // where the last one is in the file
        std::uint64_t next = 0;  // where one following it would be
    };

    /// Counts the frame of another format the handle is at into the run; true once the
    /// run lasts as a joined stream does.
    bool joins(Run& run, long rate, int channels) {
        mpg123_frameinfo2 frame{};
        mpg123_info2(_mh.get(), &frame);
        const std::uint64_t at = _source.start() + static_cast<std::uint64_t>(mpg123_framepos(_mh.get()));
        const bool follows = run.frames > 0 && at == run.next && rate == run.rate && channels == run.channels;
        run = Run{rate, channels, follows ? run.frames + 1 : 1, at, at + static_cast<std::uint64_t>(frame.framesize)};
        return run.frames >= kMostFalseFrames;
    }

    /// Opens _mh on _source from where it stands, for 16-bit samples at whatever rate the
    /// stream has (SDL converts from there).
    bool openHandle(std::string* error) {
        int err = MPG123_OK;
        Mpg123Handle mh(mpg123_new(nullptr, &err), mpg123_delete);
        if (!mh)
            return failed<bool>(error,
                                std::string("cannot start the MP3 decoder (") + mpg123_plain_strerror(err) + ")");
        mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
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
        return true;
    }

    bool start(std::string* error) {
        if (!openHandle(error)) return false;
        int encoding = 0;
        if (mpg123_getformat(_mh.get(), &_rate, &_channels, &encoding) != MPG123_OK)
            return failed<bool>(error, stopRequested() ? kStopped : "not a readable MP3 file");
        if (!withinSoundLimits(_rate, 0, error)) return false;
        _tailPadding = tailPadding(_mh.get());
        // The first frame was looked for within mpg123's usual reach, so that a file with
        // none is refused at once; past it, damage is searched through to the file's end.
        mpg123_param(_mh.get(), MPG123_RESYNC_LIMIT, -1, 0);
        return true;
    }

    /// Goes on with a new handle that searches the file from just past byte `at`.
    bool restartPast(std::uint64_t at, std::string* error) {
        _mh.reset();
        if (!_source.startAt(at + 1)) return failed<bool>(error, "the file ends in a frame header");
        if (!openHandle(error)) return false;
        mpg123_param(_mh.get(), MPG123_RESYNC_LIMIT, -1, 0);
        return true;
    }

    RegularFile _file;  // read by the handle through _source: both outlive it
    Mp3Source _source;
    std::string _path;
    Mpg123Handle _mh{nullptr, mpg123_delete};
    long _rate = 0;
    int _channels = 0;
    std::size_t _tailPadding = 0;  // samples the first handle drops at the end
};

}  // namespace

Opened openMp3(RegularFile in, const std::string& path, std::string* error) {
    return Mp3File::open(std::move(in), path, error);
}

}  // namespace platform::audio::decoding
