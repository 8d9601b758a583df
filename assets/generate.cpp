// Makes the assets of a list (manifest.in, the game's; engine.manifest.in, the engine's)
// and writes their manifest lines.
// Usage: vantrel_assetgen <output folder> <list> [<manifest to write>]
// The manifest goes to <output folder>/manifest unless named. Its line n + 1 is the list's
// line n (a comment stays a comment, an asset loses its source), after a first line
// `#line 1 "<list>"`, so that the start names a bad line in the list. A bad line stops the
// tool with `<list>:<n>: …`, as the start names one. So does a file that cannot be written
// whole (a full disk, a quota): it is removed, and no manifest is written to list it.
// Everything is drawn or synthesised here from fixed seeds, so every build makes the
// same files.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <map>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/write_file.hpp"

namespace fs = std::filesystem;
using platform::BitmapData;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

// ---- Images ----

// Smooth value noise on a coarse lattice (cell pixels), deterministic per seed.
struct ValueNoise {
    int cell, cols, rows;
    std::vector<double> lattice;
    ValueNoise(int cellSize, int width, int height, unsigned seed)
        : cell(cellSize), cols(width / cellSize + 2), rows(height / cellSize + 2), lattice(cols * rows) {
        std::mt19937 rng(seed);
        for (auto& v : lattice) v = rng() / 4294967295.0 * 2.0 - 1.0;
    }
    double at(double x, double y) const {
        const double fx = x / cell, fy = y / cell;
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        auto smooth = [](double t) { return t * t * (3 - 2 * t); };
        const double tx = smooth(fx - ix), ty = smooth(fy - iy);
        auto v = [&](int cx, int cy) { return lattice[cy * cols + cx]; };
        const double top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
        const double bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
        return top + (bottom - top) * ty;
    }
};

// Warm paper: about #EEE8DC, a faint fibre texture and a barely darker rim, so black and
// dark grey words and a translucent dark ripple all read on it.
bool background(const fs::path& out) {
    constexpr int W = 384, H = 640;
    BitmapData bmp(W, H, false, 0xFFEEE8DC);
    const ValueNoise clouds(96, W, H, 7), fibres(6, W, H, 11);
    std::mt19937 grain(23);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = (x - W / 2.0) / (W / 2.0), dy = (y - H / 2.0) / (H / 2.0);
            const double shade = 2.5 * clouds.at(x, y) + 1.0 * fibres.at(x, y * 0.35) +
                                 (static_cast<int>(grain() % 5) - 2) * 0.5 - 7.0 * (dx * dx + dy * dy) * 0.5 -
                                 3.0 * y / H;
            auto channel = [&](int base) {
                return static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::lround(base + shade)), 0, 255));
            };
            bmp.setPixel32(x, y, 0xFF000000u | channel(0xEE) << 16 | channel(0xE8) << 8 | channel(0xDC));
        }
    // The first frame waits for this picture: stored, it decodes in half the time.
    return bmp.savePng(out.string(), BitmapData::PngData::Stored);
}

// A small left-pointing chevron on transparency.
bool backbutton(const fs::path& out) {
    BitmapData bmp(48, 48, true, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const double d = std::fabs(x - 16 - std::fabs(y - 24.0));
            if (d < 3.0 && x < 32) bmp.setPixel32(x, y, 0xFF454545u);
        }
    return bmp.savePng(out.string(), BitmapData::PngData::Stored);  // also read before the first frame
}

// ---- The debug console's pictograms ----

// A shape given by an inside test, anti-aliased by 4 × 4 samples per pixel, in one colour
// on transparent.
bool pictogram(const fs::path& out, int w, int h, std::uint32_t rgb, const std::function<bool(double, double)>& inside) {
    BitmapData bmp(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            if (hits) bmp.setPixel32(x, y, static_cast<std::uint32_t>(hits * 255 / 16) << 24 | rgb);
        }
    return bmp.savePng(out.string());
}

