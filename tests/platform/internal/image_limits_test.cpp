// Pictures from outside: only PNG and JPEG reach a decoder, and only once their header has
// been read to every field that sets the size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_header_fixtures.hpp"
#include "platform/assets.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/internal/image_codec.hpp"
#include "platform/internal/image_limits.hpp"
#include "support/memory_cap.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using image_fixtures::PictureFolder;
using image_fixtures::pngHeader;
using image_fixtures::put;
using memory_cap::capMemory;
using memory_cap::peakResident;
using platform::BitmapData;

// Writes the six-byte GIF89a signature, then width and height as two-byte little-endian values,
// then three zero bytes. For example, gifHeader(640, 480) is 13 bytes, and 640 is written as 80
// 02.
std::string gifHeader(int width, int height) {
    std::string s = "GIF89a";
    put(s, width, 2, false);
    put(s, height, 2, false);
    return s + std::string("\x00\x00\x00", 3);
}

// Writes "BM", twelve zero bytes, then three four-byte little-endian values (40, width, height)
// and sixteen more zeros, 42 bytes in all. A negative width or height keeps its two's-complement
// bits through the cast to uint32_t.
std::string bmpHeader(std::int32_t width, std::int32_t height) {
    std::string s = "BM";
    s += std::string(12, '\0');  // file size, reserved, pixel offset
    put(s, 40, 4, false);
    put(s, static_cast<std::uint32_t>(width), 4, false);
    put(s, static_cast<std::uint32_t>(height), 4, false);
    return s + std::string(16, '\0');
}

/// A JPEG segment: marker, length, payload.
std::string segment(int marker, const std::string& payload) {
    // The length counts the payload plus its own two bytes, but not the marker, and is written
    // big-endian. For example, segment(0xFE, "c") is FF FE 00 03 63.
    std::string s{'\xFF', static_cast<char>(marker)};
    put(s, payload.size() + 2, 2, true);
    return s + payload;
}

/// A frame header of `marker` (0xC0 baseline, 0xC2 progressive), the first component
/// sampled at `sampling` (high nibble horizontal: 0x21 with the others makes 4:2:2), the
/// others at 0x11.
std::string frame(int width, int height, int components = 3, int marker = 0xC0, int sampling = 0x11) {
    // The payload is a byte 8, then height before width (both big-endian), the component count,
    // and three bytes per component. For example, frame(800, 600) has a 15-byte payload and makes
    // a 17-byte segment.
    std::string f(1, 8);
    put(f, height, 2, true);
    put(f, width, 2, true);
    f.push_back(static_cast<char>(components));
    // Component ids count from 1. Only the first component takes `sampling`; the rest are fixed at
    // 0x11.
    for (int c = 0; c < components; ++c)
        f += {static_cast<char>(c + 1), static_cast<char>(c == 0 ? sampling : 0x11), 0};
    return segment(marker, f);
}

/// Start of image, `before` (segments and whatever else), then the frame header.
std::string jpeg(const std::string& before, const std::string& frameHeader) {
    // The same six-byte tail ends every file, so the frame header is always the last segment
    // before it.
    return std::string("\xFF\xD8", 2) + before + frameHeader + std::string("\xFF\xDA\x00\x02\xFF\xD9", 6);
}

// Each comment segment is five bytes, so comments(100000) puts 500000 bytes in front of the frame
// header that the size check has to walk past.
std::string comments(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += segment(0xFE, "c");
    return s;
}

