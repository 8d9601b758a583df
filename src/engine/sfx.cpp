/*
 * Sfx plays a sound on a platform channel and combines its own volume and pan with those of its
 * type group, kept in _typeTransforms: volume is multiplied, and pan is added and clamped.
 * Instances with a channel are listed per type in _typePlaying, so the static group setters can
 * push new values to each of them. play, loop and resume open a channel and call started, which
 * lists the instance and subscribes to its end. stop and the destructor unlist, unsubscribe and
 * stop the channel. Ends reported off the main thread are re-posted to it and reach the instance
 * only through the weak pointer to _self.
 */
#include "engine/sfx.hpp"

#include <algorithm>
#include <utility>

#include "core/failure.hpp"
#include "core/reflect.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/lib.hpp"

namespace vantrel {

using platform::Event;

namespace {
const vantrel::Member kSfxMembers[] = {
    reflect::prop<&Sfx::get_volume, &Sfx::set_volume>("volume"),
    reflect::prop<&Sfx::get_pan, &Sfx::set_pan>("pan"),
    reflect::prop<&Sfx::get_type, &Sfx::set_type>("type"),
    reflect::getter<&Sfx::get_playing>("playing"),
    reflect::getter<&Sfx::get_position>("position"),
    reflect::getter<&Sfx::get_length>("length"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Sfx, Object, kSfxMembers)

namespace {
double nonNegative(double v) { return v < 0 ? 0 : v; }
// Clamps pan to [-1, 1].
double unitPan(double v) { return ZOD::clamp(v, -1, 1); }
const char* nonNull(const char* source) {
    if (!source) fail("Invalid source Sound.");
    return source;
}
}  // namespace

// The asset is fetched every time; _sounds only records the latest sound for each id, overwriting
// earlier entries.
Sfx::Sfx(const std::string& source, std::function<void()> complete_) {
    _sound = platform::Assets::getSound(source);
    _sounds[source] = _sound;
    complete = std::move(complete_);
}

Sfx::Sfx(const char* source, std::function<void()> complete_) : Sfx(std::string(nonNull(source)), std::move(complete_)) {}

// try_emplace keeps the first pointer stored for an address, and the map keeps that sound alive.
Sfx::Sfx(const SoundPtr& source, std::function<void()> complete_) {
    if (!source) fail("Invalid source Sound.");
    // Every platform sound shares one class, so the object itself is the key.
    _sound = _soundObjects.try_emplace(source.get(), source).first->second;
    complete = std::move(complete_);
}

// Catches a literal null, which would otherwise be ambiguous among the string, char* and SoundPtr
// overloads.
Sfx::Sfx(std::nullptr_t, std::function<void()>) { fail("Invalid source Sound."); }

Sfx::~Sfx() {
    // Without a channel nothing is listed or subscribed.
    if (!_channel) return;
    removePlaying();
    _channel->removeEventListener(Event::SOUND_COMPLETE, _completeListener);
    _channel->stop();
}

// The platform reports milliseconds: 2500 gives 2.5.
double Sfx::get_length() const { return _sound ? _sound->length() / 1000 : 0; }

double Sfx::get_position() const { return (_channel ? _channel->position() : _position) / 1000; }

std::string Sfx::set_type(const std::string& value) {
    if (value == _type) return _type;
    // A stopped sound only records the group; play reads the group values when it starts.
    if (!_channel) {
        _type = value;
        return _type;
    }
    removePlaying();
    _type = value;
    addPlaying();
    reapplyGroup();
    return _type;
}

double Sfx::set_pan(double value) {
    value = unitPan(value);
    // While stopped, the value is not kept and the old pan is returned; play takes pan as an
    // argument instead. Example: group pan 0.5 plus 0.8 is clamped to 1.
    if (!_channel || value == _pan) return _pan;
    _pan = value;
    const double filtered = unitPan(getPan(_type) + value);
    if (filtered != _filteredPan) {
        _filteredPan = _transform.pan = filtered;
        _channel->set_soundTransform(_transform);
    }
    return _pan;
}

double Sfx::set_volume(double value) {
    value = nonNegative(value);
    // As with pan, this is ignored while stopped. Example: group volume 0.5 times 0.6 gives 0.3.
    if (!_channel || value == _volume) return _volume;
    _volume = value;
    const double filtered = nonNegative(getVolume(_type) * value);
    if (filtered != _filteredVol) {
        _filteredVol = _transform.volume = filtered;
        _channel->set_soundTransform(_transform);
    }
    return _volume;
}

void Sfx::reapplyGroup() {
    const double vol = nonNegative(getVolume(_type) * _volume);
    const double pan = unitPan(getPan(_type) + _pan);
    // The transform is sent only on change. Without a channel the values are still cached.
    if (vol == _filteredVol && pan == _filteredPan) return;
    _filteredVol = _transform.volume = vol;
    _filteredPan = _transform.pan = pan;
    if (_channel) _channel->set_soundTransform(_transform);
}

void Sfx::addPlaying() { _typePlaying[_type].push_back(this); }

// Removes only the first listing of this instance; an emptied list stays in the map.
void Sfx::removePlaying() {
    auto it = _typePlaying.find(_type);
    if (it == _typePlaying.end()) return;
    auto& list = it->second;
    if (auto at = std::find(list.begin(), list.end(), this); at != list.end()) list.erase(at);
}

void Sfx::started() {
    addPlaying();
    // The listener captures this, so stop and the destructor remove it before the channel is
    // released.
    _completeListener = _channel->addEventListener(Event::SOUND_COMPLETE, [this](Event& e) { onComplete(e); });
}

void Sfx::onComplete(Event& event) {
    if (!platform::Lib::isMainThread()) {
        // Engine state is touched on the main thread only: handled at the next frame, if
        // this Sfx still exists and still plays on the channel that ended.
        std::weak_ptr<platform::SoundChannel> from;
        // Records which channel ended, so the queued task can drop the report if the sound was
        // stopped or replayed since.
        if (auto* c = dynamic_cast<platform::SoundChannel*>(event.target)) from = c->weak_from_this();
        const bool fromChannel = event.target != nullptr;
        platform::Lib::runOnMainThread(
            [alive = std::weak_ptr<Sfx*>(_self), from = std::move(from), fromChannel] {
                auto self = alive.lock();
                if (!self) return;
                Sfx& sfx = **self;
                if (fromChannel && (!sfx._channel || from.lock() != sfx._channel)) return;
                sfx.handleComplete(fromChannel);
            });
        return;
    }
    // An event from a former channel is ignored; one with no target counts as not coming from a
    // channel.
    if (event.target && event.target != _channel.get()) return;
    handleComplete(event.target != nullptr);
}

void Sfx::handleComplete(bool fromChannel) {
    // Non-looping: stop saves the position, which is then reset. A looping sound still running
    // adopts its playback; otherwise loop restarts it at the current volume and pan.
    if (!_looping) stop();
    else if (fromChannel && _channel && _channel->running()) continueLoop();
    else loop(_volume, _pan);
    // Makes a later resume start from the beginning.
    _position = 0;
    // A copy: the callback may destroy this Sfx, and with it the member.
    if (auto callback = complete) callback();
}

void Sfx::continueLoop() {
    // The restart of loop(), except that the playback already went on from the start in
    // the mixer: the sound moves to the end of its group and takes the group's values.
    removePlaying();
    addPlaying();
    reapplyGroup();
}

void Sfx::resume() {
    if (!_sound) return;
    // A playing sound would otherwise keep its old channel running, unlisted and unstoppable.
    if (_channel) stop();
    // Starts at the saved position, repeating endlessly when looping.
    _channel = _sound->play(_position, _looping ? platform::Sound::ENDLESS : 0, _transform);
    if (_channel) started();
    _position = 0;
}

bool Sfx::stop() {
    if (!_channel) return false;
    removePlaying();
    // Saved in milliseconds, as play and get_position expect.
    _position = _channel->position();
    _channel->removeEventListener(Event::SOUND_COMPLETE, _completeListener);
    _channel->stop();
    _channel.reset();
    return true;
}

void Sfx::loop(double volume, double pan) { play(volume, pan, true); }

void Sfx::play(double volume, double pan, bool loop) {
    if (!_sound) return;
    if (_channel) stop();
    _pan = unitPan(pan);
    _volume = nonNegative(volume);
    _filteredPan = _transform.pan = unitPan(getPan(_type) + _pan);
    _filteredVol = _transform.volume = nonNegative(getVolume(_type) * _volume);
    _channel = _sound->play(0, loop ? platform::Sound::ENDLESS : 0, _transform);
    if (_channel) started();
    // Set after started, so a looping flag survives stop and resume.
    _looping = loop;
    _position = 0;
}

double Sfx::getVolume(const std::string& type) {
    auto it = _typeTransforms.find(type);
    return it == _typeTransforms.end() ? 1 : it->second.volume;
}

double Sfx::getPan(const std::string& type) {
    auto it = _typeTransforms.find(type);
    return it == _typeTransforms.end() ? 0 : it->second.pan;
}

namespace {
platform::SoundTransform& groupTransform(const std::string& type) {
    // A group is created on first use with volume 1 and pan 0, the values getVolume and getPan
    // report for unknown groups.
    return Sfx::_typeTransforms.try_emplace(type, platform::SoundTransform(1, 0)).first->second;
}

template <class F>
void eachPlaying(const std::string& type, F&& f) {
    auto it = Sfx::_typePlaying.find(type);
    if (it == Sfx::_typePlaying.end()) return;
    // reapplyGroup leaves the list unchanged while it is walked.
    for (std::size_t i = 0; i < it->second.size(); ++i) f(*it->second[i]);
}
}  // namespace

void Sfx::setVolume(const std::string& type, double volume) {
    groupTransform(type).volume = nonNegative(volume);
    eachPlaying(type, [](Sfx& s) { s.reapplyGroup(); });
}

void Sfx::setPan(const std::string& type, double pan) {
    groupTransform(type).pan = unitPan(pan);
    eachPlaying(type, [](Sfx& s) { s.reapplyGroup(); });
}

// Instances still playing are not stopped; their later removePlaying finds no list and does
// nothing.
void Sfx::staticInit() {
    _sounds.clear();
    _soundObjects.clear();
    _typePlaying.clear();
    _typeTransforms.clear();
}

}  // namespace vantrel
