#include "platform/audio/sound_channel.hpp"

#include <utility>

#include "platform/audio/main_thread.hpp"
#include "platform/audio/voice.hpp"
#include "platform/internal/runtime.hpp"

namespace platform {

VANTREL_DEFINE_CLASS(SoundChannel, EventDispatcher)

SoundChannel::SoundChannel(const SoundTransform& transform) : _transform(transform) {}

// A channel nobody holds any more leaves its playback running to its end, unheard of.
SoundChannel::~SoundChannel() = default;

double SoundChannel::position() const {
    if (_stopped) return _stoppedAt;
    return _voice ? audio::framesToMs(_voice->frame.load()) : 0;
}

void SoundChannel::stop() {
    if (_stopped) return;
    _stoppedAt = position();
    _stopped = true;
    if (_voice) _voice->stop();
}

SoundTransform SoundChannel::set_soundTransform(const SoundTransform& transform) {
    _transform = transform;
    if (_voice) {
        _voice->volume.store(static_cast<float>(transform.volume));
        _voice->pan.store(static_cast<float>(transform.pan));
    }
    return _transform;
}

void SoundChannel::reportEnded(std::shared_ptr<SoundChannel> channel) {
    if (audio::isMainThread()) {
        channel->ended();
        return;
    }
    // The queued item owns the channel, so it cannot die before the frame handles it.
    Runtime::instance().postToMainThread([channel = std::move(channel)] { channel->ended(); });
}

bool SoundChannel::running() const { return !_stopped && !_ended && _voice && !_voice->ended(); }

void SoundChannel::ended() {
    // Stopped (replaced by a new play, or by stop) before the frame came: dropped.
    if (_stopped || _ended) return;
    // An endless playback reports every pass and goes on, unless it could not loop.
    if (!_voice || !_voice->endless || _voice->ended()) _ended = true;
    auto keep = shared_from_this();
    Event e(Event::SOUND_COMPLETE);
    dispatchEvent(e);
}

}  // namespace platform
