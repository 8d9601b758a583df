#pragma once
// A playable sound with a volume, a pan and a type group whose own volume and pan scale
// every member.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/object.hpp"
#include "platform/audio/sound.hpp"
#include "platform/audio/sound_channel.hpp"
#include "platform/audio/sound_transform.hpp"
#include "platform/events/event.hpp"
#include "platform/events/event_dispatcher.hpp"

namespace vantrel {

class Sfx : public Object {
    VANTREL_OBJECT("com.vantrel.Sfx")
public:
    using SoundPtr = std::shared_ptr<platform::Sound>;

    /// By asset id: the sound is fetched again for every Sfx.
    explicit Sfx(const std::string& source, std::function<void()> complete = nullptr);
    explicit Sfx(const char* source, std::function<void()> complete = nullptr);
    /// From a sound object, which is its own cache key.
    explicit Sfx(const SoundPtr& source, std::function<void()> complete = nullptr);
    explicit Sfx(std::nullptr_t, std::function<void()> complete = nullptr);
    /// Runs removePlaying while a sound plays: Sfx's own version, never a subclass's
    /// override (in C++ that part is already gone during destruction).
    ~Sfx() override;
    Sfx(const Sfx&) = delete;
    Sfx& operator=(const Sfx&) = delete;

    /// Called at every end of playback, also at each restart of a looping sound. A loop
    /// plays on in the mixer without a gap; its restart here takes over that playback.
    std::function<void()> complete;

    /// Seconds.
    virtual double get_length() const;
    /// Seconds: the channel's position while playing, otherwise the saved one.
    virtual double get_position() const;
    virtual bool get_playing() const { return static_cast<bool>(_channel); }
    virtual std::string set_type(const std::string& value);
    virtual std::string get_type() const { return _type; }
    virtual double set_pan(double value);
    virtual double get_pan() const { return _pan; }
    virtual double set_volume(double value);
    virtual double get_volume() const { return _volume; }
    virtual void removePlaying();
    virtual void addPlaying();
    /// The end of a playback. Reported off the main thread it is queued and handled at the
    /// start of the next frame; one from a channel this sound no longer plays is dropped.
    virtual void onComplete(platform::Event& event);
    /// Continues a stopped playback from the saved position (a playing one is stopped
    /// first, so it continues from where it is).
    virtual void resume();
    /// True when a playback was stopped.
    virtual bool stop();
    virtual void loop(double volume = 1, double pan = 0);
    virtual void play(double volume = 1, double pan = 0, bool loop = false);

    /// A group's volume: 1 for a group never set.
    static double getVolume(const std::string& type);
    /// A group's pan: 0 for a group never set.
    static double getPan(const std::string& type);
    static void setVolume(const std::string& type, double volume);
    static void setPan(const std::string& type, double pan);

    /// Empties the caches and groups (start-up and tests).
    static void staticInit();

    // Shared state; never destroyed, so an Sfx held in static storage may still leave its
    // group at exit.
    static inline auto& _sounds = *new std::unordered_map<std::string, SoundPtr>();
    static inline auto& _soundObjects = *new std::unordered_map<const platform::Sound*, SoundPtr>();
    static inline auto& _typePlaying = *new std::unordered_map<std::string, std::vector<Sfx*>>();
    static inline auto& _typeTransforms = *new std::unordered_map<std::string, platform::SoundTransform>();

protected:
    std::string _type;
    double _volume = 1;
    double _pan = 0;
    double _filteredVol = 0;
    double _filteredPan = 0;
    SoundPtr _sound;
    std::shared_ptr<platform::SoundChannel> _channel;
    platform::SoundTransform _transform{1, 0};
    double _position = 0;
    bool _looping = false;

private:
    /// Lists the new channel in the group and listens for its end.
    void started();
    /// The group's current values into the transform, sent when they changed.
    void reapplyGroup();
    /// fromChannel: reported by the channel, which (when looping) already went on from the start.
    void handleComplete(bool fromChannel);
    void continueLoop();
    platform::ListenerId _completeListener = 0;
    /// Watched by completions queued from other threads: expires with this Sfx.
    std::shared_ptr<Sfx*> _self = std::make_shared<Sfx*>(this);
};

}  // namespace vantrel
