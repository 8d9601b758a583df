/*
 * Restores the navigation statics to their start values; RESET ends a press but keeps the universe
 * ids.
 */
#include "game/g.hpp"

void G::staticInit() {
    MARGIN = 25.0;
    ISZOOMING = false;
    CLICKEDYPOSITION = 0.0;
    NEXT = false;
    IDCLICKED = -1;
    UNIVERSPRECEDENT.reset();
    CURRENTUNIVERS = -1;
    NEXTUNIVERS = -1;
    FIRST = true;
}

void G::RESET() {
    NEXT = false;
    ISZOOMING = false;
    IDCLICKED = -1;
}
