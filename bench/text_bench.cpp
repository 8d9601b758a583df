// Text construction: every word of a universe is built as a Text (font load from the
// cache, layout, glyph rasterisation, bitmap and buffer, and in HARDWARE mode its atlas
// region). Sizes 24 and 130 are the game's word and title sizes; glyph caches are warm
// after the first iteration, as they are in the game after the first universe.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/graphics/text.hpp"
#include "engine/zod.hpp"

namespace {

using namespace vantrel;

void textConstruction(benchmark::State& state) {
    ZOD::staticInit();
    const auto mode = state.range(1) ? RenderMode::HARDWARE : RenderMode::BUFFER;
    ZOD::set_renderMode(mode);
    graphics::TextOptions options;
    options.font = "font/PetitaMedium.ttf";
    options.size = static_cast<std::int32_t>(state.range(0));
    std::int64_t pixels = 0;
    for (auto _ : state) {
        auto text = std::make_shared<graphics::Text>("universe", 0, 0, 0, 0, &options);
        pixels += text->get_width() * text->get_height();
        text->destroy();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bitmap_px"] = static_cast<double>(pixels) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.SetLabel(mode == RenderMode::HARDWARE ? "HARDWARE" : "BUFFER");
    ZOD::staticInit();
}
BENCHMARK(textConstruction)->ArgsProduct({{24, 130}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
