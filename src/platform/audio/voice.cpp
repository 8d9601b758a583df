/*
 * Converts milliseconds to frames and reports a voice's ends to its callback: finish() once for
 * the last pass, passEnded() for each pass of an endless voice.
 */
#include "platform/audio/voice.hpp"

#include <algorithm>
#include <cmath>

namespace platform::audio {

std::int64_t msToFrame(double ms, std::int64_t frames) {
    if (!(ms > 0)) return 0;  // also NaN
    // At 44100 frames a second, 1.5 ms gives floor(66.15) = 66; a result at or past the end is
    // clamped to frames.
    const double f = std::floor(ms * kRate / 1000.0);
    return f >= static_cast<double>(frames) ? frames : static_cast<std::int64_t>(f);
}

Voice::Voice(PcmPtr pcm_, std::int64_t startFrame_, int loops, float volume_, float pan_, std::function<void()> onEnd)
    : pcm(std::move(pcm_)),
      startFrame(startFrame_),
      endless(loops == kEndless),
      frame(startFrame_),
      volume(volume_),
      pan(pan_),
      passesLeft(loops == kEndless ? 0 : std::max(0, loops)),
      _onEnd(std::move(onEnd)) {}

bool Voice::finish() {
    // The exchange lets only the first caller, from either thread, run the callback; a stopped
    // voice reports nothing.
    if (_stopped.load() || _ended.exchange(true)) return false;
    if (_onEnd) _onEnd();
    return true;
}

bool Voice::passEnded() {
    if (_stopped.load() || _ended.load()) return false;
    if (_onEnd) _onEnd();
    return true;
}

}  // namespace platform::audio
