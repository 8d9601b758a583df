#include "platform/internal/stored_png.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/display/premultiplied.hpp"
#include "platform/internal/byte_order.hpp"
#include "platform/internal/image_limits.hpp"

namespace platform::png {

std::uint32_t crc32(const unsigned char* p, std::size_t n) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace {

using Bytes = std::vector<unsigned char>;

/// Adler-32 carried over several runs of bytes.
struct Adler32 {
    std::uint32_t a = 1, b = 0;
    void add(const unsigned char* p, std::size_t n) {
        while (n > 0) {
            // 5552 bytes is the most b can take before the modulo without overflowing.
            const std::size_t run = std::min<std::size_t>(n, 5552);
            for (std::size_t i = 0; i < run; ++i) {
                a += p[i];
                b += a;
            }
            a %= 65521;
            b %= 65521;
            p += run;
            n -= run;
        }
    }
    std::uint32_t value() const { return b << 16 | a; }
};

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

/// Unfiltered RGBA rows, fed in runs that may split a pixel or a row anywhere.
class RowReader {
public:
    RowReader(std::uint32_t* out, std::size_t pixels, std::size_t rowBytes)
        : _out(out), _left(pixels), _rowBytes(rowBytes) {}

    bool feed(const unsigned char* p, std::size_t n) {
        while (n > 0) {
            if (_col == 0) {
                if (*p != 0) return false;  // a filtered row
                ++p, --n, _col = 1;
                continue;
            }
            if (_have == 0) {  // whole pixels straight from the run
                const std::size_t whole = std::min(n, _rowBytes - _col) / 4;
                if (whole > _left) return false;
                for (std::size_t i = 0; i < whole; ++i, p += 4) *_out++ = pixel(p);
                _left -= whole, n -= whole * 4, _col += whole * 4;
                if (_col == _rowBytes) _col = 0;
                if (whole > 0) continue;
            }
            _part[_have++] = *p++, --n, ++_col;
            if (_have == 4) {
                if (_left == 0) return false;
                *_out++ = pixel(_part), --_left, _have = 0;
            }
            if (_col == _rowBytes) _col = 0;
        }
        return true;
    }
    bool done() const { return _left == 0 && _col == 0 && _have == 0; }

private:
    static std::uint32_t pixel(const unsigned char* p) {
        return premultiply(std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }

    std::uint32_t* _out;
    std::size_t _left, _rowBytes, _col = 0;
    unsigned char _part[4] = {};
    int _have = 0;
};

void putBe32(Bytes& out, std::uint32_t v) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    bytes::storeBe32(out.data() + at, v);
}

void chunk(Bytes& out, std::string_view type, std::span<const unsigned char> data) {
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, crc32(out.data() + typeAt, out.size() - typeAt));
}

/// The zlib stream of `raw` in stored blocks of at most 65535 bytes. Sized up front and
/// written in place, so that g++ sees the writes fit: grown by push_back and insert, it
/// drew false overflow warnings.
Bytes storedZlib(const Bytes& raw) {
    const std::size_t blocks = raw.empty() ? 1 : (raw.size() + 65534) / 65535;
    Bytes z(2 + blocks * 5 + raw.size() + 4);
    unsigned char* p = z.data();
    *p++ = 0x78, *p++ = 0x01;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        *p++ = at + n == raw.size() ? 1 : 0;  // last block flag, type 00
        *p++ = static_cast<unsigned char>(n & 0xFF);
        *p++ = static_cast<unsigned char>(n >> 8);
        *p++ = static_cast<unsigned char>(~n & 0xFF);
        *p++ = static_cast<unsigned char>((~n >> 8) & 0xFF);
        p = std::copy_n(raw.data() + at, n, p);
        at += n;
    } while (at < raw.size());
    Adler32 adler;
    adler.add(raw.data(), raw.size());
    bytes::storeBe32(p, adler.value());
    return z;
}

}  // namespace

