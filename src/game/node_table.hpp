#pragma once
// The story: 38 universes, each a short text whose linked words open its children.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

/// The built-in node table of the game. Universe 0 is the root; every other universe is
/// opened by exactly one linked word of its parent.
class NodeTable {
public:
    static constexpr int COUNT = 38;
    static constexpr int MAX_LINKS = 6;
    /// The last word of every text.
    static constexpr std::string_view NOTE = "\u266A";

    struct Link {
        std::int32_t word = -1;    // index of the linked word in the text
        std::int32_t target = -1;  // the universe it opens
    };

    struct Entry {
        std::int32_t id;
        std::int32_t parent;       // -1 for the root
        bool title;                // words at size 130 instead of 24
        std::int32_t words;        // words of the text split on single spaces, the note included
        std::int32_t linksLength;  // length of the universe's links array
        Link links[MAX_LINKS];     // the used ones first; the rest stay {-1, -1}
        std::string_view text;     // UTF-8: plain ASCII words, single spaces, then " " and the note
    };

    static const std::array<Entry, COUNT>& entries();
    /// The links array of a universe: linksLength entries, the target at each linked word's
    /// index, -1 everywhere else.
    static std::vector<std::int32_t> linksArray(const Entry& e);
};
