// Where a transport unloads: the land region of its destination, through
// the land analysis.
#include "game/objects/programs/ProgramBuilders.h"

std::uint8_t FindLandingRegion(std::int16_t, std::int16_t) {
    // The land analysis is not part of the game yet: without it there is no
    // region to name, which the unload command takes as "any shore".
    return 0;
}
