#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/bitmap_data.hpp"
#include "platform/internal/byte_order.hpp"
#include "platform/internal/stored_png.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace png = platform::png;
using platform::BitmapData;
using Bytes = std::vector<unsigned char>;

std::vector<std::uint32_t> pattern(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint32_t>(i * 2654435761u);
    return px;
}

/// The pixels as a bitmap holds them (premultiplied), through the bitmap's own setter.
std::vector<std::uint32_t> held(const std::vector<std::uint32_t>& straight, int w, int h) {
    BitmapData b(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.setPixel32(x, y, straight[static_cast<std::size_t>(y) * w + x]);
    return std::vector<std::uint32_t>(b.pixels(), b.pixels() + straight.size());
}

/// What readStored gives, or none.
std::optional<std::vector<std::uint32_t>> read(const Bytes& file) {
    std::vector<std::uint32_t> out;
    const bool ok = png::readStored(file, [&](int w, int h) {
        out.assign(static_cast<std::size_t>(w) * h, 0);
        return out.data();
    });
    return ok ? std::optional(out) : std::nullopt;
}

std::uint32_t be32(const Bytes& b, std::size_t at) { return platform::bytes::be32(b.data() + at); }

void putBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

/// Sets the CRC of the chunk that starts at `at` right again.
void fixCrc(Bytes& b, std::size_t at) {
    const std::uint32_t length = be32(b, at);
    putBe32(b, at + 8 + length, png::crc32(b.data() + at + 4, length + 4));
}

/// Sets the zlib stream's Adler-32 right again, over the stored blocks' bytes.
void fixAdler(Bytes& b, std::size_t idat) {
    const std::size_t end = idat + 8 + be32(b, idat) - 4;
    std::uint32_t a = 1, s = 0;
    for (std::size_t i = idat + 8 + 2; i < end;) {
        const std::size_t n = b[i + 1] | b[i + 2] << 8;
        for (std::size_t k = 0; k < n; ++k) {
            a = (a + b[i + 5 + k]) % 65521;
            s = (s + a) % 65521;
        }
        i += 5 + n;
    }
    putBe32(b, end, s << 16 | a);
}

constexpr std::size_t kIhdr = 8, kIdat = 8 + 25;
// In the IDAT data: the zlib header (2), the first block's header (5), then row 0.
constexpr std::size_t kRow0 = kIdat + 8 + 2 + 5;

TEST(StoredPng, ReadsBackWhatItWrotePremultiplied) {
    // One pixel; rows and pixels split across stored blocks; a tall narrow picture.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{300, 60}, std::pair{7, 5000}}) {
        const auto px = pattern(w, h);
        EXPECT_EQ(read(png::stored(px.data(), w, h)), held(px, w, h)) << w << "x" << h;
    }
}

// Every file the fast reader refuses goes to the general loader: no crash, and a valid
// PNG of another layout still loads with its own pixels.
TEST(StoredPng, RefusesEveryOtherLayoutAndDamage) {
    const auto px = pattern(300, 60);
    const Bytes good = png::stored(px.data(), 300, 60);
    struct Row {
        const char* what;
        std::function<void(Bytes&)> change;
        bool stillAPng;  // what the general loader makes of it
    } rows[] = {
        {"cut short inside the image data", [](Bytes& b) { b.resize(b.size() - 1000); }, false},
        {"without its end chunk", [](Bytes& b) { b.resize(b.size() - 12); }, true},
        {"cut inside the header", [](Bytes& b) { b.resize(40); }, false},
        {"a damaged header CRC", [](Bytes& b) { b[kIhdr + 21] ^= 1; }, false},
        {"a damaged pixel (the Adler-32 no longer agrees)", [](Bytes& b) { b[kRow0 + 9] ^= 0x40; }, false},
        {"RGB, not RGBA",
         [](Bytes& b) {
             b[kIhdr + 8 + 9] = 2;
             fixCrc(b, kIhdr);
         },
         false},
        {"a filtered row (Sub), checksums right",
         [](Bytes& b) {
             b[kRow0] = 1;
             fixAdler(b, kIdat);
             fixCrc(b, kIdat);
         },
         true},
        {"a text chunk before the image data",
         [](Bytes& b) {
             Bytes text = {0, 0, 0, 4, 't', 'E', 'X', 't', 'a', 0, 'b', 'c', 0, 0, 0, 0};
             b.insert(b.begin() + kIdat, text.begin(), text.end());
             fixCrc(b, kIdat);
         },
         true},
        {"a block whose lengths disagree",
         [](Bytes& b) {
             b[kIdat + 8 + 2 + 3] ^= 1;
             fixCrc(b, kIdat);
         },
         false},
        {"a zlib header whose window size field is 15, which every decoder refuses",
         [](Bytes& b) {
             b[kIdat + 8] = 0xF8;  // a window of 2^23 bytes; deflate has at most 32 KB
             b[kIdat + 8 + 1] = 0x00;  // the header's check bits right again
             fixCrc(b, kIdat);
         },
         false},
        {"a chunk claiming more than the file", [](Bytes& b) { putBe32(b, kIdat, 0xFFFFFFF0u); }, false},
        {"one pixel too few",
         [](Bytes& b) {
             putBe32(b, kIhdr + 8 + 4, 61);  // the rows now claim one more row than there is
             fixCrc(b, kIhdr);
         },
         false},
    };
    const test_support::ScratchDir dir;
    const std::string path = (dir / "stored_png_case.png").string();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Bytes bytes = good;
        r.change(bytes);
        EXPECT_FALSE(read(bytes));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ::testing::internal::CaptureStderr();  // libpng says what it finds wrong
        auto loaded = BitmapData::fromFile(path);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded != nullptr, r.stillAPng);
        if (loaded && std::string(r.what).find("text") != std::string::npos) {
            EXPECT_EQ(std::vector<std::uint32_t>(loaded->pixels(), loaded->pixels() + px.size()), held(px, 300, 60));
        }
    }
}

}  // namespace
