// Start-up: exec to first presented frame of the release game (veldrim) against a bare
// SDL program that opens a 384 × 640 window and presents once (bare_window), run in
// turns in the same process on the same X display. Without DISPLAY a private Xvfb is
// started for the measurement. Also times the decoding of every sound of the manifest in
// this process, the part of start-up spent on sounds. Target: the game within 1.3× of
// the bare program.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ratio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "game_process.hpp"
#include "private_display.hpp"
#include "platform/audio/sound.hpp"

#ifndef VANTREL_BIN_DIR
#define VANTREL_BIN_DIR "."
#endif

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

/// Milliseconds from fork to the program's "first frame presented" line; negative when
/// it never came.
double timeToFirstFrame(const std::string& program) {
    const Clock::time_point start = Clock::now();
    const auto [pid, err] = bench_support::startAnnouncing(program);
    if (err < 0) return -1;
    double ms = -1;
    std::string seen;
    char buf[256];
    for (ssize_t n; ms < 0 && (n = read(err, buf, sizeof buf)) > 0;) {
        seen.append(buf, static_cast<std::size_t>(n));
        if (seen.find("first frame presented") != std::string::npos) ms = msSince(start);
    }
    close(err);
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

/// Decodes every sound and music of the game's manifest; milliseconds.
double soundDecodeMs() {
    std::ifstream manifest(VANTREL_BIN_DIR "/manifest");
    std::vector<std::string> ids;
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream fields(line);
        std::string kind, id;
        if (fields >> kind >> id && (kind == "sound" || kind == "music")) ids.push_back(id);
    }
    platform::Assets::setRoot(VANTREL_BIN_DIR);
    const Clock::time_point start = Clock::now();
    for (const std::string& id : ids) benchmark::DoNotOptimize(platform::Assets::getSound(id, false));
    return msSince(start);
}

void Startup_GameAgainstBareWindow(benchmark::State& state) {
    bench_support::PrivateDisplay display;
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (neither DISPLAY nor Xvfb)");
        return;
    }
    constexpr int kRuns = 41;  // start-up times spread widely: a median of many
    std::vector<double> game, bare, decode;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            bare.push_back(timeToFirstFrame(VANTREL_BIN_DIR "/bare_window"));
            game.push_back(timeToFirstFrame(VANTREL_BIN_DIR "/veldrim"));
        }
        for (int i = 0; i < 3; ++i) decode.push_back(soundDecodeMs());
    }
    if (*std::min_element(game.begin(), game.end()) < 0 || *std::min_element(bare.begin(), bare.end()) < 0) {
        state.SkipWithError("a program showed no frame");
        return;
    }
    state.counters["game_ms"] = median(game);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(game) / median(bare);
    state.counters["target_ratio"] = 1.3;
    state.counters["sound_decode_ms"] = median(decode);
    state.counters["sound_share"] = median(decode) / median(game);
}
BENCHMARK(Startup_GameAgainstBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
