#pragma once
// Picture files made by the tests and benchmarks themselves: JPEGs through libjpeg's own
// encoder with any scan script, photographs as libjpeg-turbo's cjpeg program writes them,
// and PNGs assembled chunk by chunk, valid or hostile.
#include <signal.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/internal/stored_png.hpp"

namespace crafted {

/// A grey or YCbCr picture's samples, interleaved, 8 bits each.
struct Samples {
    int width = 0, height = 0, components = 1;
    std::vector<unsigned char> bytes;
};

/// A smooth picture with some detail, so that every coefficient carries something.
inline Samples pattern(int width, int height, int components) {
    Samples s{width, height, components, {}};
    s.bytes.resize(static_cast<std::size_t>(width) * height * components);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                s.bytes[i++] = static_cast<unsigned char>((x * (c + 1) + y * (3 - c) + ((x ^ y) & 7) * 9) & 0xFF);
    return s;
}

/// One colour everywhere.
inline Samples flat(int width, int height, int components, unsigned char value) {
    return Samples{width, height, components,
                   std::vector<unsigned char>(static_cast<std::size_t>(width) * height * components, value)};
}

/// The samples as a JPEG at `quality`: baseline, libjpeg's progressive script, or the
/// given scan script (progressive when its scans split the coefficients).
inline std::string jpeg(const Samples& s, int quality, bool progressive = false,
                        const std::vector<jpeg_scan_info>& script = {}) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(s.width);
    cinfo.image_height = static_cast<JDIMENSION>(s.height);
    cinfo.input_components = s.components;
    cinfo.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    if (!script.empty()) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = static_cast<std::size_t>(s.width) * s.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* row = const_cast<unsigned char*>(s.bytes.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string file(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return file;
}

inline jpeg_scan_info scan(std::vector<int> components, int ss, int se, int ah, int al) {
    jpeg_scan_info s{};
    s.comps_in_scan = static_cast<int>(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) s.component_index[i] = components[i];
    s.Ss = ss, s.Se = se, s.Ah = ah, s.Al = al;
    return s;
}

/// A valid progressive script of many scans: every coefficient of every component alone
/// (the DC of all together), sent `bits` bits at a time from the highest down.
inline std::vector<jpeg_scan_info> everyCoefficientAlone(int components, int bits = 2) {
    std::vector<int> all;
    for (int c = 0; c < components; ++c) all.push_back(c);
    std::vector<jpeg_scan_info> script;
    for (int al = bits - 1; al >= 0; --al) {
        const int ah = al == bits - 1 ? 0 : al + 1;
        script.push_back(scan(all, 0, 0, ah, al));
        for (int c = 0; c < components; ++c)
            for (int k = 1; k < 64; ++k) script.push_back(scan({c}, k, k, ah, al));
    }
    return script;
}

/// A sequential file whose components each come in a scan of their own: the decoder keeps
/// every coefficient until the last.
inline std::vector<jpeg_scan_info> componentByComponent(int components) {
    std::vector<jpeg_scan_info> script;
    for (int c = 0; c < components; ++c) script.push_back(scan({c}, 0, 63, 0, 0));
    return script;
}

/// A progressive grey JPEG whose one AC scan (the high bits of every coefficient) comes
/// `times` times: each repeat walks every block again, and is a scan a valid file never
/// repeats.
inline std::string repeatedScanJpeg(const Samples& grey, int times) {
    const std::string once = jpeg(grey, 75, false, {scan({0}, 0, 0, 0, 0), scan({0}, 1, 63, 0, 1)});
    const std::size_t lastScan = once.rfind("\xFF\xDA");
    const std::string body = once.substr(lastScan, once.size() - 2 - lastScan);  // to the end of image
    std::string out = once.substr(0, lastScan);
    for (int i = 0; i < times; ++i) out += body;
    return out + "\xFF\xD9";
}

/// A picture like a photograph, width × height in RGB, through Debian's cjpeg with
/// `options` (such as "-progressive -sample 2x1") into `file`: broad gradients, patches with
/// sharp edges and a little grain, so that its coefficients are as varied as a photograph's.
/// Made a row at a time, whatever its size, from tables (quick in a sanitized build too).
/// False when cjpeg is missing or fails.
inline bool cjpegPhotograph(const std::filesystem::path& file, int width, int height, const std::string& options) {
    if (std::system("command -v cjpeg >/dev/null") != 0) return false;
    std::FILE* encoder = popen(("cjpeg -quality 90 " + options + " -outfile '" + file.string() + "'").c_str(), "w");
    if (!encoder) return false;
    // An encoder that ends early fails the write, rather than the writer.
    struct sigaction ignore{}, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    const auto columns = static_cast<std::size_t>(width) * 3;
    std::vector<int> across(columns), patchAcross(static_cast<std::size_t>(width));
    for (std::size_t i = 0; i < columns; ++i) across[i] = static_cast<int>(i / 3 * (i % 3 + 1) / 9);
    for (std::size_t x = 0; x < patchAcross.size(); ++x) patchAcross[x] = static_cast<int>(x / 211 * 7 % 5);
    std::vector<unsigned char> grain(4096);
    std::uint32_t seed = 2463534242u;
    for (unsigned char& g : grain) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        g = static_cast<unsigned char>(seed % 13);
    }
    std::vector<unsigned char> row(columns);
    bool written = std::fprintf(encoder, "P6\n%d %d\n255\n", width, height) > 0;
    for (int y = 0; y < height && written; ++y) {
        const int down[3] = {y * 3 / 13, y * 2 / 13, y / 13};
        const int patchDown = y / 157 * 13 % 5;
        const unsigned char* noise = grain.data();
        const int* a = across.data();
        unsigned char* out = row.data();
        for (int x = 0, k = y * 1031; x < width; ++x) {
            const int patch = (patchAcross.data()[x] + patchDown) % 5 * 41;
            for (int c = 0; c < 3; ++c, ++k) {
                const int wave = (*a++ + down[c] + patch) & 511;
                const int level = (wave < 256 ? wave : 511 - wave) * 3 / 4;  // rises and falls, no jump
                *out++ = static_cast<unsigned char>(26 + level + noise[k & 4095]);
            }
        }
        written = std::fwrite(row.data(), 1, row.size(), encoder) == row.size();
    }
    const int status = pclose(encoder);
    sigaction(SIGPIPE, &before, nullptr);
    return written && status == 0;
}

// ---------------------------------------------------------------------------------------
// PNG

inline void putBe32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}

