// Decoded samples to the mixer's format: SDL's converter for the sample format and the
// channels, libsoxr for the rate, a run at a time.
#include <SDL.h>
#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/internal/audio_decoding.hpp"

namespace platform::audio::decoding {
namespace {

/// Decoded frames at the mixer's rate of `frames` at `rate`.
std::int64_t framesAtMixerRate(std::int64_t frames, std::int64_t rate) { return frames * kRate / rate; }

struct StreamFree {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};

/// Frames converted at a time: a quit is seen between two runs.
constexpr std::size_t kRunFrames = 16384;

/// Input frames converted by every decode: framesConverted.
std::atomic<std::uint64_t> converted{0};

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

}  // namespace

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
        converted.fetch_add(n / frameBytes, std::memory_order_relaxed);
        at += n;
    }
    if (SDL_AudioStreamFlush(stream.get()) != 0) return cannot(SDL_GetError());
    if (const char* why = take()) return cannot(why);
    if (soxr_error_t why = resampler ? resampler->put(nullptr, 0, out, floats) : nullptr) return cannot(why);
    return out;
}

}  // namespace platform::audio::decoding

namespace platform::audio {

std::uint64_t framesConverted() { return decoding::converted.load(std::memory_order_relaxed); }

}  // namespace platform::audio
