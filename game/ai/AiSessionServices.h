// What the computer players use of the game session: the player setup of the
// game, its difficulty and whether it is a network game. The session installs
// its own at program start; without it every kingdom record in use counts as
// a player of the setup, the difficulty is normal and the game is not a
// network game; no scenario expression holds and players have no names.
#pragma once

#include <cstdint>

class CAiSessionServices {
public:
    CAiSessionServices() = default;
    CAiSessionServices(const CAiSessionServices&) = delete;
    CAiSessionServices& operator=(const CAiSessionServices&) = delete;
    virtual ~CAiSessionServices();

    // Whether player `player` (1 to 8) takes part in the game.
    virtual bool IsPlayerInUse(std::uint8_t player);
    // The game's difficulty: 0 easy, 1 normal, 2 hard.
    virtual std::uint8_t GetDifficulty();
    virtual bool IsNetworkGame();
    // The value of a scenario expression (0 without a session).
    virtual std::int32_t EvaluateExpression(const char* text);
    // The name of player `player` in the game's setup ("" without a
    // session).
    virtual const char* GetPlayerName(std::uint8_t player);
};

CAiSessionServices& GetAiSessionServices();
// Installs `services` (not owned); null puts the defaults back.
void SetAiSessionServices(CAiSessionServices* services);