constexpr std::uint32_t kGlyph = 0xF0F0F0;  // light, for the dark button bar

bool inBox(double x, double y, double x0, double y0, double x1, double y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }
// Distance from (x, y) to the segment a-b.
double toSegment(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}
// Inside the triangle pointing right with its back at x0, from y0 to y1, tip at x1.
bool inPlayTriangle(double x, double y, double x0, double x1, double y0, double y1) {
    const double mid = (y0 + y1) / 2, half = (y1 - y0) / 2;
    return x >= x0 && x <= x1 && std::fabs(y - mid) <= half * (x1 - x) / (x1 - x0);
}

// The logo: a ring around a chevron, dark on transparent (the background multiplies it
// onto white and then inverts it, so it ends up light on the dimmed sheet).
bool consoleLogo(const fs::path& out) {
    return pictogram(out, 96, 96, 0x202020, [](double x, double y) {
        const double r = std::hypot(x - 48, y - 48);
        const bool ring = r >= 40 && r <= 46;
        const bool chevron = toSegment(x, y, 28, 30, 48, 70) <= 5 || toSegment(x, y, 68, 30, 48, 70) <= 5;
        return ring || chevron;
    });
}
// A magnifier: the debug view.
bool consoleDebug(const fs::path& out) {
    return pictogram(out, 20, 20, kGlyph, [](double x, double y) {
        const double r = std::hypot(x - 8, y - 8);
        return (r >= 3.5 && r <= 6) || toSegment(x, y, 12.5, 12.5, 17.5, 17.5) <= 1.6;
    });
}
// Lines of text: the output log.
bool consoleOutput(const fs::path& out) {
    return pictogram(out, 20, 20, kGlyph, [](double x, double y) {
        static const double ends[4] = {17, 13, 16, 10};
        for (int i = 0; i < 4; ++i)
            if (inBox(x, y, 3, 3 + 4 * i, ends[i], 5 + 4 * i)) return true;
        return false;
    });
}
bool consolePlay(const fs::path& out) {
    return pictogram(out, 20, 20, kGlyph, [](double x, double y) { return inPlayTriangle(x, y, 5, 16, 3, 17); });
}
bool consolePause(const fs::path& out) {
    return pictogram(out, 20, 20, kGlyph,
                     [](double x, double y) { return inBox(x, y, 5, 3, 8.5, 17) || inBox(x, y, 11.5, 3, 15, 17); });
}
// One frame on: a triangle up against a bar.
bool consoleStep(const fs::path& out) {
    return pictogram(out, 20, 20, kGlyph,
                     [](double x, double y) { return inPlayTriangle(x, y, 3, 12.5, 3, 17) || inBox(x, y, 13.5, 3, 16.5, 17); });
}
// The layer rows' check boxes, 16 × 16: an outlined box, ticked when shown.
bool checkBox(const fs::path& out, bool ticked) {
    return pictogram(out, 16, 16, kGlyph, [ticked](double x, double y) {
        const bool frame = inBox(x, y, 1, 1, 15, 15) && !inBox(x, y, 2.5, 2.5, 13.5, 13.5);
        const bool tick = ticked && (toSegment(x, y, 4, 8, 7, 11.5) <= 1.2 || toSegment(x, y, 7, 11.5, 12, 4.5) <= 1.2);
        return frame || tick;
    });
}
bool consoleVisible(const fs::path& out) { return checkBox(out, true); }
bool consoleHidden(const fs::path& out) { return checkBox(out, false); }

// ---- Sounds: mono 16-bit PCM at 44100 Hz ----

using Samples = std::vector<double>;

Samples silence(double seconds) { return Samples(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0); }

// Scales so that the loudest sample reaches peak (of full scale).
void normalise(Samples& s, double peak) {
    double top = 0;
    for (double v : s) top = std::max(top, std::fabs(v));
    if (top > 0)
        for (double& v : s) v *= peak / top;
}

