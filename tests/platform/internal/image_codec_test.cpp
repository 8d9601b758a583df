// The picture decoders on files from outside: every kind of PNG and JPEG decodes to the
// pixels an independent reader sees, hostile files are refused or cost their pixels and
// little more, and a quit ends a decode at its next row or scan.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "image_header_fixtures.hpp"
#include "platform/assets.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/premultiplied.hpp"
#include "platform/internal/image_codec.hpp"
#include "platform/internal/quit_signal.hpp"
#include "platform/internal/runtime.hpp"
#include "platform/internal/stored_png.hpp"
#include "support/crafted_pictures.hpp"
#include "support/file_bytes.hpp"
#include "support/memory_cap.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using platform::BitmapData;
using platform::ImageSource;
using test_support::slurp;
namespace image_codec = platform::image_codec;

std::span<const unsigned char> bytesOf(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

/// A picture decoded from memory; the pixels, empty with the reason when refused.
struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::string why;
};

Decoded decode(platform::ImageFormat format, const std::string& file, platform::StopCheck stop = nullptr) {
    Decoded d;
    ImageSource in(bytesOf(file), std::move(stop));
    const bool ok = image_codec::decode(
        format, in,
        [&](int w, int h) {
            d.width = w, d.height = h;
            d.pixels.assign(static_cast<std::size_t>(w) * h, 0);
            return d.pixels.data();
        },
        &d.why);
    if (!ok) d.pixels.clear();
    return d;
}

/// Straight 0xAARRGGBB, 40 colours of every kind of alpha: few enough for a palette.
std::uint32_t swatch(int x, int y) {
    const int i = (x / 5 + y / 4 * 7) % 40;
    static constexpr std::uint32_t kAlpha[] = {0xFF, 0xFF, 0x00, 0x80, 0x01, 0xFE, 0x33, 0xFF};
    const std::uint32_t a = kAlpha[i % 8];
    return a << 24 | static_cast<std::uint32_t>(i * 37 % 256) << 16 | static_cast<std::uint32_t>(i * 91 % 256) << 8 |
           static_cast<std::uint32_t>(255 - i * 6);
}

/// The same, grey and opaque.
std::uint32_t greySwatch(int x, int y) {
    const std::uint32_t v = static_cast<std::uint32_t>((x / 5 + y / 4 * 7) % 40 * 6);
    return 0xFF000000u | v << 16 | v << 8 | v;
}

/// Straight 16-bit samples, alpha among them, whose low bytes are not their high ones: read
/// at 8 bits, cutting and rounding disagree in about half of them.
std::array<std::uint16_t, 4> deepSwatch(int x, int y) {
    const auto hash = [](std::uint32_t v) { return static_cast<std::uint16_t>((v * 2654435761u) >> 16); };
    const auto i = static_cast<std::uint32_t>(y * 1000 + x);
    static constexpr std::uint16_t kAlpha[] = {0xFFFF, 0xFFFF, 0x0000, 0x1180, 0x0001, 0xFF7F, 0x807F, 0xFFFF};
    const std::uint16_t a = i % 3 == 0 ? hash(i * 4 + 3) : kAlpha[i % 8];
    return {hash(i * 4), hash(i * 4 + 1), hash(i * 4 + 2), a};
}

/// A PAM file of 16-bit samples, `channels` of each pixel's four (1, 2: grey and alpha).
std::string deepPam(int width, int height, int channels) {
    static constexpr const char* kTuple[] = {"", "GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
    std::string out = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
                      std::to_string(channels) + "\nMAXVAL 65535\nTUPLTYPE " + kTuple[channels] + "\nENDHDR\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto px = deepSwatch(x, y);
            for (int c = 0; c < channels; ++c) {
                const std::uint16_t v = channels <= 2 && c == 1 ? px[3] : px[static_cast<std::size_t>(c)];
                out += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
            }
        }
    return out;
}

