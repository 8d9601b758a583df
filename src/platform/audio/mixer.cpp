/*
 * Adds each voice's interleaved stereo samples into an output buffer and reports passes and ends.
 * mix zeroes the buffer and, under _mutex, lets mixVoice add each voice scaled by its pan gains,
 * dropping voices that were stopped, had ended or end in this buffer; it then clips the sum and,
 * after releasing _mutex, reports every finished pass and every end. _mixing keeps two mixes from
 * running at once, so the _looped and _ended scratch lists serve one mix at a time.
 */
#include "platform/audio/mixer.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform::audio {

Gains panGains(float volume, float pan) {
    // With volume 1 and pan 0.5 the gains are left 0.5, right 1.0; pan 0 leaves both sides at full
    // volume.
    return {volume * std::min(1.0f, 1.0f - pan), volume * std::min(1.0f, 1.0f + pan)};
}

bool mixVoice(Voice& voice, float* out, int frames) {
    // Still decoding: silent, waiting at its start.
    if (!voice.pcm->ready()) return false;
    const std::vector<float>& s = voice.pcm->samples;
    const std::int64_t length = voice.pcm->frames();
    const Gains g = panGains(voice.volume.load(std::memory_order_relaxed), voice.pan.load(std::memory_order_relaxed));
    std::int64_t f = voice.frame.load(std::memory_order_relaxed);
    // A pass with no frames cannot loop: it would never advance.
    if (voice.startFrame >= length) voice.passesLeft = 0;
    // An endless voice with samples restarts at frame 0 and counts its passes; any other voice
    // replays from startFrame while passesLeft lasts.
    const bool wraps = voice.endless && length > 0;
    auto wrap = [&] {
        ++voice.passesEnded;
        f = 0;
    };
    if (wraps && f >= length) wrap();  // resumed at the very end
    int done = 0;
    while (done < frames) {
        if (f >= length) {
            // Out of passes: the rest of the buffer keeps what is already there.
            if (voice.passesLeft <= 0) break;
            --voice.passesLeft;
            f = voice.startFrame;
        }
        // Limited by both the room left in the buffer and the frames left in the sound: 512 asked
        // with 100 left mixes 100, then loops.
        const std::int64_t n = std::min<std::int64_t>(frames - done, length - f);
        const float* src = s.data() + 2 * f;
        float* dst = out + 2 * done;
        for (std::int64_t k = 0; k < n; ++k) {
            dst[2 * k] += src[2 * k] * g.left;
            dst[2 * k + 1] += src[2 * k + 1] * g.right;
        }
        done += static_cast<int>(n);
        f += n;
        // An endless voice goes on from its first frame in the same buffer: no seam.
        if (wraps && f >= length) wrap();
    }
    voice.frame.store(f, std::memory_order_relaxed);
    // An endless voice with samples never ends here, since wrap always leaves f at 0.
    return f >= length && voice.passesLeft <= 0;
}

void clip(float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
}

Mixer::Mixer() {
    _voices.reserve(32);
    _ended.reserve(32);
    _looped.reserve(32);
}

void Mixer::add(std::shared_ptr<Voice> voice) {
    std::lock_guard<std::mutex> lock(_mutex);
    _voices.push_back(std::move(voice));
}

void Mixer::mix(float* out, int frames) {
    std::lock_guard<std::mutex> mixing(_mixing);
    // A negative frame count is treated as zero.
    std::memset(out, 0, sizeof(float) * 2 * static_cast<std::size_t>(std::max(0, frames)));
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::erase_if(_voices, [&](const std::shared_ptr<Voice>& v) {
            if (v->stopped() || v->ended()) return true;
            const bool ended = mixVoice(*v, out, frames);
            // A voice that wrapped is noted even when it also ended, so its passes and its end are
            // both reported.
            if (v->passesEnded > 0) _looped.push_back(v);
            if (!ended) return false;
            _ended.push_back(v);
            return true;
        });
    }
    clip(out, 2 * static_cast<std::size_t>(std::max(0, frames)));
    // The end callbacks post to the main thread; they never run under the lock.
    for (auto& v : _looped) {
        // passEnded is called once per pass, counting passesEnded down to zero.
        for (; v->passesEnded > 0; --v->passesEnded) v->passEnded();
    }
    for (auto& v : _ended) v->finish();
    _looped.clear();
    _ended.clear();
}

std::size_t Mixer::voices() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _voices.size();
}

}  // namespace platform::audio