// Quiet ends: a raised-cosine fade over the first and last seconds given.
void fadeEnds(Samples& s, double inSeconds, double outSeconds) {
    const std::size_t in = static_cast<std::size_t>(inSeconds * kRate), out = static_cast<std::size_t>(outSeconds * kRate);
    for (std::size_t i = 0; i < in && i < s.size(); ++i) s[i] *= 0.5 - 0.5 * std::cos(kPi * i / in);
    for (std::size_t i = 0; i < out && i < s.size(); ++i) s[s.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * i / out);
}

// The samples as a WAV file; false, leaving none, when it cannot be written whole.
bool writeWav(const fs::path& out, const Samples& s) {
    const auto bytes = static_cast<std::uint32_t>(s.size() * 2);
    std::vector<unsigned char> wav;
    wav.reserve(44 + bytes);
    auto tag = [&](std::string_view t) { wav.insert(wav.end(), t.begin(), t.end()); };
    auto le = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) wav.push_back(static_cast<unsigned char>(v >> 8 * i));
    };
    tag("RIFF");
    le(36 + bytes, 4);
    tag("WAVEfmt ");
    le(16, 4);
    le(1, 2);  // PCM
    le(1, 2);  // mono
    le(kRate, 4);
    le(kRate * 2, 4);
    le(2, 2);
    le(16, 2);
    tag("data");
    le(bytes, 4);
    for (double v : s) le(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767))), 2);
    return platform::writeFile(out.string(), std::as_bytes(std::span(wav)));
}

// Soft filtered noise: white noise through a one-pole low-pass whose cutoff (Hz) may move.
Samples breath(std::size_t n, unsigned seed, const std::function<double(double)>& cutoffAt) {
    std::mt19937 rng(seed);
    Samples s(n);
    double low = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double white = rng() / 4294967295.0 * 2.0 - 1.0;
        const double a = 1.0 - std::exp(-2 * kPi * cutoffAt(static_cast<double>(i) / kRate) / kRate);
        low += a * (white - low);
        s[i] = low;
    }
    return s;
}

// One struck note: partials (ratio, level, decay seconds) under a short soft attack.
void strike(Samples& s, double at, double freq, double level) {
    struct Partial {
        double ratio, amp, decay;
    };
    static const Partial partials[] = {{1.0, 1.0, 0.9}, {2.0, 0.28, 0.45}, {3.0, 0.08, 0.25}, {1.0025, 0.5, 1.2}};
    const std::size_t start = static_cast<std::size_t>(at * kRate);
    for (std::size_t i = start; i < s.size(); ++i) {
        const double t = static_cast<double>(i - start) / kRate;
        const double attack = t < 0.012 ? 0.5 - 0.5 * std::cos(kPi * t / 0.012) : 1.0;
        double v = 0;
        for (const auto& p : partials) v += p.amp * std::exp(-t / p.decay) * std::sin(2 * kPi * freq * p.ratio * t);
        s[i] += level * attack * v;
    }
}

// The start chime: a rising fifth, then the octave, left to ring out.
bool chime(const fs::path& out) {
    Samples s = silence(1.6);
    strike(s, 0.00, 659.26, 0.8);  // E5
    strike(s, 0.14, 987.77, 0.6);  // B5
    strike(s, 0.30, 1318.5, 0.35);  // E6
    fadeEnds(s, 0.002, 0.25);
    normalise(s, 0.55);
    return writeWav(out, s);
}

// A gliding tone from f0 to f1 (exponential) with the breath underneath, both shaped by env.
Samples glide(double seconds, double f0, double f1, double noiseLevel, unsigned seed,
              const std::function<double(double)>& env, const std::function<double(double)>& cutoff) {
    Samples s = silence(seconds);
    const Samples air = breath(s.size(), seed, cutoff);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate, k = t / seconds;
        phase += 2 * kPi * f0 * std::pow(f1 / f0, k) / kRate;
        s[i] = env(k) * (std::sin(phase) + 0.25 * std::sin(2 * phase) + noiseLevel * air[i]);
    }
    return s;
}

