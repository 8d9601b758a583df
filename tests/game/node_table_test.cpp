/*
 * Tests NodeTable's static table against kShape, a separate copy of the expected structure. The
 * first test compares each entry's id, parent, title flag, word count, link-array length and
 * links. The second splits each entry's text on single spaces, checking the word count, the
 * closing note and that every other word is printable ASCII. The third checks that the links form
 * one tree rooted at universe 0, using a depth-first walk to find each universe's depth and the
 * leaves.
 */
#include "game/node_table.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// words counts the space-split words, note included. linksLength can exceed it: universe 10 has 29
// words and 34 link slots. links lists only the slots that are set, as word index → target pairs.
struct Shape {
    int id, parent;
    bool title;
    int words, linksLength;
    std::vector<std::pair<int, int>> links;  // word index -> universe
};

// The structure the game is built around, kept apart from the table under test.
const Shape kShape[] = {
    {0, -1, true, 2, 2, {{0, 1}}},
    {1, 0, true, 2, 2, {{0, 2}}},
    {2, 1, false, 18, 18, {{2, 3}, {5, 4}, {12, 5}, {15, 11}}},
    {3, 2, false, 5, 5, {}},
    {4, 2, false, 4, 5, {}},
    {5, 2, false, 16, 16, {{1, 6}, {2, 8}, {5, 19}, {10, 9}, {12, 37}, {14, 26}}},
    {6, 5, false, 13, 13, {{2, 7}, {3, 12}}},
    {7, 6, false, 4, 4, {}},
    {8, 5, false, 19, 20, {{14, 30}}},
    {9, 5, false, 17, 19, {{4, 13}, {6, 10}}},
    {10, 9, false, 29, 34, {}},
    {11, 2, false, 2, 5, {}},
    {12, 6, false, 26, 26, {}},
    {13, 9, false, 17, 26, {{4, 21}, {14, 14}}},
    {14, 13, false, 9, 26, {{4, 15}, {7, 16}}},
    {15, 14, false, 9, 26, {{3, 17}}},
    {16, 14, false, 4, 26, {}},
    {17, 15, false, 17, 26, {{15, 18}}},
    {18, 17, false, 3, 26, {}},
    {19, 5, false, 19, 19, {{6, 25}, {17, 20}}},
    {20, 19, false, 19, 35, {}},
    {21, 13, false, 12, 35, {{2, 22}}},
    {22, 21, false, 2, 35, {{0, 23}}},
    {23, 22, false, 2, 35, {{0, 24}}},
    {24, 23, false, 11, 35, {}},
    {25, 19, false, 17, 35, {}},
    {26, 5, false, 7, 14, {{1, 28}, {5, 27}}},
    {27, 26, false, 31, 64, {{16, 29}}},
    {28, 26, false, 6, 64, {}},
    {29, 27, false, 6, 64, {}},
    {30, 8, false, 20, 64, {{1, 33}, {8, 34}, {14, 31}, {18, 32}}},
    {31, 30, false, 4, 64, {}},
    {32, 30, false, 6, 64, {}},
    {33, 30, false, 14, 64, {{11, 35}}},
    {34, 30, false, 16, 64, {}},
    {35, 33, false, 11, 64, {{6, 36}}},
    {36, 35, false, 25, 64, {}},
    {37, 5, false, 13, 64, {}},
};

// Starts with one empty word, and each space starts a new one. So "" gives {""}, while doubled,
// leading and trailing spaces give empty words. It works on bytes, so a multi-byte UTF-8 character
// stays inside its word.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c == ' ') words.emplace_back();
        else words.back() += c;
    }
    return words;
}

// Drops the slots where both word and target are -1 and keeps the rest in table order.
std::vector<std::pair<int, int>> linksOf(const NodeTable::Entry& e) {
    std::vector<std::pair<int, int>> out;
    for (const auto& l : e.links)
        if (l.word != -1 || l.target != -1) out.emplace_back(l.word, l.target);
    return out;
}

TEST(NodeTable, EveryEntryHasItsShape) {
    const auto& table = NodeTable::entries();
    ASSERT_EQ(std::size(kShape), table.size());
    for (const auto& s : kShape) {
        SCOPED_TRACE("universe " + std::to_string(s.id));
        const auto& e = table[static_cast<std::size_t>(s.id)];
        EXPECT_EQ(e.id, s.id);
        EXPECT_EQ(e.parent, s.parent);
        EXPECT_EQ(e.title, s.title);
        EXPECT_EQ(e.words, s.words);
        EXPECT_EQ(e.linksLength, s.linksLength);
        EXPECT_EQ(linksOf(e), s.links);

        // A -1 array of linksLength slots with each linked word's slot set to its target; for
        // universe 2, 18 slots with slot 2 → 3, 5 → 4, 12 → 5 and 15 → 11.
        std::vector<std::int32_t> expected(static_cast<std::size_t>(s.linksLength), -1);
        for (const auto& [word, target] : s.links) expected[static_cast<std::size_t>(word)] = target;
        EXPECT_EQ(NodeTable::linksArray(e), expected);
    }
}