/// A chunk with its length and CRC.
inline std::string chunk(const std::string& type, const std::string& data) {
    std::string c;
    putBe32(c, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    c += body;
    putBe32(c, platform::png::crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
    return c;
}

inline std::string zlib(const std::string& raw) {
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
    out.resize(size);
    return out;
}

inline std::string ihdr(std::uint32_t width, std::uint32_t height, int depth, int colourType) {
    std::string d;
    putBe32(d, width);
    putBe32(d, height);
    d += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
    return chunk("IHDR", d);
}

/// A 1 × 1 opaque PNG of the colour whose every ancillary chunk before its pixels (the
/// compressed text, international text and colour profile kinds, in turn) inflates to
/// `inflated` bytes.
inline std::string textBombPng(int chunks, std::size_t inflated, std::uint32_t rgb) {
    const std::string zeros = zlib(std::string(inflated, '\0'));
    std::string file("\x89PNG\r\n\x1a\n", 8);
    file += ihdr(1, 1, 8, 2);
    for (int i = 0; i < chunks; ++i) {
        switch (i % 3) {
            case 0: file += chunk("zTXt", std::string("Comment\0\0", 9) + zeros); break;
            case 1: file += chunk("iTXt", std::string("Comment\0\1\0\0\0", 12) + zeros); break;
            default: file += chunk("iCCP", std::string("profile\0\0", 9) + zeros); break;
        }
    }
    const std::string row{0, static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb)};
    return file + chunk("IDAT", zlib(row)) + chunk("IEND", "");
}

/// How flatPng lays its rows out.
struct PngLayout {
    bool sixteenBits = false;  // 16-bit channels, each byte of a channel the same
    int filter = 0;            // every row's filter type (4: Paeth, the costliest to undo)
    bool interlaced = false;   // Adam7: seven passes of smaller pictures
};

/// A width × height PNG of one colour (RGBA), compressed.
inline std::string flatPng(std::uint32_t width, std::uint32_t height, std::uint32_t argb, PngLayout layout = {}) {
    const int bytesPerChannel = layout.sixteenBits ? 2 : 1;
    std::string pixel;
    for (int shift : {16, 8, 0, 24}) pixel.append(static_cast<std::size_t>(bytesPerChannel), static_cast<char>(argb >> shift));
    // A row of the colour, filtered. Each filter predicts a byte from its left, upper and
    // upper-left neighbours (0 past the picture's edge): in a flat picture only the first
    // pixel of a row (Sub), the first row (Up) or the very first pixel (Paeth) is left.
    const std::string zeros(pixel.size(), '\0');
    const auto filtered = [&](std::uint32_t w, bool firstRow) {
        std::string row(1, static_cast<char>(layout.filter));
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool kept = layout.filter == 0 || (layout.filter == 2 && firstRow) ||
                              (x == 0 && (layout.filter == 1 || (layout.filter == 4 && firstRow)));
            row += kept ? pixel : zeros;
        }
        return row;
    };
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::string raw;
    for (int p = 0; p < (layout.interlaced ? 7 : 1); ++p) {
        const auto* pass = layout.interlaced ? kPasses[p] : nullptr;
        const std::uint32_t w = pass ? (width + pass[2] - 1 - pass[0]) / pass[2] : width;
        const std::uint32_t h = pass ? (height + pass[3] - 1 - pass[1]) / pass[3] : height;
        if (w == 0 || h == 0) continue;
        const std::string first = filtered(w, true), rest = filtered(w, false);
        raw.reserve(raw.size() + rest.size() * h);
        raw += first;
        for (std::uint32_t y = 1; y < h; ++y) raw += rest;
    }
    std::string head;
    putBe32(head, width);
    putBe32(head, height);
    head += {static_cast<char>(8 * bytesPerChannel), 6, 0, 0, static_cast<char>(layout.interlaced ? 1 : 0)};
    std::string file("\x89PNG\r\n\x1a\n", 8);
    return file + chunk("IHDR", head) + chunk("IDAT", zlib(raw)) + chunk("IEND", "");
}

}  // namespace crafted
