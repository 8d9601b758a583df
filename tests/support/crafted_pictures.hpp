#pragma once
// Picture files made by the tests and benchmarks themselves: JPEGs through libjpeg's own
// encoder with any scan script, and PNGs assembled chunk by chunk, valid or hostile.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

/// A valid progressive script of many scans: the DC of all components in two steps, then
/// every AC coefficient of every component alone, first its high bit, then its last.
inline std::vector<jpeg_scan_info> everyCoefficientAlone(int components) {
    std::vector<int> all;
    for (int c = 0; c < components; ++c) all.push_back(c);
    std::vector<jpeg_scan_info> script{scan(all, 0, 0, 0, 1)};
    for (int c = 0; c < components; ++c)
        for (int k = 1; k < 64; ++k) script.push_back(scan({c}, k, k, 0, 1));
    script.push_back(scan(all, 0, 0, 1, 0));
    for (int c = 0; c < components; ++c)
        for (int k = 1; k < 64; ++k) script.push_back(scan({c}, k, k, 1, 0));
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

/// A width × height PNG of one colour (8-bit RGBA, unfiltered rows), compressed.
inline std::string flatPng(std::uint32_t width, std::uint32_t height, std::uint32_t argb) {
    std::string raw;
    raw.reserve((1 + 4 * static_cast<std::size_t>(width)) * height);
    std::string row(1, '\0');
    for (std::uint32_t x = 0; x < width; ++x)
        row += {static_cast<char>(argb >> 16), static_cast<char>(argb >> 8), static_cast<char>(argb),
                static_cast<char>(argb >> 24)};
    for (std::uint32_t y = 0; y < height; ++y) raw += row;
    std::string file("\x89PNG\r\n\x1a\n", 8);
    return file + ihdr(width, height, 8, 6) + chunk("IDAT", zlib(raw)) + chunk("IEND", "");
}

}  // namespace crafted
