/*
 * Checks the numeric codes of vantrel::utils::Key and the strings Key::nameOfKey gives for them,
 * each case a table row compared in a loop.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/utils/key.hpp"

namespace {

using vantrel::utils::Key;

struct NameCase {
    std::int32_t code;
    std::string name;
};

TEST(Key, NameOfKeyGivesFixedNamesRunsAndCharacters) {
    // Named keys give fixed words, and the letter, function, digit and numpad runs give generated
    // names. Other codes give the character itself in UTF-8: one byte up to 127, two for 186, four
    // for 0x1F600. Code 0 gives a one-byte NUL string, not an empty one, and negative, surrogate
    // and out-of-range codes all give the same three bytes.
    const NameCase cases[] = {
        {Key::ANY, ""},
        {Key::A, "A"},
        {Key::Z, "Z"},
        {Key::F1, "F1"},
        {Key::F12, "F12"},
        {Key::F15, "F15"},
        {Key::DIGIT_5, "5"},
        {Key::NUMPAD_0, "NUMPAD 0"},
        {Key::NUMPAD_7, "NUMPAD 7"},
        {Key::BACKSPACE, "BACKSPACE"},
        {Key::CAPS_LOCK, "CAPS LOCK"},
        {Key::SPACE, "SPACE"},
        {Key::PAGE_UP, "PAGE UP"},
        {Key::DOWN, "DOWN"},
        {Key::NUMPAD_ENTER, "NUMPAD ENTER"},
        {Key::NUMPAD_DECIMAL, "NUMPAD DECIMAL"},
        {Key::NUMPAD_DIVIDE, "NUMPAD DIVIDE"},
        {Key::TILDE, "~"},
        {Key::LEFT_SQUARE_BRACKET, "{"},
        {Key::RIGHT_SQUARE_BRACKET, "}"},
        {Key::COMMAND, std::string(1, '\x0F')},
        {127, std::string(1, '\x7F')},
        {0, std::string(1, '\0')},
        {186, "\xC2\xBA"},
        {233, "\xC3\xA9"},
        {266, "\xC4\x8A"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        // Codes that are no character still give a defined name.
        {-5, "\xEF\xBF\xBD"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {2147483647, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Key::nameOfKey(c.code), c.name) << c.code;
}

TEST(Key, CodesOfTheRunsAndTheOddlyOrderedNumpadKeys) {
    EXPECT_EQ(Key::Z - Key::A, 25);
    EXPECT_EQ(Key::F15, 126);
    EXPECT_EQ(Key::DIGIT_9, 57);
    EXPECT_EQ(Key::NUMPAD_9, 105);
    const std::int32_t numpad[] = {Key::NUMPAD_MULTIPLY, Key::NUMPAD_ADD, Key::NUMPAD_ENTER,
                                   Key::NUMPAD_SUBTRACT, Key::NUMPAD_DECIMAL, Key::NUMPAD_DIVIDE};
    // The six operator keys follow NUMPAD_9 (105) in this order, so NUMPAD_MULTIPLY is 106 and
    // NUMPAD_DIVIDE is 111.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(numpad[i], 106 + i);
}

}  // namespace
