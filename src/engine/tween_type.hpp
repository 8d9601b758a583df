#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel {

/// What a tween does when it reaches its end: stop and stay, start over, or stop and leave
/// its tweener.
enum class TweenType : std::int32_t { Persist = 0, Looping = 1, OneShot = 2 };

constexpr std::int32_t index(TweenType t) { return static_cast<std::int32_t>(t); }
constexpr std::string_view toString(TweenType t) {
    switch (t) {
        case TweenType::Persist: return "TweenType.Persist";
        case TweenType::Looping: return "TweenType.Looping";
        case TweenType::OneShot: return "TweenType.OneShot";
    }
    return "TweenType.Persist";
}

}  // namespace vantrel
