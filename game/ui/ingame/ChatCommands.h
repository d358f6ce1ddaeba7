// Chat lines, typed chat commands and cheats.
//
// Every line typed in the chat dialog goes through ExecuteChatCommand: a
// plain line is shown here and sent to the chosen recipients as session
// message 13; a line that begins with "hm" is a command line. Some commands
// act on this machine only (debug switches, expressions, maps and demos,
// refused in a network game), some are sent as player commands (resign,
// tribute, AI levels) and the cheats are sent as Cheat commands, which every
// machine carries out at the same tick (ExecuteCheatCommand). In a network
// game the cheats work only after every human player has typed the pass
// phrase.
#pragma once

#include <cstdint>
#include <string>

// ---- The cheat codes of the Cheat command ----

enum TCheatCode : std::uint16_t {
    kCheatNoFog = 1,
    kCheatReveal = 2,
    kCheatSpawn = 3,
    kCheatMoney = 4,
    kCheatBuildAtOnce = 5,
    kCheatNoTechnology = 6,
    kCheatKingdom = 7,
    kCheatDiplomacySet = 8,
    kCheatDiplomacyClear = 9,
    kCheatNoPopulationLimit = 10,
    kCheatInvulnerable = 12,
    kCheatTime = 13,
    kCheatHunt = 14,
    kCheatUsurp = 15,
    kCheatSpy = 16,
    kCheatDiscover = 17,
    kCheatPassPhrase = 18,
};

// The amount of each resource that the money cheat adds.
constexpr std::uint32_t kCheatMoneyAmount = 10000;
// The population limits after the no-population-limit cheat.
constexpr std::uint16_t kCheatPopulationLimit = 1000;
// The kingdom of the wild animals, which the hunt cheat clears.
constexpr std::uint8_t kWildAnimalsKingdom = 10;
// The most characters an argument of a cheat may have (the command's text
// field holds 32 bytes with the terminator). Longer arguments are refused.
constexpr std::size_t kCheatArgumentMax = 31;
// The colour of the lines that the commands show in the message area.
constexpr std::uint32_t kChatCommandColour = 255;

// ---- Parsing ----

enum class EChatAction {
    kChat,      // a plain line: text goes to the recipients
    kCheat,     // cheat `cheat` with `text`, `repeat` times
    kToggle,    // a debug switch of this machine (`toggle`)
    kNextMap,   // the scenario's next map
    kCalc,      // evaluate `text` and show it
    kCont,      // evaluate `text` for every selected object
    kMap,       // open the map file `text`
    kRecord,    // `text` becomes the demo recording file
    kDemo,      // play the demo `text`
    kGive,      // tribute: `amount` of `resource` to `kingdom`
    kResign,    // resign the local kingdom
    kAiCommand, // AI command `text` for the local kingdom (network games)
    kAiLevel,   // AI level `text` for `kingdom` (games without network)
    kRefused,   // a command that is not allowed here, or bad arguments
};

enum EChatToggle : int { kTogglePath = 0, kToggleGrid, kToggleTimer, kToggleThreads, kToggleCount };

struct TChatCommand {
    EChatAction action = EChatAction::kChat;
    std::uint16_t cheat = 0;
    int repeat = 1;
    int toggle = 0;
    std::string text;
    std::uint8_t kingdom = 0;
    std::uint32_t amount = 0;
    std::uint16_t resource = 0;
};

// What the parser needs to know of the game.
struct TChatContext {
    bool network = false;    // a network game runs
    bool aiCommands = false; // the game's AI-command setting is on
    std::uint8_t localKingdom = 0;
    // The names of kingdoms 1-8 (index = kingdom); null or empty for a
    // kingdom that is not in use.
    const char* kingdomNames[9] = {};
};

// The context of the running game.
TChatContext GetChatContext();

// What a typed line asks for. Lines that do not begin with "hm", "hm" alone
// and unknown command words are chat. Blanks after "hm" are skipped. Command
// words are matched exactly, "AI " without regard to case.
TChatCommand ParseChatCommand(const char* line, const TChatContext& context);

// ---- Lines and commands ----

// Interprets one typed line (null or empty: nothing).
void ExecuteChatCommand(const char* line);
// A plain line: shown here as the local player's, sent to the recipients of
// the chat dialog (a location tag in front while Ctrl is held).
void SendChatLine(const char* line);
// The same with the location tag of the main view's centre, whatever the
// keys.
void SendLocationLine(const char* line);
// The recipient mask of a line: bit p for every player p = 1..8 whose setup
// record is in use and whose recipient flag is set.
std::uint16_t GetChatRecipientMask();

// ---- Cheats ----

// Carried out at the command's tick on every machine. `kingdom` is the
// issuing kingdom (the executor has checked it), `handles` the selection
// the command carried.
void ExecuteCheatCommand(std::uint16_t code, const char* text, std::uint8_t kingdom,
                         const std::uint16_t* handles, std::uint16_t count);

// What the cheats and the debug commands switch; the agreement masks (bit p
// = player p).
struct TCheatState {
    std::uint32_t requiredMask = 0;
    std::uint32_t agreedMask = 0;
    std::uint32_t buildAtOnce = 0;
    std::uint32_t noTechnology = 0;
    std::uint32_t givenTotal = 0;
    std::uint32_t toggles[kToggleCount] = {};
};
const TCheatState& GetCheatState();
// A new game: the required mask from the local kingdom and the human players
// of the session, the agreed mask cleared, build-at-once and the
// no-technology switch off.
void ResetCheatAgreement();
// Back to the program's start (tests).
void ResetCheatState();
bool IsBuildAtOnce();
bool IsDebugToggleOn(int toggle);
