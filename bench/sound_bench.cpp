// A minute of 16-bit stereo sound decoded from WAV to the mixer's format: at the mixer's
// rate (format conversion alone) and at 48 kHz (resampled as well).
// Target: at most 500 ms per minute of sound, so that ten minutes decode within 5 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ratio>
#include <string>
#include <system_error>

#include "platform/audio/decoder.hpp"

namespace {

/// A minute of a rising tone at `rate`, written to a temporary WAV removed with the object.
struct MinuteWav {
    std::filesystem::path path;
    explicit MinuteWav(int rate)
        : path(std::filesystem::temp_directory_path() /
               ("vantrel-sound-bench-" + std::to_string(getpid()) + "-" + std::to_string(rate) + ".wav")) {
        const std::uint32_t frames = static_cast<std::uint32_t>(rate) * 60, bytes = frames * 4;
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out << "RIFF";
        u32(36 + bytes);
        out << "WAVEfmt ";
        u32(16);
        u16(1);
        u16(2);
        u32(static_cast<std::uint32_t>(rate));
        u32(static_cast<std::uint32_t>(rate) * 4);
        u16(4);
        u16(16);
        out << "data";
        u32(bytes);
        double phase = 0;
        for (std::uint32_t i = 0; i < frames; ++i) {
            phase += 2 * 3.14159265358979 * (100.0 + 10000.0 * i / frames) / rate;
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(16000 * std::sin(phase))));
            u16(v);
            u16(v);
        }
    }
    ~MinuteWav() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    MinuteWav(const MinuteWav&) = delete;
    MinuteWav& operator=(const MinuteWav&) = delete;
};

void Sound_DecodeMinuteOfWav(benchmark::State& state) {
    const MinuteWav wav(static_cast<int>(state.range(0)));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::string error;
        auto pcm = platform::audio::decodeFile(wav.path.string(), &error);
        if (!pcm) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(pcm->samples.data());
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    state.counters["ms_per_minute"] = spent.count() / static_cast<double>(state.iterations());
    state.counters["target_ms_per_minute"] = 500;
    state.SetLabel(std::to_string(state.range(0)) + " Hz");
}
BENCHMARK(Sound_DecodeMinuteOfWav)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

}  // namespace
