#pragma once
// Unsigned integers read from file headers, in either byte order, and written big-endian.
#include <cstdint>

namespace platform::bytes {

constexpr std::uint32_t be16(const unsigned char* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
constexpr std::uint32_t le16(const unsigned char* p) { return std::uint32_t{p[1]} << 8 | p[0]; }
constexpr std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
constexpr std::uint32_t le32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }

/// What be32 reads back.
constexpr void storeBe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

}  // namespace platform::bytes
