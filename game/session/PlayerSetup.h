// The player setup table: who plays the coming game. For each player number
// its civilisation, colour, team, name and controller, and the outcome flags
// that the running game sets on it. The setup screens fill it just before a
// game is created; the game reads it by player number afterwards, and the
// demo header stores it whole as 12 records of 106 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kPlayerSetupRecordSize = 106;
constexpr int kPlayerSetupCount = 12; // indexed by player number; 1 to 8 are filled
constexpr int kMaxPlayers = 8;
constexpr std::size_t kPlayerNameSize = 64;
constexpr std::size_t kPlayerAiScriptSize = 64;
constexpr std::size_t kPlayerSetupTableSize = kPlayerSetupRecordSize * kPlayerSetupCount;

constexpr std::uint8_t kTeamNone = 4;
constexpr std::uint16_t kControllerPerson = 0;
constexpr std::uint16_t kControllerComputer = 3;

// One player's record. In memory the fields are plain members; the stored form
// (StorePlayerSetup / LoadPlayerSetup) is the 106-byte little-endian record:
// u32 in use, u8 player number, u8 colour, u8 civilisation, u8 slot kind,
// u8 team, one byte not written, u16 reserved, u16 controller, char[64] name,
// then the seven u32 flags defeated, resigned, gone, won, out, status A, status B.
struct tagPlayerSetup {
    std::uint32_t inUse = 0;       // 1 when this player number takes part
    std::uint8_t playerNumber = 0; // the record's own index, 1 to 8
    std::uint8_t colour = 0;       // colour index chosen on the setup screen plus 1
    std::uint8_t civilisation = 0; // 1, 2 or 3
    std::uint8_t slotKind = 0;     // kind of the slot on the random-map setup screen (2 = a person)
    std::uint8_t team = 0;         // kTeamNone: no team
    std::uint8_t padding = 0;      // kept as read, never set by the game
    std::uint16_t reserved = 0;
    std::uint16_t controller = 0;    // kControllerPerson or kControllerComputer
    char name[kPlayerNameSize] = {}; // always zero-terminated in memory
    std::uint32_t defeated = 0;
    std::uint32_t resigned = 0;
    std::uint32_t gone = 0; // removed by the network session
    std::uint32_t won = 0;
    std::uint32_t out = 0;     // a further end-of-game flag: such a player cannot win
    std::uint32_t statusA = 0; // set by the scenario's change-player-status action
    std::uint32_t statusB = 0; // likewise; the defeat check passes such a player over
};

// Writes the 106-byte stored form of `record` to `out`.
void StorePlayerSetup(const tagPlayerSetup& record, std::uint8_t* out);
// Reads a stored record of `size` bytes. False (record untouched) when fewer
// than 106 bytes are given. The name is always zero-terminated afterwards,
// even when the stored field holds 64 non-zero bytes.
bool LoadPlayerSetup(const std::uint8_t* data, std::size_t size, tagPlayerSetup& record);

// The table and its companions: global state of the game, written by the
// front end before a game is created and left in place while it runs.
struct TPlayerSetupTable {
    tagPlayerSetup players[kPlayerSetupCount];
    std::uint16_t playerCount = 0;                        // records 1 to count are in use after a setup
    std::uint8_t localPlayer = 0;                         // this machine's player number
    char aiScript[kMaxPlayers][kPlayerAiScriptSize] = {}; // entry n - 1 for player n; empty = default
    std::uint8_t rowPlayer[kMaxPlayers] = {};             // the player number of each setup row; 0 = none
};

TPlayerSetupTable& GetPlayerSetupTable();
// Puts the whole table back to zero (process start, and each test).
void InitPlayerSetupTable();

// The record of a player number, or null for a number outside the table.
tagPlayerSetup* GetPlayerSetup(int playerNumber);

// The player number of a network game's session slot, which is the setup row
// the player took. The rows that nobody takes are left out of the numbering,
// so a player's number can be lower than its row's, and a row that nobody
// took has none (0). Without a setup (a loaded game's table) a slot keeps
// its row's number.
std::uint8_t GetSlotPlayerNumber(int slot);

// What opening a map does to the table: records 1 to 8 become unused players
// numbered 1 to 8 with no team, and the local player number becomes 0.
void ResetPlayerSetupForMap();

// After a scenario rebuilt the in-use fields from the map: every record 0 to 8
// that is not in use gets no team.
void ClearTeamsOfUnusedPlayers();

// One row of a setup screen as the table is filled from it.
struct TPlayerSetupSlot {
    std::uint32_t takesPart = 0;   // take-part flag of a person's row
    std::uint8_t kind = 9;         // kSlotPerson, kSlotComputer, closed 2, open 3, no row 9
    std::uint8_t civilisation = 0; // 0 = random, resolved when the table is written
    std::uint8_t colourIndex = 0;
    std::uint8_t team = kTeamNone;
    const char* name = nullptr;     // the person's name as the network shell holds it
    const char* aiScript = nullptr; // the slot's AI choice; null or empty = default
};
constexpr std::uint8_t kSlotPerson = 0;
constexpr std::uint8_t kSlotComputer = 1;

// A slot is taken when a computer plays it, or a person who takes part.
bool IsSlotTaken(const TPlayerSetupSlot& slot);

// What the filling needs of the game: the game random generator, already
// seeded with the shared seed, and the hero names of each civilisation.
class CPlayerSetupSource {
public:
    virtual ~CPlayerSetupSource() = default;
    // A number in [low, high] from the game random generator.
    virtual int Random(int low, int high) = 0;
    // An unused hero name allowed for the civilisation, marked used; "Hero" when none is left.
    virtual const char* HeroName(int civilisation) = 0;
};

// Fills the table from eight setup rows. `localSlot` is the 1-based row of this
// machine's player. Random civilisations of taken rows are drawn in row order
// and written back into the rows; rows that do not take part get civilisation 0.
// Players are numbered densely 1 to c in row order; the in-use field of records
// c + 1 to 7 is cleared. Returns 0.
int WritePlayerSetup(TPlayerSetupSlot (&slots)[kMaxPlayers], int localSlot, CPlayerSetupSource& source);
