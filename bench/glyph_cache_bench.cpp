// Page after page of characters never shown before, at a large size: what the glyph
// caches hold against their budget, and the time a page takes once the budget is full.
// Sizes 130 (the game's title size: 20 000 glyphs) and 2048 (the largest: 150 glyphs);
// Noto Sans CJK where it is installed, else DejaVu Sans.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/font.hpp"
#include "platform/display/text_field.hpp"
#include "platform/display/text_format.hpp"
#include "platform/display/text_layout.hpp"

namespace {

constexpr const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void glyphCachePages(benchmark::State& state) {
    const bool cjk = std::filesystem::exists(kCjk);
    const platform::FontPtr font = platform::Font::fromFile(cjk ? kCjk : kSans);
    if (!font) {
        state.SkipWithError("no font to draw with");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    const int perPage = size >= 1024 ? 3 : 10;
    const int width = std::min(8192, size * perPage + 8), height = 2 * size;
    // Distinct characters page after page: CJK ideographs, or DejaVu's Latin to Cyrillic
    // (about 1 000 characters, then round again).
    const char32_t first = cjk ? 0x4E00 : 0x100, count = cjk ? 20000 : 0x400;
    char32_t next = 0;
    platform::BitmapData page(width, height, true, 0);
    for (auto _ : state) {
        std::string text;
        for (int k = 0; k < perPage; ++k, next = (next + 1) % count) platform::appendUtf8(text, first + next);
        platform::TextField field;
        field.set_defaultTextFormat(platform::TextFormat(font->fontName, size, 0));
        field.set_width(width);
        field.set_height(height);
        field.set_text(text);
        page.draw(field);
    }
    state.counters["cache_MB"] = static_cast<double>(platform::Font::glyphCacheBytes()) / (1 << 20);
    state.counters["budget_MB"] = static_cast<double>(platform::Font::kGlyphCacheBudget) / (1 << 20);
    state.SetLabel(std::string(cjk ? "Noto Sans CJK" : "DejaVu Sans") + ", " + std::to_string(perPage) +
                   " new characters a page");
}
BENCHMARK(glyphCachePages)->Arg(130)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(glyphCachePages)->Arg(2048)->Iterations(50)->Unit(benchmark::kMillisecond);

/// Fields of 40 or 60 sizes drawn every frame, more (font, size, style) keys than the
/// fonts keep size records for: each draw still takes its glyphs from the cache. Target:
/// the time per field the same for both.
void manySizesDraw(benchmark::State& state) {
    const platform::FontPtr font = platform::Font::fromFile(kSans);
    if (!font) {
        state.SkipWithError("no font to draw with");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<platform::TextField> fields(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        platform::TextField& f = fields[static_cast<std::size_t>(i)];
        f.set_defaultTextFormat(platform::TextFormat(font->fontName, 10 + i, 0));
        f.set_width(384);
        f.set_height(100);
        f.set_text("universe");
    }
    platform::BitmapData target(384, 100, true, 0);
    for (const auto& f : fields) target.draw(f);  // laid out and rendered once
    for (auto _ : state)
        for (const auto& f : fields) target.draw(f);
    state.counters["per_field"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(manySizesDraw)->Arg(40)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
