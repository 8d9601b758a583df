#pragma once

namespace platform {

/// Volume (may exceed 1) and pan (−1 left .. 1 right) of a sound.
class SoundTransform {
public:
    double volume = 1;
    double pan = 0;
    constexpr SoundTransform() = default;
    constexpr SoundTransform(double v, double p = 0) : volume(v), pan(p) {}
};

}  // namespace platform