std::vector<unsigned char> stored(const std::uint32_t* argb, int width, int height) {
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * 4));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            for (int shift : {16, 8, 0, 24}) raw.push_back(static_cast<unsigned char>(p >> shift));
        }
    }
    // Width, height, then 8-bit RGBA, deflate, no filter, no interlace. A fixed-size array,
    // whose size g++ sees: grown as a vector, it drew a false overflow warning.
    std::array<unsigned char, 13> header = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
    bytes::storeBe32(header.data(), static_cast<std::uint32_t>(width));
    bytes::storeBe32(header.data() + 4, static_cast<std::uint32_t>(height));
    Bytes out(std::begin(kSignature), std::end(kSignature));
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", storedZlib(raw));
    chunk(out, "IEND", {});
    return out;
}

bool readStored(ImageSource& file, const std::function<std::uint32_t*(int, int)>& place) {
    using bytes::be32;
    // Signature, IHDR (8-bit RGBA, deflate, no filter method, no interlace), IDAT's header.
    static constexpr unsigned char kRgba[5] = {8, 6, 0, 0, 0};
    constexpr std::size_t kIdat = 8 + 25;
    unsigned char head[kIdat + 8];
    if (file.size() < kIdat + 12 + 12 || !file.read(head, sizeof head) || std::memcmp(head, kSignature, 8) != 0)
        return false;
    const unsigned char* ihdr = head + 8;
    if (be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0 || std::memcmp(ihdr + 16, kRgba, 5) != 0 ||
        crc32(ihdr + 4, 17) != be32(ihdr + 21))
        return false;
    const std::uint32_t w = be32(ihdr + 8), h = be32(ihdr + 12);
    const unsigned char* idat = head + kIdat;
    const std::uint64_t length = be32(idat);
    // IEND right after the one IDAT, and then the file's end.
    if (w == 0 || h == 0 || !withinImageLimits(ImageSize{w, h}) || std::memcmp(idat + 4, "IDAT", 4) != 0 ||
        file.size() != kIdat + 12 + length + 12)
        return false;
    // The zlib stream: its header (deflate with a window of at most 32 KB, no preset
    // dictionary), stored blocks, Adler-32.
    unsigned char z[2];
    if (length < 6 || !file.read(z, 2) || (z[0] & 0x0F) != 8 || (z[0] >> 4) > 7 || (z[0] << 8 | z[1]) % 31 != 0 ||
        (z[1] & 0x20))
        return false;
    std::uint32_t* out = place(static_cast<int>(w), static_cast<int>(h));
    if (!out) return false;
    RowReader rows(out, std::size_t{w} * h, 1 + std::size_t{w} * 4);
    Adler32 adler;
    std::uint64_t left = length - 2;  // of the zlib stream
    for (bool last = false; !last;) {
        unsigned char block[5];
        if (left < 5 + 4 || !file.read(block, 5) || (block[0] & 0x06) != 0) return false;  // only stored blocks
        last = block[0] & 1;
        const std::size_t n = block[1] | block[2] << 8;
        left -= 5;
        if ((n ^ (block[3] | block[4] << 8)) != 0xFFFF || left - 4 < n) return false;
        left -= n;
        for (std::size_t run = n; run > 0;) {
            const auto got = file.take(run);
            if (got.empty() || !rows.feed(got.data(), got.size())) return false;
            adler.add(got.data(), got.size());
            run -= got.size();
        }
    }
    // Adler-32, IDAT's CRC (not checked: the Adler-32 covers its pixels), IEND.
    static constexpr unsigned char kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    unsigned char tail[4 + 4 + 12];
    return rows.done() && left == 4 && file.read(tail, sizeof tail) && adler.value() == be32(tail) &&
           std::memcmp(tail + 8, kIend, 12) == 0;
}

bool readStored(std::span<const unsigned char> file, const std::function<std::uint32_t*(int, int)>& place) {
    ImageSource in(file);
    return readStored(in, place);
}

}  // namespace platform::png
