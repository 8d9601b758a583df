#pragma once
// One playback as the mixer sees it, shared between the main thread and the mixing thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform::audio {

/// The mixer's sample rate; every decoded sound is converted to it.
inline constexpr int kRate = 44100;

/// Decoded audio in the mixer's format: interleaved stereo float frames at kRate. A long
/// sound may still be decoding on a worker thread: until it is published it has no
/// frames, and `samples` is read only once ready() is true.
struct Pcm {
    std::vector<float> samples;

    /// One that a worker thread will publish.
    static std::shared_ptr<Pcm> pending() {
        auto pcm = std::make_shared<Pcm>();
        pcm->_ready.store(false);
        return pcm;
    }
    /// Hands the samples over, once, from any thread.
    void publish(std::vector<float> decoded) {
        samples = std::move(decoded);
        _ready.store(true, std::memory_order_release);
        _ready.notify_all();
    }
    bool ready() const { return _ready.load(std::memory_order_acquire); }
    /// Blocks until published.
    void await() const { _ready.wait(false, std::memory_order_acquire); }
    std::int64_t frames() const { return ready() ? static_cast<std::int64_t>(samples.size() / 2) : 0; }

private:
    std::atomic<bool> _ready{true};
};
using PcmPtr = std::shared_ptr<const Pcm>;

inline double framesToMs(std::int64_t frames) { return static_cast<double>(frames) * 1000.0 / kRate; }
/// Milliseconds to a frame index within [0, frames].
std::int64_t msToFrame(double ms, std::int64_t frames);

/// `loops` of an endless playback: it wraps to the sound's beginning after every pass, in
/// the same buffer, and never ends by itself.
inline constexpr int kEndless = 2147483647;

/// The main thread writes volume, pan and the stop; the mixing thread moves `frame`,
/// `passesLeft` and `passesEnded` (under the mixer's lock). Whichever thread sees the end
/// first reports it through finish(), once; an endless voice reports every pass through
/// passEnded() instead.
class Voice {
public:
    /// loops: extra passes after the first; negative means none; kEndless, endless.
    Voice(PcmPtr pcm, std::int64_t startFrame, int loops, float volume, float pan, std::function<void()> onEnd);

    const PcmPtr pcm;
    const std::int64_t startFrame;
    const bool endless;
    std::atomic<std::int64_t> frame;
    std::atomic<float> volume;
    std::atomic<float> pan;
    int passesLeft;
    /// Passes of an endless voice that ended in the last mix, still to be reported.
    int passesEnded = 0;

    void stop() { _stopped.store(true); }
    bool stopped() const { return _stopped.load(); }
    bool ended() const { return _ended.load(); }
    /// Reports the end of the last pass: the first call after which nothing was stopped
    /// runs the end callback; later calls do nothing. True when it ran.
    bool finish();
    /// Reports the end of one pass of an endless voice (the callback runs unless stopped).
    bool passEnded();

private:
    std::atomic<bool> _stopped{false};
    std::atomic<bool> _ended{false};
    const std::function<void()> _onEnd;
};

}  // namespace platform::audio
