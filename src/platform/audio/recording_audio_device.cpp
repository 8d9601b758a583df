/*
 * Records each playback under _mutex and hands its voice to a private Mixer. Tests then drive the
 * sound either by render, which waits for decoding and mixes on the calling thread, or by finish,
 * which ends a playback at once. The mixer keeps its own locks, so add and mix run outside _mutex.
 */
#include "platform/audio/recording_audio_device.hpp"

#include <cstdint>
#include <utility>

namespace platform::audio {

bool RecordingAudioDevice::start(const std::shared_ptr<Voice>& voice, const PlayInfo& info) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_available) return false;
        // The play is recorded before the mixer gets the voice; an unavailable device records
        // nothing.
        _plays.push_back(Play{info, voice});
    }
    _mixer.add(voice);
    return true;
}

void RecordingAudioDevice::setAvailable(bool available) {
    std::lock_guard<std::mutex> lock(_mutex);
    _available = available;
}

std::vector<RecordingAudioDevice::Play> RecordingAudioDevice::plays() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _plays;
}

std::size_t RecordingAudioDevice::count() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _plays.size();
}

RecordingAudioDevice::Play RecordingAudioDevice::play(std::size_t index) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _plays.at(index);
}

std::size_t RecordingAudioDevice::playing() const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::size_t n = 0;
    for (const Play& p : _plays) n += !p.voice->stopped() && !p.voice->ended();
    return n;
}

bool RecordingAudioDevice::finish(std::size_t index) {
    std::shared_ptr<Voice> voice = play(index).voice;
    // Waits for decoding so frames() is final; an endless voice of an empty sound takes the finish
    // path instead.
    voice->pcm->await();
    // Outside the lock: the end callback posts to the main thread.
    if (voice->endless && voice->pcm->frames() > 0) {
        voice->frame.store(0);
        return voice->passEnded();
    }
    return voice->finish();
}

void RecordingAudioDevice::render(double ms) {
    awaitDecoding();
    // The second argument, 2^30, caps the frame count so the cast to int holds.
    const int frames = static_cast<int>(msToFrame(ms, std::int64_t{1} << 30));
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    _mixer.mix(out.data(), frames);
    std::lock_guard<std::mutex> lock(_mutex);
    // The mix is swapped in whole, so lastMix never sees a half-filled buffer.
    _mix = std::move(out);
}

void RecordingAudioDevice::awaitDecoding() const {
    std::lock_guard<std::mutex> lock(_mutex);
    for (const Play& p : _plays)
        if (!p.voice->stopped() && !p.voice->ended()) p.voice->pcm->await();
}

std::vector<float> RecordingAudioDevice::lastMix() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _mix;
}

}  // namespace platform::audio