// Each row goes straight to platform::checkImage in memory. The limits follow from the rows: 16384
// per side and 16384 × 4096 pixels in all, so 8193 × 8192 = 67117056 fails on area and 16385 × 1
// fails on one side. The 16-bit RGBA figure 536879104 equals (8192 × 8 + 1) × 8192, while 16-bit
// RGB at 8192 × 4096 passes. A progressive 3840 × 2160 at 4:4:4 takes 3840 × 2160 × 3 × 2 =
// 49766400 bytes of coefficients against a bitmap of × 4 = 33177600. At 4:2:2, 5640 × 3172 rounds
// up to 5648 × 3176 luma samples plus as many chroma samples, × 2 = 71752192 bytes.
TEST(ImageLimits, TheHeaderOfAPngOrJpegDeclaresTheSizeEveryOtherFormatIsRefusedByItsFirstBytes) {
    struct Row {
        const char* what;
        std::string bytes;
        std::int64_t width, height;  // 0: refused
        const char* reason;
    } rows[] = {
        {"png", pngHeader(640, 480), 640, 480, ""},
        {"png at the limits", pngHeader(16384, 4096), 16384, 4096, ""},
        {"png bomb", pngHeader(30000, 30000), 0, 0, "declares 30000x30000 pixels, more than"},
        {"png one side", pngHeader(16385, 1), 0, 0, "declares 16385x1"},
        {"png area", pngHeader(8193, 8192), 0, 0, "declares 8193x8192"},
        {"png huge", pngHeader(0xFFFFFFFFu, 0xFFFFFFFFu), 0, 0, "declares 4294967295x4294967295"},
        {"png empty", pngHeader(0, 5), 0, 0, "declares 0x5 pixels, an empty picture"},
        {"png of 16-bit RGBA at the pixel limit", pngHeader(8192, 8192, 16), 0, 0,
         "declares 8192x8192 pixels of 64 bits each, whose image data would inflate to 536879104 bytes"},
        {"png of 16-bit RGB at half the pixel limit", pngHeader(8192, 4096, 16, 2), 8192, 4096, ""},
        {"png without IHDR first", std::string("\x89PNG\r\n\x1a\n\0\0\0\0IEND", 16), 0, 0,
         "the PNG file's header is damaged"},
        {"jpeg", jpeg(comments(1), frame(800, 600)), 800, 600, ""},
        {"jpeg progressive", jpeg("", frame(800, 600, 3, 0xC2)), 800, 600, ""},
        {"jpeg after 1000 segments", jpeg(comments(1000), frame(30000, 30000)), 0, 0, "declares 30000x30000"},
        {"jpeg small after 100000 segments", jpeg(comments(100000), frame(64, 64)), 64, 64, ""},
        {"jpeg after stray and fill bytes", jpeg(std::string("junk\xFF\xFF\xFF\x00more", 12), frame(300, 200)), 300,
         200, ""},
        // A baseline file keeps no coefficients: its pixels alone are weighed.
        {"jpeg baseline of 8192 x 8192 at 4:4:4", jpeg("", frame(8192, 8192)), 8192, 8192, ""},
        {"jpeg baseline of four components at the pixel limit", jpeg("", frame(16384, 4096, 4)), 16384, 4096, ""},
        // A progressive file of up to 16 M pixels may keep as many bytes of coefficients as
        // its bitmap takes (two a pixel, edge blocks included: 4:2:2), or 12 MB where more;
        // a larger one 12 MB.
        {"jpeg progressive at 4:2:2 of 16 M pixels", jpeg("", frame(4096, 4096, 3, 0xC2, 0x21)), 4096, 4096, ""},
        {"jpeg progressive at 4:2:2 whose edges cut its last blocks", jpeg("", frame(3000, 2002, 3, 0xC2, 0x21)), 3000,
         2002, ""},
        {"jpeg progressive at 4:4:4 within 12 MB of coefficients", jpeg("", frame(1920, 1080, 3, 0xC2)), 1920, 1080,
         ""},
        {"jpeg progressive at 4:4:4 of 3840 x 2160", jpeg("", frame(3840, 2160, 3, 0xC2)), 0, 0,
         "declares 3840x2160 pixels in a progressive JPEG, whose coefficients would take 49766400 bytes, more than the "
         "33177600 such a picture may hold (as a baseline JPEG it loads)"},
        {"jpeg progressive at 4:2:2 beyond 16 M pixels", jpeg("", frame(5640, 3172, 3, 0xC2, 0x21)), 0, 0,
         "whose coefficients would take 71752192 bytes, more than the 12582912"},
        {"jpeg progressive of four components at the pixel limit", jpeg("", frame(16384, 4096, 4, 0xC2)), 0, 0,
         "whose coefficients would take 536870912 bytes, more than the 12582912"},
        {"jpeg with image data before any frame", std::string("\xFF\xD8\xFF\xDA\x00\x02\xFF\xD9", 8), 0, 0,
         "the JPEG file's header is damaged (image data before any frame header)"},
        {"jpeg cut inside a segment", std::string("\xFF\xD8\xFF\xE0\x40\x00JFIF", 10), 0, 0,
         "a segment longer than the file"},
        {"jpeg sampling factor 0", jpeg("", frame(64, 64, 3, 0xC0, 0x01)), 0, 0, "a sampling factor out of range"},
        {"jpeg with 7 components", jpeg("", frame(64, 64, 7)), 0, 0, "unreadable component count"},
        {"gif", gifHeader(640, 480), 0, 0, "not a PNG or JPEG file (it starts like a GIF)"},
        {"bmp", bmpHeader(32, 32), 0, 0, "not a PNG or JPEG file (it starts like a BMP)"},
        {"empty", "", 0, 0, "not a PNG or JPEG file (the file is empty)"},
        {"text", "no header of ours", 0, 0, "not a PNG or JPEG file (its first bytes are 6E 6F 20 68)"},
    };
    // A width of 0 marks a row that must be refused. Its reason is looked for as a substring, so a
    // row only needs the part of the message it cares about.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string why;
        // The string's bytes are passed as a pointer and size, and the refusal reason is written
        // into `why`.
        const auto header = platform::checkImage(
            {reinterpret_cast<const unsigned char*>(r.bytes.data()), r.bytes.size()}, &why);
        if (r.width == 0) {
            EXPECT_FALSE(header);
            EXPECT_NE(why.find(r.reason), std::string::npos) << why;
            continue;
        }
        // This is an ASSERT because `header` is dereferenced below, and a refused header would
        // make that invalid.
        ASSERT_TRUE(header) << why;
        EXPECT_EQ(header->size.width, r.width);
        EXPECT_EQ(header->size.height, r.height);
        // The expected format is taken from the first byte: every JPEG row starts with FF, and
        // every PNG row with the PNG signature.
        EXPECT_EQ(header->format, r.bytes[0] == '\xFF' ? platform::ImageFormat::Jpeg : platform::ImageFormat::Png);
    }
}

