// Where a transport unloads: the land region of its destination, through
// the land analysis.
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/ProgramBuilders.h"

std::uint8_t FindLandingRegion(std::int16_t x, std::int16_t y) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return 0;
    // The grid may hold 255 (given up) or an id past the records: only a
    // counted region of kind land is taken as it is.
    const std::uint8_t region = land->GetRegion(x, y);
    if (region != 0 && region < land->GetRegionCount() && land->GetRegionRecord(region).kind == kRegionLand)
        return region;
    for (std::int32_t grow = 1; grow <= 10; ++grow) {
        const std::uint8_t found = FindNearestRegion(x - grow, y - grow, x + grow, y + grow, kPathClassLand);
        if (found != 0)
            return found;
    }
    return 0;
}
