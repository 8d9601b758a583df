#include "platform/audio/sound.hpp"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/decoder.hpp"
#include "platform/audio/voice.hpp"

namespace platform {

VANTREL_DEFINE_CLASS(Sound, vantrel::Object)

static_assert(Sound::ENDLESS == audio::kEndless);

namespace {

/// The worker threads decoding music: joined by awaitDecoding, at the latest at exit.
class Decoders {
public:
    ~Decoders() { join(); }
    void add(std::thread t) {
        std::lock_guard<std::mutex> lock(_mutex);
        _threads.push_back(std::move(t));
    }
    void join() {
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            running.swap(_threads);
        }
        for (auto& t : running) t.join();
    }

private:
    std::mutex _mutex;
    std::vector<std::thread> _threads;
};

Decoders& decoders() {
    static Decoders d;
    return d;
}

/// Decodes the opened file into `pcm` and publishes it, also when decoding fails (as
/// silence, with one diagnostic line).
void decodeInto(audio::SoundFile& file, audio::Pcm& pcm, const std::string& path) {
    std::string why;
    std::optional<std::vector<float>> samples;
    try {
        samples = file.decode(&why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!samples) audio::diagnose(path + ": " + why + "; it stays silent");
    pcm.publish(samples ? std::move(*samples) : std::vector<float>());
}

}  // namespace

Sound::Sound(std::shared_ptr<const audio::Pcm> pcm, std::string name, bool music)
    : _pcm(pcm ? std::move(pcm) : std::make_shared<const audio::Pcm>()), _name(std::move(name)), _music(music) {}

std::shared_ptr<Sound> Sound::load(const std::string& path, const std::string& name, bool music,
                                   std::string* error) {
    if (!music) {
        audio::PcmPtr pcm = audio::decodeFile(path, error);
        return pcm ? std::make_shared<Sound>(std::move(pcm), name, music) : nullptr;
    }
    // Checked now, so a missing or broken file is reported at once; the first frame does
    // not wait for the conversion.
    std::shared_ptr<audio::SoundFile> file = audio::SoundFile::open(path, error);
    if (!file) return nullptr;
    auto pcm = audio::Pcm::pending();
    try {
        decoders().add(std::thread([file, pcm, path] { decodeInto(*file, *pcm, path); }));
    } catch (const std::system_error&) {
        decodeInto(*file, *pcm, path);  // no thread to be had: decoded here
    }
    return std::make_shared<Sound>(std::move(pcm), name, music);
}

void Sound::awaitDecoding() { decoders().join(); }

std::shared_ptr<SoundChannel> Sound::play(double startMs, int loops, const SoundTransform& transform) {
    auto channel = std::make_shared<SoundChannel>(transform);
    // The voice only watches its channel: whoever holds the channel decides its life.
    std::weak_ptr<SoundChannel> watched = channel;
    auto voice = std::make_shared<audio::Voice>(
        _pcm, audio::msToFrame(startMs, _pcm->frames()), loops, static_cast<float>(transform.volume),
        static_cast<float>(transform.pan), [watched] {
            if (auto c = watched.lock()) SoundChannel::reportEnded(std::move(c));
        });
    channel->_voice = voice;
    audio::PlayInfo info{_name, startMs, loops, transform, _music};
    if (!audio::AudioDevice::current().start(voice, info)) return nullptr;
    return channel;
}

double Sound::length() const {
    _pcm->await();
    return audio::framesToMs(_pcm->frames());
}

}  // namespace platform