// Each crafted file in place of the game's background, through the asset loader, in a
// process of its own with at most 100 MB more to allocate: refused at once with the reason,
// and no decoder is ever started.
TEST(ImageLimitsDeath, HostileFilesAsTheBackgroundAreRefusedBeforeAnyDecoder) {
    // The "threadsafe" style has each EXPECT_EXIT child re-run the test binary up to this test,
    // rather than fork the current process as it stands.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // After the 1 × 1 screen comes the separator, four zero bytes, and a 30000 × 30000 frame size
    // in little-endian. The trailing bytes are kept exactly as they are.
    std::string gifFrameBomb = gifHeader(1, 1) + ",";  // a 1 x 1 screen, then a frame of 30000 x 30000
    put(gifFrameBomb, 0, 4, false);
    put(gifFrameBomb, 30000, 2, false);
    put(gifFrameBomb, 30000, 2, false);
    gifFrameBomb += std::string("\0\x02\x02\x44\x01\0;", 8);
    // Byte 10 is the first of the three bytes that gifHeader appends after width and height. It is
    // overwritten here before the table and image are appended.
    std::string gifCrash = gifHeader(16, 16);  // a global colour table, then an image of codes past it
    gifCrash[10] = static_cast<char>(0xF7);
    gifCrash += std::string(768, '\x7F') + ",";
    put(gifCrash, 0, 4, false);
    put(gifCrash, 16, 2, false);
    put(gifCrash, 16, 2, false);
    gifCrash += std::string("\0\x08\xFF", 3) + std::string(255, '\xFF') + std::string("\0;", 2);
    // The 14-byte text header is followed by 30000 and 30000 as big-endian four-byte values, then
    // 72 zero bytes.
    std::string xcf = std::string("gimp xcf v011\0", 14);
    put(xcf, 30000, 4, true);
    put(xcf, 30000, 4, true);
    xcf += std::string(72, '\0');
    struct Row {
        const char* what;
        std::string bytes;
        const char* reason;
    } rows[] = {
        {"GIF that crashes its decoder", gifCrash, "not a PNG or JPEG file \\(it starts like a GIF\\)"},
        {"GIF whose frame is 30000 x 30000 on a 1 x 1 screen", gifFrameBomb, "it starts like a GIF"},
        {"SVG of 100000 x 100000",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"><rect width=\"100%\" "
         "height=\"100%\"/></svg>",
         "it starts like an SVG or other XML"},
        {"SVG after a byte-order mark and a declaration", "\xEF\xBB\xBF\n<?xml version=\"1.0\"?><svg/>",
         "it starts like an SVG or other XML"},
        {"XCF of 30000 x 30000", xcf, "it starts like an XCF"},
        {"PNM of 30000 x 30000", "P6\n30000 30000\n255\n" + std::string(30, '\x80'), "it starts like a PNM"},
        {"BMP of 30000 x 30000", bmpHeader(30000, 30000), "it starts like a BMP"},
        {"TIFF", std::string("II*\0\x08\0\0\0", 8), "it starts like a TIFF"},
        {"JPEG whose 30000 x 30000 frame follows 1000 segments", jpeg(comments(1000), frame(30000, 30000)),
         "the image declares 30000x30000 pixels"},
        {"progressive JPEG of four components at the pixel limit", jpeg("", frame(16384, 4096, 4, 0xC2)),
         "in a progressive JPEG, whose coefficients would take"},
        {"JPEG with no frame header", std::string("\xFF\xD8") + comments(3), "the JPEG file's header is damaged"},
        {"PNG bomb", pngHeader(30000, 30000), "the image declares 30000x30000 pixels"},
    };
    // Each row gets a fresh folder with only its own bytes as the background. The root is turned
    // into a string before EXPECT_EXIT so that the child can use it.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        PictureFolder folder;
        image_fixtures::write(folder.bg(), r.bytes);
        const std::string root = folder.dir.string();
        // In the child, exit code 2 means the asset loaded or a decoder was started, 3 means peak
        // resident memory grew by 100 << 20 = 104857600 bytes or more past the figure capMemory
        // returned, and 0 means everything passed. The third argument is a regex matched against
        // the child's stderr: the asset path, then anything, then the reason. This is why the GIF
        // reason escapes its parentheses.
        EXPECT_EXIT(
            {
                constexpr long long kCap = 100 << 20;
                const long long start = capMemory(kCap);
                platform::Assets::setRoot(root);
                const bool refused = platform::Assets::getBitmapData("graphics/bg.png") == nullptr;
                if (!refused || platform::image_codec::decodesStarted() != 0) std::exit(2);
                std::exit(peakResident() - start < kCap ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), std::string("graphics/bg.png: ") + ".*" + r.reason);
    }
}