// The return cue: a breath that falls away under a tone gliding down an octave.
bool backCue(const fs::path& out) {
    Samples s = glide(
        0.55, 784.0, 392.0, 3.0, 31, [](double k) { return std::sin(kPi * std::pow(k, 0.6)) * (1 - 0.6 * k); },
        [](double t) { return 2400.0 - 3600.0 * t; });
    fadeEnds(s, 0.004, 0.05);
    normalise(s, 0.5);
    return writeWav(out, s);
}

// The opening cue (encoded to MP3 by the build): a quick rising breath and tone.
bool openCue(const fs::path& out) {
    Samples s = glide(
        0.3, 440.0, 880.0, 2.5, 37, [](double k) { return std::pow(std::sin(kPi * std::pow(k, 0.4)), 2.0); },
        [](double t) { return 900.0 + 9000.0 * t; });
    fadeEnds(s, 0.003, 0.04);
    normalise(s, 0.5);
    return writeWav(out, s);
}

// The ambient loop: four slow chords, each note two detuned voices with soft overtones,
// crossfading in turn under a gentle swell. Every frequency and every envelope repeats a
// whole number of times in the loop, so its last sample runs smoothly into its first.
bool music(const fs::path& out) {
    constexpr double kLoop = 40.0;  // seconds
    constexpr int kChords = 4;
    const std::size_t n = static_cast<std::size_t>(kLoop * kRate);
    auto onGrid = [](double f) { return std::round(f * kLoop) / kLoop; };  // whole cycles per loop
    static const double chords[kChords][4] = {
        {220.00, 329.63, 493.88, 523.25},  // A E B C
        {174.61, 261.63, 392.00, 440.00},  // F C G A
        {261.63, 329.63, 392.00, 587.33},  // C E G D
        {196.00, 293.66, 440.00, 493.88},  // G D A B
    };
    // Chord c sounds fully over most of its quarter and crossfades over `ramp` seconds.
    auto weight = [&](int c, double t) {
        constexpr double ramp = 3.0, span = kLoop / kChords;
        double d = std::fabs(std::fmod(t - (c + 0.5) * span + 1.5 * kLoop, kLoop) - kLoop / 2);  // circular
        const double edge = span / 2 - ramp / 2;
        if (d <= edge) return 1.0;
        if (d >= edge + ramp) return 0.0;
        return 0.5 + 0.5 * std::cos(kPi * (d - edge) / ramp);
    };
    Samples s(n, 0.0), gain(n);
    static const double overtones[][2] = {{1.0, 1.0}, {2.0, 0.3}, {3.0, 0.1}};  // ratio, level
    std::mt19937 rng(41);  // phases and detunings, so that the voices never swell together
    for (int c = 0; c < kChords; ++c) {
        for (std::size_t i = 0; i < n; ++i) gain[i] = weight(c, static_cast<double>(i) / kRate);
        for (double f : chords[c])
            for (const auto& o : overtones)
                for (int voice = 0; voice < 2; ++voice) {  // the second one beats slowly against the first
                    const double detune = voice ? (2 + rng() % 4) / kLoop : 0.0;
                    const double phase = rng() / 4294967295.0 * 2 * kPi;
                    const double amp = o[1] * (voice ? 0.7 : 1.0);
                    // A recurrent oscillator (cos, sin) turned by a fixed rotation per sample,
                    // set to the exact phase wherever the chord comes back in.
                    const double w = 2 * kPi * (onGrid(f * o[0]) + detune) / kRate, cr = std::cos(w), sr = std::sin(w);
                    double x = 1, y = 0;
                    bool synced = false;
                    for (std::size_t i = 0; i < n; ++i) {
                        if (gain[i] <= 0) {
                            synced = false;
                            continue;
                        }
                        if (!synced || (i & 8191) == 0) {
                            x = std::cos(w * static_cast<double>(i) + phase);
                            y = std::sin(w * static_cast<double>(i) + phase);
                            synced = true;
                        }
                        s[i] += gain[i] * amp * y;
                        const double nx = x * cr - y * sr;
                        y = x * sr + y * cr;
                        x = nx;
                    }
                }
    }
    // A low drone on A and a swell every ten seconds.
    const double drone = onGrid(110.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] = (s[i] + 0.9 * std::sin(2 * kPi * drone * t)) * (1.0 + 0.15 * std::sin(2 * kPi * t / 10.0));
    }
    normalise(s, 0.5);
    return writeWav(out, s);
}

