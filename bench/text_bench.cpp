// Text construction: every word of a universe is built as a Text (font load from the
// cache, layout, glyph rasterisation, bitmap and buffer, and in HARDWARE mode its atlas
// region). Sizes 24 and 130 are the game's word and title sizes; glyph caches are warm
// after the first iteration, as they are in the game after the first universe.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "engine/graphics/text.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/font.hpp"
#include "platform/display/text_field.hpp"

#ifndef VANTREL_BIN_DIR
#define VANTREL_BIN_DIR "."
#endif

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

/// One text field drawn into a 384 × 20 bitmap: a line of 75 characters (0) or of a
/// million (1), of which the box shows the same 75. Targets: the long line within 1 ms of
/// the short one; no allocation per draw.
void textFieldDraw(benchmark::State& state) {
    platform::Assets::setRoot(VANTREL_BIN_DIR);
    const auto font = platform::Assets::getFont("font/04B_03__.ttf");
    if (!font) {
        state.SkipWithError("the font asset is missing: build veldrim_assets");
        return;
    }
    std::string line;
    while (line.size() < (state.range(0) ? 1000000u : 75u)) line += "every word of a very long line of the log ";
    line.resize(state.range(0) ? 1000000 : 75);
    platform::TextField field;
    field.set_defaultTextFormat(platform::TextFormat(font->fontName, 16, 0xFFFFFF));
    field.set_width(384);
    field.set_height(20);
    field.set_text(line);
    platform::BitmapData target(384, 20, true, 0);
    target.draw(field);  // laid out once
    const std::uint64_t before = bench_support::allocations();
    for (int i = 0; i < 10; ++i) target.draw(field);
    state.counters["allocs_per_draw"] = static_cast<double>(bench_support::allocations() - before) / 10;
    state.counters["target_allocs"] = 0;
    for (auto _ : state) target.draw(field);
    state.SetLabel(state.range(0) ? "1 000 000 characters" : "75 characters");
}
BENCHMARK(textFieldDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
