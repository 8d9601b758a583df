#pragma once
// Image headers written by the test itself: a few dozen bytes that declare any size.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_dir.hpp"

namespace image_fixtures {

inline void put(std::string& s, std::uint64_t v, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * (bigEndian ? bytes - 1 - i : i))));
}

/// The signature and IHDR chunk of a PNG (its CRC left zero): all a decoder reads first.
/// 8-bit RGBA unless told.
inline std::string pngHeader(std::uint32_t width, std::uint32_t height, int depth = 8, int colourType = 6) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    put(s, 13, 4, true);
    s += "IHDR";
    put(s, width, 4, true);
    put(s, height, 4, true);
    s += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
    put(s, 0, 4, true);
    return s;
}

inline void write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

/// A scratch folder whose manifest lists one picture, graphics/bg.png, the game's
/// background: given bytes, it holds them.
struct PictureFolder {
    test_support::ScratchDir scratch{"vantrel-picture"};
    const std::filesystem::path dir = scratch.path();
    PictureFolder() {
        std::filesystem::create_directories(dir / "graphics");
        std::ofstream(dir / "manifest") << "image graphics/bg.png graphics/bg.png\n";
    }
    explicit PictureFolder(const std::string& bytes) : PictureFolder() { write(bg(), bytes); }
    std::filesystem::path bg() const { return dir / "graphics/bg.png"; }
};

}  // namespace image_fixtures