/// What ImageMagick reads in the file (or in the `crop` of it) at 8 bits a channel,
/// premultiplied; empty when it cannot. A file of 16-bit samples goes through its stream
/// tool, whose bytes are the samples rounded to nearest, as other readers show them
/// (convert's -depth 8 rounds them down); stream hands palette and low-bit samples over
/// unscaled, so the rest go through convert.
std::vector<std::uint32_t> imageMagickReads(const fs::path& file, const fs::path& raw, bool deep,
                                            const std::string& crop = "") {
    const std::string region = crop.empty() ? "" : "-crop " + crop + " +repage ";
    const std::string command =
        deep ? "stream -map rgba -storage-type char '" + file.string() + "' '" + raw.string() + "'"
             : "convert '" + file.string() + "' " + region + "-depth 8 'rgba:" + raw.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    const std::string bytes = slurp(raw);
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + k])); };
        out.push_back(platform::premultiply(b(3) << 24 | b(0) << 16 | b(1) << 8 | b(2)));
    }
    return out;
}

TEST(ImageCodec, EveryKindOfPngAndJpegDecodesToThePixelsImageMagickReads) {
    if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "no ImageMagick to write the files";
    test_support::ScratchDir dir("vantrel-codec");
    constexpr int kW = 61, kH = 37;
    std::vector<std::uint32_t> colour, grey;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) colour.push_back(swatch(x, y)), grey.push_back(greySwatch(x, y));
    const auto source = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const auto stored = [](const std::vector<std::uint32_t>& px) {
        const auto bytes = platform::png::stored(px.data(), kW, kH);
        return std::string(bytes.begin(), bytes.end());
    };
    enum Source { Colour, Grey, DeepColour, DeepGrey };
    // The 16-bit files come from 16-bit samples: made from 8-bit ones (v × 257), they would
    // read the same cut or rounded.
    const std::string sources[] = {source("colour.png", stored(colour)), source("grey.png", stored(grey)),
                                   source("deep.pam", deepPam(kW, kH, 4)), source("deep-grey.pam", deepPam(kW, kH, 2))};
    struct Row {
        const char* what;
        Source from;
        const char* options;
        const char* out;
        int depth = 0;  // the PNG's bits a sample, where the row is about them
    } rows[] = {
        {"16-bit RGBA", DeepColour, "", "PNG64:a.png", 16},
        {"16-bit RGB", DeepColour, "-alpha off", "PNG48:b.png", 16},
        {"interlaced 16-bit RGBA", DeepColour, "-interlace PNG", "PNG64:p.png", 16},
        {"palette with transparency", Colour, "", "PNG8:c.png"},
        {"interlaced RGBA", Colour, "-interlace PNG -define png:color-type=6", "d.png"},
        {"interlaced palette", Colour, "-interlace PNG", "PNG8:e.png"},
        {"grey, 8 bits", Grey, "-define png:color-type=0 -define png:bit-depth=8", "f.png"},
        {"grey, 2 bits", Grey, "-define png:color-type=0 -define png:bit-depth=2", "g.png"},
        {"grey, 16 bits", DeepGrey, "-alpha off -define png:color-type=0 -define png:bit-depth=16", "h.png", 16},
        {"grey and alpha", Grey, "-define png:color-type=4", "i.png"},
        {"grey and alpha, 16 bits", DeepGrey, "-define png:color-type=4 -define png:bit-depth=16", "q.png", 16},
        {"JPEG 4:2:0", Colour, "-quality 85 -sampling-factor 2x2", "j.jpg"},
        {"JPEG 4:2:2", Colour, "-quality 85 -sampling-factor 2x1", "k.jpg"},
        {"JPEG 4:4:4", Colour, "-quality 95 -sampling-factor 1x1", "l.jpg"},
        {"JPEG progressive", Colour, "-quality 85 -interlace JPEG", "m.jpg"},
        {"JPEG grey", Grey, "-quality 90 -colorspace gray", "n.jpg"},
        {"JPEG CMYK", Colour, "-quality 90 -colorspace cmyk", "o.jpg"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // "PNG8:c.png": ImageMagick's kind of file, then its name.
        const std::string out = r.out;
        const std::size_t colon = out.find(':') + 1;
        const fs::path file = dir / out.substr(colon);
        ASSERT_EQ(std::system(("convert '" + sources[r.from] + "' " + r.options + " '" + out.substr(0, colon) +
                               file.string() + "'")
                                  .c_str()),
                  0);
        if (r.depth != 0) {
            ASSERT_EQ(static_cast<unsigned char>(slurp(file).at(24)), r.depth) << "the IHDR's bit depth";
        }
        const auto expected = imageMagickReads(file, dir / "raw", r.depth == 16);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(kW * kH));
        std::string why;
        const auto bmp = BitmapData::fromFile(file.string(), &why);
        ASSERT_TRUE(bmp) << why;
        ASSERT_EQ(bmp->width(), kW);
        ASSERT_EQ(bmp->height(), kH);
        int wrong = 0;
        for (int i = 0; i < kW * kH; ++i) wrong += bmp->pixels()[i] != expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(wrong, 0);
    }
}

