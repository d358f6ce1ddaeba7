// The game's side of the editing session test: a map file that the editor
// saved is loaded by the game's scenario loader into a headless game of two
// kingdoms and played for a number of ticks, or until the game ends (a
// game that is over holds its ticks). It prints what stands in the game
// world then, one line each:
//
//   ticks N
//   game over            (only when the game ended)
//   kingdom K units U buildings B
//
// Arguments: the map's host path and the number of ticks. Exit status 0
// when the game was played, 2 when the starter content is missing, 3 when
// the map does not open, 4 when the game cannot be created.
#include "gamedata/mapfile/MapFile.h"
#include "game/session/GameSession.h"
#include "tests/support/HeadlessGame.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3)
        return 1;
    const long ticks = std::strtol(argv[2], nullptr, 10);
    CHeadlessGame game(2);
    if (!game.IsReady())
        return 2;
    tagMapHandle* map = OpenMapFile(argv[1]);
    if (!map)
        return 3;
    if (CreateGame(map, nullptr, nullptr) != 0)
        return 4;
    const std::uint32_t first = game.CurrentTick();
    game.RunTicks(static_cast<std::uint32_t>(ticks > 0 ? ticks : 1));
    std::printf("ticks %u\n", game.CurrentTick() - first);
    if (GetGameSessionState().gameOver)
        std::printf("game over\n");
    for (std::uint8_t k = 1; k <= 2; ++k)
        std::printf("kingdom %u units %zu buildings %zu\n", unsigned(k), game.Units(k).size(),
                    game.Buildings(k).size());
    return 0;
}
