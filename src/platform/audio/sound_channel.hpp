#pragma once
#include <memory>

#include "platform/audio/sound_transform.hpp"
#include "platform/events/event_dispatcher.hpp"

namespace platform {

namespace audio {
class Voice;
}

/// One playback of a Sound. Dispatches "soundComplete" on the main thread when its last
/// pass ends (an endless one: when each pass ends): at once when the end is seen on the
/// main thread, otherwise at the start of the next frame (also while the engine is
/// paused). A channel that was stopped first dispatches nothing. Main thread only, except
/// reportEnded.
class SoundChannel : public EventDispatcher, public std::enable_shared_from_this<SoundChannel> {
    VANTREL_OBJECT("platform.media.SoundChannel")
public:
    explicit SoundChannel(const SoundTransform& transform);
    ~SoundChannel() override;

    /// Milliseconds into the sound: where playback is, where it was stopped, or the end.
    double position() const;
    void stop();
    /// Neither stopped nor at the end of its last pass.
    bool running() const;
    const SoundTransform& get_soundTransform() const { return _transform; }
    /// Applies volume and pan to the running playback.
    SoundTransform set_soundTransform(const SoundTransform& transform);

    /// The output saw the end of the channel's last pass (or of a pass of an endless
    /// one); any thread. The reference is
    /// handed on to the queue, so the channel is released on the main thread.
    static void reportEnded(std::shared_ptr<SoundChannel> channel);

private:
    friend class Sound;
    void ended();
    std::shared_ptr<audio::Voice> _voice;
    SoundTransform _transform;
    bool _stopped = false;
    bool _ended = false;
    double _stoppedAt = 0;
};

}  // namespace platform
