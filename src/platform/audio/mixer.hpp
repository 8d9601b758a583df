#pragma once
// Our own small mixer: voices summed into interleaved stereo float frames.
//
// Pan law (a balance control, not constant power): left gain = volume × min(1, 1 − pan),
// right gain = volume × min(1, 1 + pan). At pan 0 both sides keep the source level, so
// a centred sound plays exactly as decoded; panning only lowers the far side, reaching
// silence at ±1. Volume may exceed 1; the sum is clipped to [−1, 1] after mixing.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/voice.hpp"

namespace platform::audio {

struct Gains {
    float left, right;
};
Gains panGains(float volume, float pan);

/// The mixer's core: adds `frames` frames of the voice, from its current frame, into out
/// (interleaved stereo). A pass that reaches the end of the data starts again at the
/// voice's start frame while extra passes remain; an endless voice starts again at the
/// first frame, within the same call, and counts the pass in passesEnded. A voice whose
/// sound is still decoding mixes nothing and stays where it is. True when the last pass
/// has ended.
bool mixVoice(Voice& voice, float* out, int frames);

/// Clamps every sample to [−1, 1].
void clip(float* samples, std::size_t count);

/// The voices of one output. mix() runs on the output's thread; add() on the main thread.
class Mixer {
public:
    Mixer();
    void add(std::shared_ptr<Voice> voice);
    /// Fills out with `frames` frames: every live voice summed, then clipped. Stopped voices
    /// (and ones already finished elsewhere) are dropped silently; voices whose last pass
    /// ends are dropped. Once the lock is released, each pass an endless voice ended and
    /// each last pass are reported on this thread.
    void mix(float* out, int frames);
    std::size_t voices() const;

private:
    mutable std::mutex _mutex;  // the voice list
    std::mutex _mixing;         // one mix at a time (the scratch list below)
    std::vector<std::shared_ptr<Voice>> _voices;
    std::vector<std::shared_ptr<Voice>> _ended;   // scratch, kept to avoid allocating per mix
    std::vector<std::shared_ptr<Voice>> _looped;  // scratch: endless voices with passes to report
};

}  // namespace platform::audio
