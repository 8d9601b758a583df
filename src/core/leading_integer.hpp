#pragma once
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

/// The integer at the start of the text, as the standard integer parser reads it: after
/// blanks, an optional sign, then decimal digits or, after "0x"/"0X", hexadecimal ones, up
/// to the first character that does not fit. Nothing when no digit comes. Too many digits
/// saturate (at 2^40, well past the int range).
inline std::optional<std::int64_t> leadingInteger(std::string_view s) {
    std::size_t k = 0;
    while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k]))) ++k;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
    int base = 10;
    if (k + 2 < s.size() && s[k] == '0' && (s[k + 1] == 'x' || s[k + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(s[k + 2]))) {
        base = 16;
        k += 2;
    }
    constexpr std::int64_t kLimit = std::int64_t(1) << 40;
    std::int64_t value = 0;
    bool any = false;
    for (; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && std::isxdigit(c)) digit = std::tolower(c) - 'a' + 10;
        else break;
        any = true;
        value = std::min(value * base + digit, kLimit);
    }
    if (!any) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace vantrel
