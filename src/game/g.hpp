#pragma once
// The game's shared navigation state: what the universe on screen and the main scene tell
// each other from frame to frame. Never instantiated.
#include <cstdint>
#include <memory>
#include <string_view>

class Univers;

class G {
public:
    G() = delete;
    static constexpr std::string_view kClassName = "G";

    /// Every static back to its start value (process start; tests start clean with it).
    static void staticInit();

    /// Layout margin: a universe's origin, the wrap limit, the line step and the word gap.
    static inline double MARGIN = 25.0;
    /// A linked word has been pressed and its drag zoom runs.
    static inline bool ISZOOMING = false;
    /// y of the pressed word's centre: the reference of the zoom.
    static inline double CLICKEDYPOSITION = 0.0;
    /// The move to the linked universe has been started.
    static inline bool NEXT = false;
    /// Index of the pressed word in the universe on screen; -1 for none.
    static inline std::int32_t IDCLICKED = -1;
    /// Shows the back button while set; nothing in the game sets it.
    static inline std::shared_ptr<Univers> UNIVERSPRECEDENT;
    /// Id of the universe on screen; -1 until the first one is launched.
    static inline std::int32_t CURRENTUNIVERS = -1;
    /// Id of the universe that the pressed word opens.
    static inline std::int32_t NEXTUNIVERS = -1;
    /// The start sound is still to be played.
    static inline bool FIRST = true;

    /// Clears the press: NEXT, ISZOOMING and IDCLICKED only.
    static void RESET();
};
