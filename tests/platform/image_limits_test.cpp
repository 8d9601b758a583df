/*
 * Check that the declared width and height are read from the first bytes of PNG, GIF, BMP and JPEG
 * files without decoding them, and that oversized declarations are refused. Each helper builds
 * only the leading bytes a format needs to state its size. Each row is written to a temporary
 * folder and checked for its read size and for whether oversizedImage refuses it. Last, a file of
 * no known format yields neither a size nor a refusal, and BitmapData::fromFile turns the
 * oversized PNG away with a reason that names its size.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "image_header_fixtures.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/internal/image_limits.hpp"

namespace {

namespace fs = std::filesystem;
using image_fixtures::pngHeader;
using image_fixtures::put;
using platform::BitmapData;

std::string gifHeader(int width, int height) {
    // After the six-byte signature, GIF stores the screen width and height as two-byte
    // little-endian fields.
    std::string s = "GIF89a";
    put(s, width, 2, false);
    put(s, height, 2, false);
    return s + std::string("\x00\x00\x00", 3);
}

std::string bmpHeader(std::int32_t width, std::int32_t height) {
    // A 14-byte file header, then a 40-byte info header whose first fields are its own size, the
    // width and the height.
    std::string s = "BM";
    s += std::string(12, '\0');  // file size, reserved, pixel offset
    put(s, 40, 4, false);
    put(s, static_cast<std::uint32_t>(width), 4, false);
    put(s, static_cast<std::uint32_t>(height), 4, false);
    return s + std::string(16, '\0');
}

/// A JFIF segment first, then the frame that holds the size.
std::string jpegHeader(int width, int height) {
    std::string s("\xFF\xD8\xFF\xE0", 4);
    put(s, 16, 2, true);
    s += std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
    // The SOF0 frame: its length of 11, a sample precision of 8, then the height before the width.
    s += std::string("\xFF\xC0", 2);
    put(s, 11, 2, true);
    s.push_back(8);
    put(s, height, 2, true);
    put(s, width, 2, true);
    return s + std::string("\x01\x01\x11\x00", 4);
}

TEST(ImageLimits, TheDeclaredSizeIsReadFromEachFormatsHeaderAndCheckedBeforeDecoding) {
    const fs::path dir = ::testing::TempDir();
    // The PNG rows bracket the limits: a side of 16385 is refused, and 16384 × 4096 = 67108864
    // pixels passes while 8193 × 8192 = 67117056 is refused. The BMP height of -3 marks top-down
    // rows and is read as 3. The 64-bit fields hold 0xFFFFFFFF unsigned.
    struct Row {
        const char* name;
        std::string bytes;
        std::int64_t width, height;
        bool refused;
    } rows[] = {
        {"png-bomb.png", pngHeader(30000, 30000), 30000, 30000, true},
        {"png-side.png", pngHeader(16385, 1), 16385, 1, true},
        {"png-edge.png", pngHeader(16384, 4096), 16384, 4096, false},
        {"png-area.png", pngHeader(8193, 8192), 8193, 8192, true},
        {"png-huge.png", pngHeader(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFll, 0xFFFFFFFFll, true},
        {"gif.gif", gifHeader(65535, 65535), 65535, 65535, true},
        {"gif-small.gif", gifHeader(640, 480), 640, 480, false},
        {"bmp-topdown.bmp", bmpHeader(20000, -3), 20000, 3, true},
        {"bmp-small.bmp", bmpHeader(32, 32), 32, 32, false},
        {"jpeg.jpg", jpegHeader(40000, 2), 40000, 2, true},
        {"jpeg-small.jpg", jpegHeader(800, 600), 800, 600, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        image_fixtures::write(dir / r.name, r.bytes);
        const auto size = platform::declaredImageSize((dir / r.name).string());
        // Refused files must still report their size, so every row's header has to parse.
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, r.width);
        EXPECT_EQ(size->height, r.height);
        EXPECT_EQ(platform::oversizedImage((dir / r.name).string()).has_value(), r.refused);
    }
    image_fixtures::write(dir / "unknown.bin", "no header of ours");
    EXPECT_FALSE(platform::declaredImageSize((dir / "unknown.bin").string()));
    EXPECT_FALSE(platform::oversizedImage((dir / "unknown.bin").string()));

    std::string why;
    // The size check comes before decoding, so fromFile returns null and fills why with the
    // declared size.
    EXPECT_EQ(BitmapData::fromFile((dir / "png-bomb.png").string(), &why), nullptr);
    EXPECT_NE(why.find("30000x30000"), std::string::npos) << why;
}

}  // namespace
