/*
 * Holds the story as a compile-time table with one entry per universe, and turns an entry's short
 * link list into the per-word array that Univers reads. Each entry names its parent, whether it is
 * a title, its word count and, for each child it opens, the word index and the target id.
 * MainScene builds one universe per entry in table order, so an entry's position is its id. The
 * static_assert runs wellFormed during compilation, so a text, word count or link that disagrees
 * with the rest stops the build.
 */
#include "game/node_table.hpp"

#include <cstddef>

namespace {

// Fields: {id, parent, title, words, linksLength, {{word, target}...}, text}.
constexpr std::array<NodeTable::Entry, NodeTable::COUNT> kEntries{{
    {0, -1, true, 2, 2, {{0, 1}},
     "once ♪"},
    {1, 0, true, 2, 2, {{0, 2}},
     "VELDRIM ♪"},
    {2, 1, false, 18, 18, {{2, 3}, {5, 4}, {12, 5}, {15, 11}},
     "Past the reefs and the gulls there is an island where a light burns for someone lost. ♪"},
    {3, 2, false, 5, 5, {},
     "Teeth under white water. ♪"},
    {4, 2, false, 4, 5, {},
     "They count sails. ♪"},
    {5, 2, false, 16, 16, {{1, 6}, {2, 8}, {5, 19}, {10, 9}, {12, 37}, {14, 26}},
     "Its lamp keeper climbs the tower every night since the sea took Father and Tobin ♪"},
    {6, 5, false, 13, 13, {{2, 7}, {3, 12}},
     "Its four brass mirrors turn one flame into a road over water. ♪"},
    {7, 6, false, 4, 4, {},
     "Polished every dawn. ♪"},
    {8, 5, false, 19, 20, {{14, 30}},
     "Maren, thirty winters old, talks to the gulls, mends her own boots and writes letters she never posts. ♪"},
    {9, 5, false, 17, 19, {{4, 13}, {6, 10}},
     "Under its skin sleep bells and whales and the old town it swallowed so long ago. ♪"},
    {10, 9, false, 29, 34, {},
     "Three whales pass by the island every autumn. Maren calls them Patience, Mercy and Bread, and sings to them from the rocks, badly, and they always sing back. ♪"},
    {11, 2, false, 2, 5, {},
     "You? ♪"},
    {12, 6, false, 26, 26, {},
     "At night the mirrors show the room small and backwards: the bed, the kettle, the chair where Tobin used to sit. Maren never looks long. ♪"},
    {13, 9, false, 17, 26, {{4, 21}, {14, 14}},
     "They ring from the church of old Veldrim, under the water, whenever the northern storms pass. ♪"},
    {14, 13, false, 9, 26, {{4, 15}, {7, 16}},
     "Storms come down with ice and with voices ♪"},
    {15, 14, false, 9, 26, {{3, 17}},
     "The ice carries messages south, frozen clear inside. ♪"},
    {16, 14, false, 4, 26, {},
     "They call her. ♪"},
    {17, 15, false, 17, 26, {{15, 18}},
     "Every spring Maren splits the stranded floes and reads them. Mostly nothing. This year, a star ♪"},
    {18, 17, false, 3, 26, {},
     "Painted white. ♪"},
    {19, 5, false, 19, 19, {{6, 25}, {17, 20}},
     "White stone, salt cracked. Inside, ninety steps wind to the lamp, and at the bottom, one blue door ♪"},
    {20, 19, false, 19, 35, {},
     "Nobody has knocked in seven years. Maren oils the hinges anyway, and leaves it unlocked, just in case. ♪"},
    {21, 13, false, 12, 35, {{2, 22}},
     "Its crooked stairs lead down to where the choir once sang. ♪"},
    {22, 21, false, 2, 35, {{0, 23}},
     "Down ♪"},
    {23, 22, false, 2, 35, {{0, 24}},
     "Deeper ♪"},
    {24, 23, false, 11, 35, {},
     "At the bottom it is quiet. Someone lit a candle. ♪"},
    {25, 19, false, 17, 35, {},
     "Maren counts them nightly: ninety going up, eighty-nine coming down. She never finds the missing one. ♪"},
    {26, 5, false, 7, 14, {{1, 28}, {5, 27}},
     "Her twin, who sailed the Heron ♪"},
    {27, 26, false, 31, 64, {{16, 29}},
     "The Heron was their father's boat, blue, with a patched red sail. Tobin painted a white star on her bow and sailed north one grey April morning without saying goodbye. ♪"},
    {28, 26, false, 6, 64, {},
     "Same eyes, different weather inside. ♪"},
    {29, 27, false, 6, 64, {},
     "So you can find me. ♪"},
    {30, 8, false, 20, 64, {{1, 33}, {8, 34}, {14, 31}, {18, 32}},
     "Dear brother, the roof leaks and the old goat ate your hat. I keep watch every night. Come home ♪"},
    {31, 30, false, 4, 64, {},
     "Nothing, then nothing. ♪"},
    {32, 30, false, 6, 64, {},
     "Two cups on the table. ♪"},
    {33, 30, false, 14, 64, {{11, 35}},
     "He was the loud one. At nine he carved her a bird, crooked. ♪"},
    {34, 30, false, 16, 64, {},
     "The goat is called Admiral. She eats hats, rope, letters, and once the priest's sermon. ♪"},
    {35, 33, false, 11, 64, {{6, 36}},
     "It stands on her sill, pointing north like a compass. ♪"},
    {36, 35, false, 25, 64, {},
     "North is where Tobin sailed, past the last charted rock, into ice that sings at night. Maren hears it sometimes, through the old stones. ♪"},
    {37, 5, false, 13, 64, {},
     "He taught them knots, tides and stars. Then the sea kept him. ♪"},
}};

// Counts spaces plus one, the same split that creationUnivers makes. It matches that split only
// while no two spaces touch, which wellFormed also checks. Example: "Down ♪" has one space, so 2
// words.
constexpr std::int32_t countWords(std::string_view text) {
    std::int32_t n = 1;
    for (char c : text) n += c == ' ';
    return n;
}

// The table's shape is checked where it is written: a text that drifts from its word
// count or moves a link onto the note does not build.
constexpr bool wellFormed() {
    // Checks every entry in turn; the first entry that breaks a rule makes the whole result false.
    for (int i = 0; i < NodeTable::COUNT; ++i) {
        const auto& e = kEntries[i];
        // The position must equal the id, because arrUnivers is indexed by id. The stated count
        // must match the text, and linksLength must cover every word. Entry 4 has 4 words and a
        // linksLength of 5; it passes, and the extra slot stays -1.
        if (e.id != i || countWords(e.text) != e.words || e.words > e.linksLength) return false;
        // The note must close the text after one space. A doubled space would split into an empty
        // word, which creationUnivers would still make into a Mot.
        if (!e.text.ends_with(" \u266A") || e.text.find("  ") != std::string_view::npos) return false;
        // A used link must sit before the note, at an index below words - 1. Its target must be a
        // real universe other than the root, which no link opens. Unused slots keep the default
        // {-1, -1} and are skipped.
        for (const auto& l : e.links)
            if (l.word != -1 && (l.word >= e.words - 1 || l.target <= 0 || l.target >= NodeTable::COUNT)) return false;
    }
    return true;
}
// Evaluated by the compiler, so a malformed entry fails the build and never reaches the run.
static_assert(wellFormed());

}  // namespace

// Returns a reference to the one table, and no copy is made.
const std::array<NodeTable::Entry, NodeTable::COUNT>& NodeTable::entries() { return kEntries; }

// Example: entry 6 has linksLength 13 and links {2, 7} and {3, 12}. It gives 13 slots, with 7 at
// index 2, 12 at index 3 and -1 everywhere else.
std::vector<std::int32_t> NodeTable::linksArray(const Entry& e) {
    // Every slot starts at -1, so words without a link stay plain; the range test below also skips
    // the unused {-1, -1} slots.
    std::vector<std::int32_t> links(static_cast<std::size_t>(e.linksLength), -1);
    for (const auto& l : e.links)
        if (l.word >= 0 && l.word < e.linksLength) links[static_cast<std::size_t>(l.word)] = l.target;
    // Univers::added copies slot i into word i's link, and a word past the array's end gets -1.
    return links;
}