// What stays readable: a compressed PNG and a JPEG, each through its own decoder, and the
// stored PNG of the start-up pictures through none.
TEST(ImageLimits, PngAndJpegStillLoadEachThroughItsOwnDecoder) {
    const test_support::ScratchDir scratch;
    const fs::path dir = scratch.path();
    // Three pixels have a top byte of FF and the last has 80, so the comparison also covers a
    // pixel that is not opaque.
    const std::uint32_t px[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
    BitmapData source(2, 2, true, 0);
    // i % 2 and i / 2 place the four values at (0,0), (1,0), (0,1) and (1,1).
    for (int i = 0; i < 4; ++i) source.setPixel32(i % 2, i / 2, px[i]);
    ASSERT_TRUE(source.savePng((dir / "stored.png").string(), BitmapData::PngData::Stored));
    ASSERT_TRUE(source.savePng((dir / "compressed.png").string()));
    // This takes a snapshot of the decoder counter. The stored PNG must leave it unchanged, the
    // compressed PNG adds one, and the JPEG a second.
    const auto before = platform::image_codec::decodesStarted();
    auto stored = BitmapData::fromFile((dir / "stored.png").string());
    ASSERT_TRUE(stored);
    EXPECT_EQ(platform::image_codec::decodesStarted(), before);
    auto compressed = BitmapData::fromFile((dir / "compressed.png").string());
    ASSERT_TRUE(compressed);
    EXPECT_EQ(platform::image_codec::decodesStarted(), before + 1);
    // The two loads are compared with each other, so the compressed PNG must give back exactly the
    // pixels that the decoder-free path reads.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(compressed->getPixel32(i % 2, i / 2), stored->getPixel32(i % 2, i / 2));

    // Debian's ImageMagick writes the JPEG, where it is installed.
    const std::string jpegFile = (dir / "red.jpg").string();
    // If convert is missing or fails, only the JPEG half is skipped; the PNG checks above have
    // already run.
    if (std::system(("/usr/bin/convert -size 24x16 xc:'#FF0000' '" + jpegFile + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no ImageMagick to write a JPEG";
    std::string why;
    auto red = BitmapData::fromFile(jpegFile, &why);
    ASSERT_TRUE(red) << why;
    EXPECT_EQ(platform::image_codec::decodesStarted(), before + 2);
    EXPECT_EQ(red->width(), 24);
    EXPECT_EQ(red->height(), 16);
    // Bits 16 to 23 hold red. The check allows ±2 around 0xFE because the JPEG round trip need not
    // give back exactly 0xFF.
    EXPECT_NEAR(static_cast<int>(red->getPixel(5, 5) >> 16), 0xFE, 2);
}

}  // namespace