// Split on single spaces as the scene does: the count, the linked indices and the note
// come out of the text itself; every other word is plain printable ASCII.
TEST(NodeTable, TextsSplitIntoTheirWords) {
    for (const auto& s : kShape) {
        const auto& e = NodeTable::entries()[static_cast<std::size_t>(s.id)];
        SCOPED_TRACE("universe " + std::to_string(s.id) + ": " + std::string(e.text));
        const auto words = splitWords(e.text);
        ASSERT_EQ(static_cast<int>(words.size()), s.words);
        EXPECT_EQ(words.back(), NodeTable::NOTE);
        // The note constant must equal this exact UTF-8 byte sequence.
        EXPECT_EQ(words.back(), "\xE2\x99\xAA");
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            // Empty words here would mean doubled, leading or trailing spaces in the text.
            EXPECT_FALSE(words[i].empty()) << "word " << i;
            for (unsigned char c : words[i]) EXPECT_TRUE(c > 0x20 && c < 0x7F) << "word " << i << ": " << words[i];
        }
        for (const auto& [word, target] : s.links) EXPECT_LT(word, s.words - 1) << "the note never links";
    }
    const auto titleWords = splitWords(NodeTable::entries()[0].text);
    // Byte length of the first word of universe 0.
    EXPECT_GE(titleWords[0].size(), 3u);
    EXPECT_LE(titleWords[0].size(), 4u) << "a 130 px title must fit the stage";
    EXPECT_EQ(splitWords(NodeTable::entries()[1].text)[0], "VELDRIM");
}

// One tree: each universe but the root is opened by exactly one word, of its parent; all
// are reachable from the root; the leaves and the deepest branch are as designed.
TEST(NodeTable, LinksFormOneTreeFromTheRoot) {
    const auto& table = NodeTable::entries();
    // Maps each target to the universe linking it; emplace fails on a second link to the same
    // target.
    std::map<int, int> openedBy;
    std::set<int> leaves;
    for (const auto& e : table) {
        if (linksOf(e).empty()) leaves.insert(e.id);
        for (const auto& [word, target] : linksOf(e)) {
            ASSERT_GE(target, 1);
            ASSERT_LT(target, NodeTable::COUNT);
            EXPECT_TRUE(openedBy.emplace(target, e.id).second) << "universe " << target << " opened twice";
            EXPECT_EQ(table[static_cast<std::size_t>(target)].parent, e.id) << "universe " << target;
        }
    }
    // With COUNT − 1 distinct targets and 0 never among them, every other universe is opened
    // exactly once.
    EXPECT_EQ(static_cast<int>(openedBy.size()), NodeTable::COUNT - 1);
    EXPECT_EQ(table[0].parent, -1);
    EXPECT_EQ(openedBy.count(0), 0u);

    // An iterative depth-first walk where -1 marks an unvisited universe; reaching one twice means
    // a cycle or a second path.
    std::vector<int> depth(NodeTable::COUNT, -1), stack{0};
    depth[0] = 0;
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        for (const auto& [word, target] : linksOf(table[static_cast<std::size_t>(id)])) {
            ASSERT_EQ(depth[static_cast<std::size_t>(target)], -1) << "universe " << target << " reached twice";
            depth[static_cast<std::size_t>(target)] = depth[static_cast<std::size_t>(id)] + 1;
            stack.push_back(target);
        }
    }
    // Every depth being set means every universe is reachable from 0.
    for (int id = 0; id < NodeTable::COUNT; ++id) EXPECT_GE(depth[static_cast<std::size_t>(id)], 0) << id;
    EXPECT_EQ(leaves, (std::set<int>{3, 4, 7, 10, 11, 12, 16, 18, 20, 24, 25, 28, 29, 31, 32, 34, 36, 37}));
    // Universe 18 is reached by 0 → 1 → 2 → 5 → 9 → 13 → 14 → 15 → 17 → 18, nine steps; universe
    // 24 by 0 → 1 → 2 → 5 → 9 → 13 → 21 → 22 → 23 → 24.
    EXPECT_EQ(depth[18], 9);
    EXPECT_EQ(depth[24], 9);
}

}  // namespace
