#pragma once
#include <memory>
#include <string>

#include "core/object.hpp"
#include "platform/sound_channel.hpp"
#include "platform/sound_transform.hpp"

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

    /// Decodes a WAV or MP3 file; null with the reason in *error when it cannot.
    static std::shared_ptr<Sound> load(const std::string& path, const std::string& name, bool music = false,
                                       std::string* error = nullptr);

    /// Plays from startMs with `loops` extra passes (negative: none): the channel ends and
    /// reports "soundComplete" once, after the last pass. Null when there is no output to
    /// play on.
    std::shared_ptr<SoundChannel> play(double startMs = 0, int loops = 0, const SoundTransform& transform = {});

    /// Milliseconds.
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
