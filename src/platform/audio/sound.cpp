#include "platform/audio/sound.hpp"

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/decoder.hpp"
#include "platform/audio/voice.hpp"

namespace platform {

VANTREL_DEFINE_CLASS(Sound, vantrel::Object)

static_assert(Sound::ENDLESS == audio::kEndless);

namespace {

/// The worker threads decoding music: joined by awaitDecoding, at the latest at exit.
/// While held, new work waits and starts on release.
class Decoders {
public:
    ~Decoders() { join(); }

    void start(std::function<void()> work) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_held) {
                _waiting.push_back(std::move(work));
                return;
            }
        }
        spawn(std::move(work));
    }

    void hold() {
        std::lock_guard<std::mutex> lock(_mutex);
        _held = true;
    }

    bool held() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _held;
    }

    void release() {
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _held = false;
            waiting.swap(_waiting);
        }
        for (auto& work : waiting) spawn(std::move(work));
    }

    void join() {
        release();
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            running.swap(_threads);
        }
        for (auto& t : running) t.join();
    }

private:
    void spawn(std::function<void()> work) {
        try {
            std::thread t([work] {
                work();
                audio::endDecodingThread();
            });
            std::lock_guard<std::mutex> lock(_mutex);
            _threads.push_back(std::move(t));
        } catch (const std::system_error&) {
            work();  // no thread to be had: done here
        }
    }

    std::mutex _mutex;
    bool _held = false;
    std::vector<std::function<void()>> _waiting;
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
    if (!samples && !audio::stoppedDecoding(why)) audio::diagnose(path + ": " + why + "; it stays silent");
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
    // Checked now, so a missing or broken file is reported at once; the first frame waits
    // neither for reading the samples nor for their conversion.
    std::shared_ptr<audio::SoundFile> file = audio::SoundFile::open(path, error, true);
    if (!file) return nullptr;
    auto pcm = audio::Pcm::pending();
    decoders().start([file, pcm, path] { decodeInto(*file, *pcm, path); });
    return std::make_shared<Sound>(std::move(pcm), name, music);
}

void Sound::awaitDecoding() { decoders().join(); }

void Sound::stopDecoding() {
    audio::stopDecoding(true);
    decoders().join();
    audio::stopDecoding(false);
}

void Sound::holdDecoding() { decoders().hold(); }

void Sound::releaseDecoding() { decoders().release(); }

bool Sound::decodingHeld() { return decoders().held(); }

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
    if (!_pcm->ready()) releaseDecoding();  // held work would never come otherwise
    _pcm->await();
    return audio::framesToMs(_pcm->frames());
}

}  // namespace platform
