#pragma once
// One playback as the mixer sees it, shared between the main thread and the mixing thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::audio {

/// The mixer's sample rate; every decoded sound is converted to it.
inline constexpr int kRate = 44100;

/// Decoded audio in the mixer's format: interleaved stereo float frames at kRate.
struct Pcm {
    std::vector<float> samples;
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
};
using PcmPtr = std::shared_ptr<const Pcm>;

inline double framesToMs(std::int64_t frames) { return static_cast<double>(frames) * 1000.0 / kRate; }
/// Milliseconds to a frame index within [0, frames].
std::int64_t msToFrame(double ms, std::int64_t frames);

/// The main thread writes volume, pan and the stop; the mixing thread moves `frame` and
/// `passesLeft` (under the mixer's lock). Whichever thread sees the end first reports it
/// through finish(), once.
class Voice {
public:
    /// loops: extra passes after the first; negative means none.
    Voice(PcmPtr pcm, std::int64_t startFrame, int loops, float volume, float pan, std::function<void()> onEnd);

    const PcmPtr pcm;
    const std::int64_t startFrame;
    std::atomic<std::int64_t> frame;
    std::atomic<float> volume;
    std::atomic<float> pan;
    int passesLeft;

    void stop() { _stopped.store(true); }
    bool stopped() const { return _stopped.load(); }
    bool ended() const { return _ended.load(); }
    /// Reports the end of the last pass: the first call after which nothing was stopped
    /// runs the end callback; later calls do nothing. True when it ran.
    bool finish();

private:
    std::atomic<bool> _stopped{false};
    std::atomic<bool> _ended{false};
    const std::function<void()> _onEnd;
};

}  // namespace platform::audio
