/*
 * Builds the display name of a key code. Negative codes map to an empty name or U+FFFD, fixed
 * ranges map to names computed from their offset, a switch gives the named keys, and any other
 * code becomes its own UTF-8 character.
 */
#include "engine/utils/key.hpp"

#include <string>

#include "platform/display/text_layout.hpp"

namespace vantrel::utils {
namespace {

// One code point in UTF-8; codes that are no character become U+FFFD.
std::string utf8(std::int32_t code) {
    std::string s;
    // Negative codes become U+FFFD here; every other code is passed on as a code point.
    platform::appendUtf8(s, code < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(code));
    return s;
}

const char* fixedName(std::int32_t code) {
    switch (code) {
        case 8: return "BACKSPACE";
        case 9: return "TAB";
        case 13: return "ENTER";
        case 16: return "SHIFT";
        case 17: return "CONTROL";
        case 20: return "CAPS LOCK";
        case 27: return "ESCAPE";
        case 32: return "SPACE";
        case 33: return "PAGE UP";
        case 34: return "PAGE DOWN";
        case 35: return "END";
        case 36: return "HOME";
        case 37: return "LEFT";
        case 38: return "UP";
        case 39: return "RIGHT";
        case 40: return "DOWN";
        case 45: return "INSERT";
        case 46: return "DELETE";
        case 106: return "NUMPAD MULTIPLY";
        case 107: return "NUMPAD ADD";
        case 108: return "NUMPAD ENTER";
        case 109: return "NUMPAD SUBTRACT";
        case 110: return "NUMPAD DECIMAL";
        case 111: return "NUMPAD DIVIDE";
        case 192: return "~";
        case 219: return "{";
        case 221: return "}";
        // nullptr tells nameOfKey to fall back to the character of the code.
        default: return nullptr;
    }
}

}  // namespace

std::string Key::nameOfKey(std::int32_t code) {
    // ANY gives an empty name.
    if (code == ANY) return "";
    // Letter codes are their ASCII capitals; for example, 65 gives "A".
    if (code >= A && code <= Z) return std::string(1, static_cast<char>(code));
    // Appending rather than prefixing: g++ 12 misreads a prefix insert as an overlapping copy.
    if (code >= F1 && code <= F15) return std::string("F").append(std::to_string(code - 111));
    // The number is code minus 96: 96 gives "NUMPAD 0" and 105 gives "NUMPAD 9".
    if (code >= NUMPAD_0 && code <= NUMPAD_9) return std::string("NUMPAD ").append(std::to_string(code - 96));
    if (const char* name = fixedName(code)) return name;
    // The digit codes come through here; for example, 48 gives "0".
    return utf8(code);
}

}  // namespace vantrel::utils
