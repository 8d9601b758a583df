// Draws the walker's sprite sheet and synthesises its sound.
// Usage: walker_make_assets <game folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/geom/rectangle.hpp"
#include "platform/write_file.hpp"

namespace fs = std::filesystem;

namespace {

// 32 × 16: the hero (a face on orange) at 0, a brick wall at 16, as sheet.xml cuts them.
bool sheet(const fs::path& out) {
    // Starts fully transparent, so the one-pixel margin around the hero's 14 × 14 face stays
    // clear.
    platform::BitmapData bmp(32, 16, true, 0);
    bmp.fillRect(platform::Rectangle(1, 1, 14, 14), 0xFFE08020);
    bmp.fillRect(platform::Rectangle(4, 4, 2, 3), 0xFF202020);
    bmp.fillRect(platform::Rectangle(10, 4, 2, 3), 0xFF202020);
    bmp.fillRect(platform::Rectangle(4, 10, 8, 2), 0xFF202020);
    // The wall fills its whole 16 × 16 cell, so neighbouring wall tiles join edge to edge.
    bmp.fillRect(platform::Rectangle(16, 0, 16, 16), 0xFF884433);
    // Mortar rows at 7 and 15; the vertical joints of the upper and lower courses are offset by
    // half a brick.
    for (int y : {7, 15}) bmp.fillRect(platform::Rectangle(16, y, 16, 1), 0xFF553322);
    for (int x : {20, 28}) bmp.fillRect(platform::Rectangle(x, 0, 1, 7), 0xFF553322);
    for (int x : {16, 24}) bmp.fillRect(platform::Rectangle(x, 8, 1, 7), 0xFF553322);
    return bmp.savePng(out.string());
}

// A short falling blip: mono 16-bit PCM at 22050 Hz.
bool blip(const fs::path& out) {
    // An eighth of a second: 22050 / 8 = 2756 samples.
    constexpr int rate = 22050, count = rate / 8;
    std::vector<unsigned char> wav;
    auto tag = [&](std::string_view t) { wav.insert(wav.end(), t.begin(), t.end()); };
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<unsigned char>(v >> 8 * i & 0xFF));
    };
    tag("RIFF");
    // The RIFF size counts the bytes after this field: 36 header bytes plus 2 per sample, 36 +
    // 5512 = 5548.
    put(36 + count * 2, 4);
    tag("WAVEfmt ");
    // fmt chunk: size 16, PCM, one channel, the rate, byte rate rate × 2, block of 2 bytes, 16
    // bits.
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    tag("data");
    put(count * 2, 4);
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;
        // Pitch falls linearly from 880 Hz to 440 Hz; accumulating the phase keeps the wave
        // continuous as the frequency changes.
        phase += 2 * 3.14159265358979 * (880 - 440 * t) / rate;
        // Amplitude fades from 12000 to zero; the signed sample goes out as its bit pattern, low
        // byte first.
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::sin(phase) * (1 - t) * 12000)), 2);
    }
    // Whole or not at all: a cut file is removed.
    return platform::writeFile(out.string(), std::as_bytes(std::span(wav)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir / "sprites");
    fs::create_directories(dir / "audio");
    auto made = [](bool (*make)(const fs::path&), const fs::path& file) {
        if (make(file)) return true;
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return false;
    };
    return made(sheet, dir / "sprites/sheet.png") && made(blip, dir / "audio/blip.wav") ? 0 : 1;
}
