#pragma once
// Where voices are played: the real SDL output, or the recording device of the offscreen
// backend. Main thread only.
#include <memory>
#include <string>

#include "platform/audio/sound_transform.hpp"
#include "platform/audio/voice.hpp"

namespace platform::audio {

/// What Sound::play asked for, for devices that keep a record.
struct PlayInfo {
    std::string sound;
    double startMs = 0;
    int loops = 0;
    SoundTransform transform;
    bool music = false;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// Starts the voice; false when there is no output to play it on.
    virtual bool start(const std::shared_ptr<Voice>& voice, const PlayInfo& info) = 0;

    /// The device Sound::play uses: the installed one, otherwise the process's SDL output
    /// (opened on the first play).
    static AudioDevice& current();
    /// Makes `device` the current one until it is uninstalled.
    static void install(std::shared_ptr<AudioDevice> device);
    /// Back to the SDL output, if `device` is the installed one.
    static void uninstall(const AudioDevice* device);
};

/// Writes "Audio: <message>" to standard error.
void diagnose(const std::string& message);

}  // namespace platform::audio
