#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/mixer.hpp"

namespace platform::audio {

/// The offscreen backend's output: it records every playback asked of it and plays
/// nothing until a test says so, either by mixing some milliseconds on the calling thread
/// (positions move, passes loop, ends are reported as the real output would) or by
/// finishing a playback on demand. Sounds still decoding are waited for first, so what
/// a test hears does not depend on a worker thread's speed. Every member may be called
/// from any thread.
class RecordingAudioDevice : public AudioDevice {
public:
    struct Play {
        PlayInfo info;
        std::shared_ptr<Voice> voice;
    };

    bool start(const std::shared_ptr<Voice>& voice, const PlayInfo& info) override;

    /// When false the device behaves as if there were no output: nothing starts.
    void setAvailable(bool available);
    std::vector<Play> plays() const;
    std::size_t count() const;
    Play play(std::size_t index) const;
    /// Playbacks neither stopped nor ended.
    std::size_t playing() const;
    /// Reports the end of that playback now, on the calling thread (of an endless one: the
    /// end of its pass, and it goes back to its start); false when it had already ended
    /// or was stopped.
    bool finish(std::size_t index);
    /// Mixes `ms` milliseconds of every playing voice on the calling thread.
    void render(double ms);
    /// The last frames render() produced (interleaved stereo).
    std::vector<float> lastMix() const;

private:
    void awaitDecoding() const;
    mutable std::mutex _mutex;
    bool _available = true;
    std::vector<Play> _plays;
    std::vector<float> _mix;
    Mixer _mixer;
};

}  // namespace platform::audio
