// Pictures from outside in place of the game's background: the release game started with
// each crafted file as graphics/bg.png, on a private X display when there is none, timed
// from fork to its first frame (or to its end, when it refuses the file), its peak
// resident memory beside the game's own with its own background; and a quit sent while
// the slowest of them decodes, timed to the program's end.
// Targets: a file is refused, or shown adding at most its bitmap's bytes plus 16 MB to the
// peak (a progressive JPEG, which keeps its coefficients beside its bitmap, twice its
// bitmap's bytes), within 1 s up to 16 M pixels and 2 s up to 64 M; a quit ends it within
// 200 ms.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <ratio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "game_process.hpp"
#include "private_display.hpp"
#include "support/crafted_pictures.hpp"

#ifndef VANTREL_BIN_DIR
#define VANTREL_BIN_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

/// A folder under the temp directory, removed with everything in it.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-picture-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path operator/(const std::string& name) const { return path / name; }
};

/// The game's folder again, with another background: the program copied (it finds its
/// assets beside its own path), every other asset linked.
class GameWith {
public:
    explicit GameWith(const std::string& background) {
        const fs::path bin = VANTREL_BIN_DIR;
        fs::copy_file(bin / "veldrim", _dir / "veldrim");
        fs::copy_file(bin / "manifest", _dir / "manifest");
        for (const auto& entry : fs::directory_iterator(bin)) {
            if (!entry.is_directory()) continue;
            const fs::path name = entry.path().filename();
            fs::create_directories(_dir / name);
            for (const auto& file : fs::directory_iterator(entry.path()))
                fs::create_symlink(file.path(), _dir / name / file.path().filename());
        }
        fs::remove(_dir / "graphics/bg.png");
        std::ofstream(_dir / "graphics/bg.png", std::ios::binary) << background;
    }
    fs::path program() const { return _dir / "veldrim"; }

private:
    TempFolder _dir;
};

struct Outcome {
    double ms = -1;        // to the first frame, or to the end when there was none
    double quitMs = -1;    // from the quit signal to the end
    long long peakKB = 0;  // the program's peak resident memory
    bool framed = false;
};

/// Runs the program to its first frame (then ends it) or to its own end; with quitAfterMs,
/// sends SIGTERM then and times the end.
Outcome run(const fs::path& program, double quitAfterMs = -1) {
    Outcome out;
    const Clock::time_point start = Clock::now();
    const auto [pid, err] = bench_support::startAnnouncing(program.string());
    if (err < 0) return out;
    std::string seen;
    Clock::time_point quitAt{};
    while (!out.framed) {
        if (quitAfterMs >= 0 && quitAt == Clock::time_point{} && msSince(start) >= quitAfterMs) {
            kill(pid, SIGTERM);
            quitAt = Clock::now();
        }
        pollfd p{err, POLLIN, 0};
        if (poll(&p, 1, 1) <= 0) continue;
        char buf[256];
        const ssize_t n = read(err, buf, sizeof buf);
        if (n <= 0) break;  // the program has ended
        seen.append(buf, static_cast<std::size_t>(n));
        out.framed = seen.find("first frame presented") != std::string::npos;
    }
    out.ms = msSince(start);
    close(err);
    if (out.framed) kill(pid, SIGKILL);
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);
    if (quitAt != Clock::time_point{}) out.quitMs = msSince(quitAt);
    out.peakKB = usage.ru_maxrss;
    return out;
}

/// The median of three runs by time; the largest peak of them.
Outcome measure(const fs::path& program) {
    std::vector<Outcome> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(run(program));
    std::sort(runs.begin(), runs.end(), [](const Outcome& a, const Outcome& b) { return a.ms < b.ms; });
    Outcome out = runs[1];
    for (const Outcome& r : runs) out.peakKB = std::max(out.peakKB, r.peakKB);
    return out;
}

struct Case {
    const char* name;
    long long pixels;  // 0: to be refused
    std::function<std::string()> make;
    int bitmaps = 1;  // what it may add beside 16 MB, in bitmaps
};

