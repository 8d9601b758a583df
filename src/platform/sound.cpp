/*
 * Decoded PCM is shared between a Sound and every Voice it starts. A null pcm passed to the
 * constructor becomes an empty Pcm, so length and play can always dereference _pcm. load decodes a
 * file into a new Sound. play pairs a fresh SoundChannel with a Voice, hands the voice to the
 * current AudioDevice, and returns the channel. The voice's end callback holds only a weak
 * reference to that channel.
 */
#include "platform/sound.hpp"

#include "platform/audio/audio_device.hpp"
#include "platform/audio/decoder.hpp"
#include "platform/audio/voice.hpp"

namespace platform {

VANTREL_DEFINE_CLASS(Sound, vantrel::Object)

Sound::Sound(std::shared_ptr<const audio::Pcm> pcm, std::string name, bool music)
    : _pcm(pcm ? std::move(pcm) : std::make_shared<const audio::Pcm>()), _name(std::move(name)), _music(music) {}

std::shared_ptr<Sound> Sound::load(const std::string& path, const std::string& name, bool music,
                                   std::string* error) {
    audio::PcmPtr pcm = audio::decodeFile(path, error);
    // When decoding fails, load returns null, and any reason is whatever decodeFile left in
    // *error.
    if (!pcm) return nullptr;
    return std::make_shared<Sound>(std::move(pcm), name, music);
}

std::shared_ptr<SoundChannel> Sound::play(double startMs, int loops, const SoundTransform& transform) {
    auto channel = std::make_shared<SoundChannel>(transform);
    // The voice only watches its channel: whoever holds the channel decides its life.
    std::weak_ptr<SoundChannel> watched = channel;
    auto voice = std::make_shared<audio::Voice>(
        _pcm, audio::msToFrame(startMs, _pcm->frames()), loops, static_cast<float>(transform.volume),
        static_cast<float>(transform.pan), [watched] {
            // The lock fails once every owner has released the channel, and then the end is
            // reported to no one.
            if (auto c = watched.lock()) SoundChannel::reportEnded(std::move(c));
        });
    channel->_voice = voice;
    audio::PlayInfo info{_name, startMs, loops, transform, _music};
    // On refusal the local variable is the channel's only strong owner, so the channel is
    // destroyed here and a later end callback finds nothing to report.
    if (!audio::AudioDevice::current().start(voice, info)) return nullptr;
    return channel;
}

double Sound::length() const { return audio::framesToMs(_pcm->frames()); }

}  // namespace platform
