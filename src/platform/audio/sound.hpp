#pragma once
#include <memory>
#include <string>

#include "core/object.hpp"
#include "platform/audio/sound_channel.hpp"
#include "platform/audio/sound_transform.hpp"

namespace platform {

namespace audio {
struct Pcm;
}

/// A decoded sound. Every sound shares this class: tell sounds apart by identity.
class Sound : public vantrel::Object {
    VANTREL_OBJECT("platform.media.Sound")
public:
    /// `name` labels the sound in diagnostics and device records; a "music" sound is one
    /// whose completions the output reports from its own thread (as every output may).
    Sound(std::shared_ptr<const audio::Pcm> pcm, std::string name, bool music = false);

    /// Opens and checks a WAV or MP3 file; null with the reason in *error when it cannot.
    /// A sound is decoded before this returns; music, which is long, on a worker thread,
    /// which also reads a WAV's samples (its chunks are checked here). A failure there is
    /// one diagnostic line, and the music stays silent.
    static std::shared_ptr<Sound> load(const std::string& path, const std::string& name, bool music = false,
                                       std::string* error = nullptr);
    /// Waits for the worker threads of load; releases held work.
    static void awaitDecoding();
    /// Ends the decoding on the worker threads at its next run of samples, the music left
    /// silent without a word, and waits for them: the process's teardown, which a long
    /// decode must not hold up.
    static void stopDecoding();
    /// Music decoding that load starts from now on waits until releaseDecoding: a program
    /// holds it while its window opens, whose first frame the decoding's memory traffic
    /// would slow. The runtime releases it once the first frame is presented; length and
    /// awaitDecoding release it too, rather than wait for ever.
    static void holdDecoding();
    static void releaseDecoding();
    static bool decodingHeld();

    /// `loops` of play for an endless playback.
    static constexpr int ENDLESS = 2147483647;

    /// Plays from startMs with `loops` extra passes (negative: none): the channel ends and
    /// reports "soundComplete" once, after the last pass. With ENDLESS the playback goes
    /// back to the sound's beginning after every pass without a gap, reports
    /// "soundComplete" at the end of every pass and never ends by itself. A sound still
    /// decoding plays from its beginning once decoded. Null when there is no output to
    /// play on.
    std::shared_ptr<SoundChannel> play(double startMs = 0, int loops = 0, const SoundTransform& transform = {});

    /// Milliseconds (waits for a sound still decoding).
    double length() const;
    const std::string& name() const { return _name; }
    bool music() const { return _music; }

private:
    std::shared_ptr<const audio::Pcm> _pcm;
    std::string _name;
    bool _music;
};

using SoundPtr = std::shared_ptr<Sound>;

}  // namespace platform