/// A photograph-like picture as Debian's cjpeg writes it; empty when it cannot.
std::string photograph(int width, int height, const char* options) {
    const TempFolder dir;
    if (!crafted::cjpegPhotograph(dir / "photo.jpg", width, height, options)) return {};
    std::ifstream in(dir / "photo.jpg", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::vector<Case>& cases() {
    using crafted::flat;
    static const std::vector<Case> all = {
        {"RepeatedAcScanJpeg_4096", 0,
         [] { return crafted::repeatedScanJpeg(flat(4096, 4096, 1, 90), 20000); }},
        {"RepeatedAcScanJpeg_1024", 0,
         [] { return crafted::repeatedScanJpeg(flat(1024, 1024, 1, 90), 20000); }},
        {"ScansOfEveryBitJpeg_2048", 0,
         [] { return crafted::jpeg(crafted::pattern(2048, 2048, 3), 90, false, crafted::everyCoefficientAlone(3, 11)); }},
        {"ScansOfEveryBitJpeg_4096", 0,
         [] { return crafted::jpeg(crafted::pattern(4096, 4096, 3), 90, false, crafted::everyCoefficientAlone(3, 11)); }},
        // The bomb beside a plain 1 x 1 picture: the game tiles a picture that small over the
        // whole window, which costs the same memory whatever the file.
        {"PlainPng_1x1", 1, [] { return crafted::flatPng(1, 1, 0xFF336699); }},
        {"TextChunkBombPng_120x8MB", 1, [] { return crafted::textBombPng(120, 7900000, 0x336699); }},
        {"FlatPng_4096", 4096LL * 4096, [] { return crafted::flatPng(4096, 4096, 0xFF336699); }},
        {"FlatPng_8192", 8192LL * 8192, [] { return crafted::flatPng(8192, 8192, 0xFF336699); }},
        {"Paeth16BitPng_8192", 0,
         [] { return crafted::flatPng(8192, 8192, 0xFF336699, {.sixteenBits = true, .filter = 4}); }},
        {"Paeth16BitPng_8192x4096", 8192LL * 4096,
         [] { return crafted::flatPng(8192, 4096, 0xFF336699, {.sixteenBits = true, .filter = 4}); }},
        {"PaethPng_8192", 8192LL * 8192, [] { return crafted::flatPng(8192, 8192, 0xFF336699, {.filter = 4}); }},
        {"InterlacedPng_8192", 8192LL * 8192,
         [] { return crafted::flatPng(8192, 8192, 0xFF336699, {.interlaced = true}); }},
        {"BaselineJpeg_4096", 4096LL * 4096, [] { return crafted::jpeg(crafted::pattern(4096, 4096, 3), 90); }},
        {"BaselineJpeg_8192", 8192LL * 8192, [] { return crafted::jpeg(crafted::pattern(8192, 8192, 3), 90); }},
        {"ProgressiveJpeg_2048", 2048LL * 2048,
         [] { return crafted::jpeg(crafted::pattern(2048, 2048, 3), 90, true); }},
        {"CjpegBaseline444Jpeg_8192", 8192LL * 8192, [] { return photograph(8192, 8192, "-sample 1x1"); }},
        {"CjpegProgressive422Jpeg_3840x2160", 3840LL * 2160,
         [] { return photograph(3840, 2160, "-progressive -sample 2x1"); }, 2},
        {"CjpegProgressive422Jpeg_5640x3172", 0, [] { return photograph(5640, 3172, "-progressive -sample 2x1"); }},
    };
    return all;
}

/// The game's own peak, with its own background: what every case is measured against.
long long ownPeakKB() {
    static const long long peak = measure(VANTREL_BIN_DIR "/veldrim").peakKB;
    return peak;
}

void Picture_AsBackground(benchmark::State& state, const Case& c) {
    bench_support::PrivateDisplay display;
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (neither DISPLAY nor Xvfb)");
        return;
    }
    const std::string file = c.make();
    if (file.empty()) {
        state.SkipWithError("the file could not be made (no cjpeg?)");
        return;
    }
    const GameWith game(file);
    Outcome out;
    for (auto _ : state) out = measure(game.program());
    const double extraMB = static_cast<double>(out.peakKB - ownPeakKB()) / 1024;
    state.counters["file_KB"] = static_cast<double>(file.size()) / 1024;
    state.counters["shown"] = out.framed ? 1 : 0;
    state.counters["ms"] = out.ms;
    state.counters["extra_MB"] = extraMB;
    if (c.pixels > 0) {
        state.counters["target_ms"] = c.pixels <= 16LL << 20 ? 1000 : 2000;
        state.counters["target_MB"] = static_cast<double>(c.pixels * 4 * c.bitmaps) / (1 << 20) + 16;
    } else {
        state.counters["target_shown"] = 0;
    }
}

// A quit while one of the slowest pictures here decodes: sent at a fifth to a half of the
// time it takes to show, all within its decode.
void Picture_QuitDuringDecode(benchmark::State& state) {
    bench_support::PrivateDisplay display;
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (neither DISPLAY nor Xvfb)");
        return;
    }
    const GameWith game(crafted::flatPng(8192, 8192, 0xFF336699, {.filter = 4}));
    const double whole = measure(game.program()).ms;
    std::vector<double> quits;
    for (auto _ : state)
        for (double at : {0.2, 0.3, 0.4, 0.5}) quits.push_back(run(game.program(), whole * at).quitMs);
    std::sort(quits.begin(), quits.end());
    state.counters["first_frame_ms"] = whole;
    state.counters["quit_ms_median"] = quits[quits.size() / 2];
    state.counters["quit_ms_worst"] = quits.back();
    state.counters["target_ms"] = 200;
}

[[maybe_unused]] const bool registered = [] {
    for (const Case& c : cases())
        benchmark::RegisterBenchmark((std::string("Picture_AsBackground/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { Picture_AsBackground(s, c); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Picture_QuitDuringDecode", Picture_QuitDuringDecode)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