// ---- Files of packages ----

// Copied byte for byte; false when the source is no regular file that can be read whole.
bool copyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(from, ec);
    if (ec) return false;
    std::vector<char> bytes(static_cast<std::size_t>(size));
    std::ifstream in(from, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    return platform::writeFile(to.string(), std::as_bytes(std::span(bytes)));
}

const std::map<std::string, std::function<bool(const fs::path&)>> generators = {
    {"background", background}, {"backbutton", backbutton}, {"chime", chime},
    {"back", backCue},          {"open", openCue},          {"music", music},
    {"console_logo", consoleLogo},       {"console_debug", consoleDebug}, {"console_output", consoleOutput},
    {"console_play", consolePlay},       {"console_pause", consolePause}, {"console_step", consoleStep},
    {"console_visible", consoleVisible}, {"console_hidden", consoleHidden},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <output folder> <list> [<manifest to write>]\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    // The list is named as it was given, as a compiler names a source: the build gives it
    // relative to the engine's tree, so no manifest holds the folders it was built in.
    const std::string list = fs::path(argv[2]).lexically_normal().string();
    const fs::path manifestFile = argc == 4 ? fs::path(argv[3]) : out / "manifest";
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", list.c_str());
        return 1;
    }
    std::ostringstream manifest;
    manifest << "#line 1 \"" << list << "\"\n";
    std::string line;
    int number = 0, failures = 0;
    auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "%s:%d: %s\n", list.c_str(), number, what.c_str());
        ++failures;
    };
    while (std::getline(in, line)) {
        // Some editors start a file with a byte-order mark: no part of its first line.
        if (++number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        std::istringstream words(line);
        std::string kind, id, path, source;
        if (!(words >> kind) || kind[0] == '#') {
            manifest << line << '\n';
            continue;
        }
        if (!(words >> id >> path >> source)) {
            fail("not '<kind> <identifier> <path> <source>': " + line.substr(0, line.find_last_not_of('\r') + 1));
            continue;
        }
        const fs::path target = out / path;
        fs::create_directories(target.parent_path());
        bool ok = false;
        auto generate = [&](const std::string& name, const fs::path& file) {
            auto it = generators.find(name);
            return it != generators.end() && it->second(file);
        };
        if (source.starts_with("gen:")) {
            ok = generate(source.substr(4), target);
        } else if (source.starts_with("encode:")) {
            // Written as WAV beside the target; the build encodes it to the target.
            ok = generate(source.substr(7), fs::path(target).replace_extension(".wav"));
        } else if (source.starts_with("copy:")) {
            ok = copyFile(source.substr(5), target);
        }
        if (!ok) {
            fail("cannot make asset " + id + " from " + source);
            continue;
        }
        manifest << kind << ' ' << id << ' ' << path << '\n';
    }
    if (failures) return 1;
    fs::create_directories(manifestFile.parent_path());
    const std::string text = manifest.str();
    if (!platform::writeFile(manifestFile.string(), std::as_bytes(std::span(text)))) {
        std::fprintf(stderr, "cannot write %s\n", manifestFile.c_str());
        return 1;
    }
    return 0;
}
