#pragma once
// A Debian font made to lie about its size, as a damaged or hostile file may: its bytes
// patched in place (FreeType does not check table checksums).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/file_bytes.hpp"
#include "support/system_fonts.hpp"

namespace test_support {

enum class FontDamage {
    /// hhea and OS/2 ascent and descent, and every advance in hmtx, at their largest.
    Metrics,
    /// 16 units to the em: every outline 128 times its size.
    TinyEm,
};

/// DejaVu Sans with the damage, renamed to the family "Damaged Fnt" so that it joins no
/// other family; written to `out`. False when DejaVu Sans cannot be read.
inline bool writeDamagedFont(const std::filesystem::path& out, FontDamage damage) {
    std::string f = slurp(systemFont<Face::DejaVuSans>().path);
    if (f.size() < 12) return false;
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(f[at]) << 8 | static_cast<unsigned char>(f[at + 1])); };
    auto u32 = [&](std::size_t at) { return static_cast<std::size_t>(u16(at)) << 16 | u16(at + 2); };
    auto put16 = [&](std::size_t at, unsigned v) {
        f[at] = static_cast<char>(v >> 8);
        f[at + 1] = static_cast<char>(v & 0xFF);
    };
    auto table = [&](std::string_view tag) -> std::size_t {
        for (unsigned i = 0, n = u16(4); i < n; ++i)
            if (std::string_view(f).substr(12 + 16 * i, 4) == tag) return u32(12 + 16 * i + 8);
        return 0;
    };
    const std::size_t hhea = table("hhea"), os2 = table("OS/2"), hmtx = table("hmtx"), head = table("head");
    if (!hhea || !os2 || !hmtx || !head) return false;
    if (damage == FontDamage::Metrics) {
        put16(hhea + 4, 0x7FFF);   // ascender
        put16(hhea + 6, 0x8001);   // descender
        put16(os2 + 68, 0x7FFF);   // sTypoAscender
        put16(os2 + 70, 0x8001);   // sTypoDescender
        put16(os2 + 74, 0xFFFF);   // usWinAscent
        put16(os2 + 76, 0xFFFF);   // usWinDescent
        for (unsigned i = 0, n = u16(hhea + 34); i < n; ++i) put16(hmtx + 4 * i, 0xFFFF);
    } else {
        put16(head + 18, 16);  // unitsPerEm
    }
    // The family name, in the name table's one-byte and UTF-16 records alike.
    const std::string from = "DejaVu Sans", to = "Damaged Fnt";
    for (const bool wide : {false, true}) {
        std::string a, b;
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (wide) a += '\0', b += '\0';
            a += from[i], b += to[i];
        }
        for (std::size_t at = f.find(a); at != std::string::npos; at = f.find(a, at + a.size())) f.replace(at, a.size(), b);
    }
    std::ofstream o(out, std::ios::binary);
    o << f;
    return static_cast<bool>(o);
}

}  // namespace test_support