// A progressive file holds the same coefficients as its baseline twin, only in another
// order: both decode to the same pixels, also through more scans than most files use.
TEST(ImageCodec, AProgressiveJpegDecodesToThePixelsOfItsBaselineTwin) {
    const crafted::Samples colour = crafted::pattern(96, 80, 3), grey = crafted::pattern(96, 80, 1);
    struct Row {
        const char* what;
        crafted::Samples samples;
        std::vector<jpeg_scan_info> script;
    } rows[] = {
        {"the usual progression", colour, {}},
        {"every coefficient alone, 128 scans", grey, crafted::everyCoefficientAlone(1)},
        {"a component a scan", colour, crafted::componentByComponent(3)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Decoded baseline = decode(platform::ImageFormat::Jpeg, crafted::jpeg(r.samples, 90));
        const Decoded progressive =
            decode(platform::ImageFormat::Jpeg, crafted::jpeg(r.samples, 90, r.script.empty(), r.script));
        ASSERT_EQ(progressive.why, "");
        ASSERT_EQ(baseline.pixels.size(), 96u * 80u);
        EXPECT_TRUE(progressive.pixels == baseline.pixels);
    }
}

TEST(ImageCodec, AStopEndsADecodeAtItsNextScanOrRow) {
    struct Row {
        const char* what;
        platform::ImageFormat format;
        std::string file;
    } rows[] = {
        {"progressive JPEG", platform::ImageFormat::Jpeg, crafted::jpeg(crafted::pattern(256, 256, 3), 80, true)},
        {"baseline JPEG", platform::ImageFormat::Jpeg, crafted::jpeg(crafted::pattern(256, 256, 3), 80)},
        {"PNG", platform::ImageFormat::Png, crafted::flatPng(256, 256, 0xFF102030)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The quit comes while the first look at it is answered: the next ends the decode.
        int looks = 0;
        const Decoded d = decode(r.format, r.file, [&] { return ++looks > 1; });
        EXPECT_TRUE(d.pixels.empty());
        EXPECT_EQ(d.why, platform::kImageDecodeStopped);
        EXPECT_EQ(looks, 2);
        EXPECT_EQ(decode(r.format, r.file).pixels.size(), 256u * 256u) << "undisturbed, it decodes";
    }
}

// Each file in place of the game's background, through the asset loader, in a process of
// its own whose address space is capped: refused with the reason, or decoded at the cost
// of its pixels and at most 16 MB more.
TEST(ImageCodecDeath, HostileOrHeavyFilesAsTheBackgroundAreRefusedOrCostTheirPixels) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each child makes its own file: the others' would cost it seconds.
    struct Row {
        const char* what;
        std::function<std::string()> make;
        const char* reason;     // empty: decoded
        std::uint32_t topLeft;  // when decoded
        bool decoderStarts;
    } rows[] = {
        {"progressive JPEG whose one AC scan comes 2000 times",
         [] { return crafted::repeatedScanJpeg(crafted::flat(256, 256, 1, 90), 2000); },
         "Inconsistent progression sequence", 0, true},
        {"valid JPEG of 380 scans",
         [] { return crafted::jpeg(crafted::pattern(64, 64, 3), 80, false, crafted::everyCoefficientAlone(3)); },
         "the file holds more than 256 scans", 0, true},
        {"JPEG cut short",
         [] {
             const std::string whole = crafted::jpeg(crafted::pattern(200, 200, 3), 80);
             return whole.substr(0, whole.size() / 2);
         },
         "Premature end of JPEG file", 0, true},
        {"progressive JPEG of 4200 x 4000", [] { return crafted::jpeg(crafted::flat(4200, 4000, 3, 90), 75, true); },
         "declares 4200x4000 pixels in a progressive JPEG, whose coefficients would take 50496000 bytes", 0, false},
        {"JPEG of 2400 x 1800 a component a scan",
         [] { return crafted::jpeg(crafted::flat(2400, 1800, 3, 90), 75, false, crafted::componentByComponent(3)); },
         "its scans would keep 13017600 bytes of coefficients", 0, true},
        {"1 x 1 PNG whose 36 text and profile chunks inflate to 8 MB each",
         [] { return crafted::textBombPng(36, 8 << 20, 0x123456); }, "", 0xFF123456, true},
        {"4096 x 4096 PNG of one colour", [] { return crafted::flatPng(4096, 4096, 0xFF204060); }, "", 0xFF204060, true},
        {"4096 x 4096 JPEG of one grey", [] { return crafted::jpeg(crafted::flat(4096, 4096, 1, 128), 90); }, "",
         0xFF808080, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const bool decoded = *r.reason == '\0';
        EXPECT_EXIT(
            {
                const image_fixtures::PictureFolder folder(r.make());
                // A decoded picture may add its bitmap and 16 MB; a refused one far less.
                constexpr long long kMB = 1 << 20;
                const long long cap = (decoded ? 4096LL * 4096 * 4 : 0) + 16 * kMB;
                const long long start = memory_cap::capMemory(cap);
                platform::Assets::setRoot(folder.dir.string());
                const auto bmp = platform::Assets::getBitmapData("graphics/bg.png");
                if ((bmp != nullptr) != decoded || (bmp && bmp->getPixel32(0, 0) != r.topLeft)) std::exit(2);
                if ((platform::image_codec::decodesStarted() != 0) != r.decoderStarts) std::exit(3);
                const long long peak = memory_cap::peakResident() - start;
                std::exit(memory_cap::kSanitized || peak < cap ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), decoded ? std::string() : std::string("graphics/bg.png: .*") + r.reason);
    }
}

// Photographs as an encoder writes them, each in place of the game's background in a
// process of its own whose address space is capped at the picture's budget: a baseline
// file keeps no coefficients and costs its bitmap and 16 MB; a progressive one of up to
// 16 M pixels may keep as many bytes of them as its bitmap takes, so costs it twice and
// 16 MB; beyond, it is refused with the reason before any decoder starts. The last blocks
// of the picture, at its corner, are the pixels ImageMagick reads.
TEST(ImageCodecDeath, PhotographsFromAnEncoderLoadWithinTheirBudgetOrAreRefusedWithTheReason) {
    if (std::system("command -v cjpeg >/dev/null && command -v convert >/dev/null") != 0)
        GTEST_SKIP() << "no cjpeg or ImageMagick to write and read the files";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* what;
        int width, height;
        const char* options;  // cjpeg's
        int bitmaps;          // what it may cost beside 16 MB, in bitmaps; 0: refused
        const char* reason;
    } rows[] = {
        {"baseline 4:4:4 of 8192 x 8192", 8192, 8192, "-sample 1x1", 1, ""},
        {"progressive 4:2:2 of 3840 x 2160", 3840, 2160, "-progressive -sample 2x1", 2, ""},
        {"progressive 4:2:0 of 3840 x 2160", 3840, 2160, "-progressive -sample 2x2", 2, ""},
        {"progressive 4:2:2 of 3000 x 2002, whose edges cut its last blocks", 3000, 2002, "-progressive -sample 2x1", 2,
         ""},
        {"progressive 4:4:4 of 3840 x 2160", 3840, 2160, "-progressive -sample 1x1", 0,
         "declares 3840x2160 pixels in a progressive JPEG, whose coefficients would take 49766400 bytes, more than the "
         "33177600 such a picture may hold \\(as a baseline JPEG it loads\\)"},
        {"progressive 4:2:2 of 5640 x 3172", 5640, 3172, "-progressive -sample 2x1", 0,
         "declares 5640x3172 pixels in a progressive JPEG, whose coefficients would take 71752192 bytes, more than the "
         "12582912"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(
            {
                const image_fixtures::PictureFolder folder;
                if (!crafted::cjpegPhotograph(folder.bg(), r.width, r.height, r.options)) std::exit(5);
                const int left = r.width - 16;
                const int top = r.height - 16;
                std::vector<std::uint32_t> expected;
                if (r.bitmaps) {
                    const std::string corner = "16x16+" + std::to_string(left) + "+" + std::to_string(top);
                    expected = imageMagickReads(folder.bg(), folder.dir / "raw", false, corner);
                    if (expected.size() != 16 * 16) std::exit(6);
                }
                constexpr long long kMB = 1 << 20;
                const long long cap = r.bitmaps * 4LL * r.width * r.height + 16 * kMB;
                const long long start = memory_cap::capMemory(cap);
                platform::Assets::setRoot(folder.dir.string());
                const auto bmp = platform::Assets::getBitmapData("graphics/bg.png");
                if ((bmp != nullptr) != (r.bitmaps != 0)) std::exit(2);
                if ((platform::image_codec::decodesStarted() != 0) != (r.bitmaps != 0)) std::exit(3);
                for (std::size_t i = 0; i < expected.size(); ++i)
                    if (bmp->getPixel32(left + static_cast<int>(i % 16), top + static_cast<int>(i / 16)) != expected[i])
                        std::exit(7);
                const long long peak = memory_cap::peakResident() - start;
                std::exit(memory_cap::kSanitized || peak < cap ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), r.bitmaps ? std::string() : std::string("graphics/bg.png: .*") + r.reason);
    }
}

// A quit while the background decodes: the decode ends at once, the loader says nothing,
// and the failure the missing picture brings ends the program as the quit would.
TEST(ImageCodecDeath, AQuitDuringTheBackgroundsDecodeEndsTheProgramQuietly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const image_fixtures::PictureFolder folder(crafted::jpeg(crafted::pattern(512, 512, 3), 80, true));
    const std::string root = folder.dir.string();
    EXPECT_EXIT(
        {
            platform::quit_signal::install();
            raise(SIGTERM);
            platform::Assets::setRoot(root);
            if (platform::Assets::getBitmapData("graphics/bg.png")) std::exit(2);
            platform::fatal(std::runtime_error("Cannot load the image \"graphics/bg.png\"."));
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST(ImageCodec, SavingWhereNoFileCanBeMadeFailsAndLeavesNothing) {
    test_support::ScratchDir dir("vantrel-codec");
    BitmapData b(3, 2, true, 0x80FF0000);
    EXPECT_FALSE(b.savePng((dir / "missing/folder/x.png").string()));
    EXPECT_TRUE(b.savePng((dir / "x.png").string()));
    const auto back = BitmapData::fromFile((dir / "x.png").string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPixel32(2, 1), 0x80FF0000u);
}

}  // namespace
