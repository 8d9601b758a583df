// Page after page of characters never shown before, at a large size: what the glyph
// caches hold against their budget, and the time a page takes once the budget is full.
// Sizes 130 (the game's title size: 20 000 glyphs) and 2048 (the largest: 150 glyphs);
// Noto Sans CJK where it is installed, else DejaVu Sans. Then what the heap gives back
// when the cache is emptied, against the budget, and what a window onto a wide field costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_meter.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/font.hpp"
#include "platform/display/text_field.hpp"
#include "platform/display/text_format.hpp"
#include "platform/display/text_layout.hpp"
#include "platform/geom/matrix.hpp"
#include "support/memory_cap.hpp"
#include "support/system_fonts.hpp"

namespace {

using test_support::Face;
using test_support::systemFont;

/// The font pages of new characters are drawn with: Noto Sans CJK where it is installed
/// (`cjk`), else DejaVu Sans; null, with the benchmark skipped, when neither loads.
platform::FontPtr pageFont(benchmark::State& state, bool& cjk) {
    const test_support::SystemFont& cjkFont = systemFont<Face::NotoSansCjk>();
    cjk = static_cast<bool>(cjkFont);
    platform::FontPtr font = platform::Font::fromFile((cjk ? cjkFont : systemFont<Face::DejaVuSans>()).path);
    if (!font) state.SkipWithError("no font to draw with");
    return font;
}

void glyphCachePages(benchmark::State& state) {
    bool cjk = false;
    const platform::FontPtr font = pageFont(state, cjk);
    if (!font) return;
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
    const platform::FontPtr font = platform::Font::fromFile(systemFont<Face::DejaVuSans>().path);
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

double heapMB() { return static_cast<double>(memory_cap::heapInUse()) / (1 << 20); }

/// Empties the glyph cache (but for the glyph used last) and gives back its budget.
void emptyGlyphCache() { platform::Font::setGlyphCacheBudget(platform::Font::setGlyphCacheBudget(0)); }

/// Pages of CJK at 10 to 17 px, 160 000 glyphs, drawn at whole pixels (0) or half a pixel
/// off, through cairo (1); then the cache emptied. Target: the heap it gives back within
/// the budget and 10 %.
void glyphCacheGivenBack(benchmark::State& state) {
    bool cjk = false;
    const platform::FontPtr font = pageFont(state, cjk);
    if (!font) return;
    const bool throughCairo = state.range(0) != 0;
    const platform::Matrix at(1, 0, 0, 1, throughCairo ? 0.5 : 0, throughCairo ? 0.5 : 0);
    constexpr int kPerPage = 100;
    const char32_t first = cjk ? 0x4E00 : 0x100, count = cjk ? 20000 : 0x400;
    platform::BitmapData page(kPerPage * 17 + 8, 40, true, 0);
    double givenBack = 0, counted = 0;
    for (auto _ : state) {
        emptyGlyphCache();
        for (int size = 10; size <= 17; ++size)
            for (char32_t c = 0; c < count; c += kPerPage) {
                std::string text;
                for (char32_t k = c; k < std::min<char32_t>(count, c + kPerPage); ++k) platform::appendUtf8(text, first + k);
                platform::TextField field;
                field.set_defaultTextFormat(platform::TextFormat(font->fontName, size, 0));
                field.set_width(page.width());
                field.set_height(page.height());
                field.set_text(text);
                page.draw(field, &at);
            }
        counted = static_cast<double>(platform::Font::glyphCacheBytes()) / (1 << 20);
        const double held = heapMB();
        emptyGlyphCache();
        givenBack = held - heapMB();
    }
    state.counters["cache_MB"] = counted;
    state.counters["given_back_MB"] = givenBack;
    state.counters["target_MB"] = static_cast<double>(platform::Font::kGlyphCacheBudget) * 1.1 / (1 << 20);
    state.SetLabel(std::string(cjk ? "Noto Sans CJK" : "DejaVu Sans") +
                   (throughCairo ? ", half a pixel off (cairo)" : ", whole pixels"));
}
BENCHMARK(glyphCacheGivenBack)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

/// Twenty faces of DejaVu each render one glyph at 2048 px: what the heap grows by beside
/// what the cache counts, and what stays once the cache is emptied. Target: nothing stays.
void manyFacesLargestSize(benchmark::State& state) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(test_support::kDejaVuFolder))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    if (paths.size() < 20) {
        state.SkipWithError("fewer than 20 DejaVu faces");
        return;
    }
    paths.resize(20);
    std::vector<platform::FontPtr> faces;
    for (const std::string& path : paths)
        if (platform::FontPtr f = platform::Font::fromFile(path)) faces.push_back(f);
    double growth = 0, counted = 0, left = 0;
    for (auto _ : state) {
        emptyGlyphCache();
        const double before = heapMB();
        // A glyph no other row draws at this size, so that each face renders it now.
        for (const platform::FontPtr& f : faces) f->glyph(U'W', platform::Font::kMaxPixelSize, false, false);
        growth = heapMB() - before;
        counted = static_cast<double>(platform::Font::glyphCacheBytes()) / (1 << 20);
        emptyGlyphCache();
        left = heapMB() - before - static_cast<double>(platform::Font::glyphCacheBytes()) / (1 << 20);
    }
    state.counters["growth_MB"] = growth;
    state.counters["cache_MB"] = counted;
    state.counters["left_MB"] = left;
    state.counters["target_left_MB"] = 0;
    state.SetLabel(std::to_string(faces.size()) + " faces, left: what stays beyond the last glyph");
}
BENCHMARK(manyFacesLargestSize)->Iterations(1)->Unit(benchmark::kMillisecond);

/// A field of 60 glyphs at 2048 px in a box 100 000 px wide, drawn into a 2600 px target
/// that shows two of them, every frame; the same glyphs in a box as wide as the target
/// beside it. Target: the window within twice the target-wide box.
void wideFieldWindow(benchmark::State& state) {
    const platform::FontPtr font = platform::Font::fromFile(systemFont<Face::DejaVuSans>().path);
    if (!font) {
        state.SkipWithError("no font to draw with");
        return;
    }
    constexpr int kTarget = 2600;
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";
    auto fieldOf = [&](platform::TextField& f, double width) {
        f.set_defaultTextFormat(platform::TextFormat(font->fontName, platform::Font::kMaxPixelSize, 0));
        f.set_width(width);
        f.set_height(kTarget);
        f.set_text(text);
    };
    platform::TextField box, wide;
    fieldOf(box, kTarget);
    fieldOf(wide, 100000);
    platform::BitmapData target(kTarget, kTarget, true, 0);
    target.draw(box);
    const double boxMs = bench_support::timeFrames([&] { target.draw(box); }, 5);
    target.draw(wide);
    bench_support::FrameMeter meter;
    meter.start();
    for (auto _ : state) target.draw(wide);
    state.counters["ms_per_frame"] = meter.msPerFrame(state);
    state.counters["target_wide_box_ms"] = boxMs;
    state.counters["ratio"] = meter.msPerFrame(state) / boxMs;
    state.counters["target_ratio"] = 2;
    state.SetLabel(std::to_string(text.size()) + " glyphs, 100 000 px box, 2600 px target");
}
BENCHMARK(wideFieldWindow)->Unit(benchmark::kMillisecond);

}  // namespace
