#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel {

/// BUFFER blits graphics into the screen's bitmaps; HARDWARE batches tiles.
enum class RenderMode : std::int32_t { BUFFER = 0, HARDWARE = 1 };

constexpr std::int32_t index(RenderMode m) { return static_cast<std::int32_t>(m); }
constexpr std::string_view toString(RenderMode m) {
    return m == RenderMode::BUFFER ? "RenderMode.BUFFER" : "RenderMode.HARDWARE";
}

}  // namespace vantrel
