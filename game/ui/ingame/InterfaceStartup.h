// The in-game interface's start-up and shutdown. Two chains run before the
// first screen appears: the game modules (image layer, colours, image cache,
// fonts) and the in-game interface (help texts, the first HUD layout, the
// game's random generator, the definitions, rules, programs, the network
// layer and the AI's class names); shutdown runs them backwards. Beside them:
// the interface's fonts and help texts as the control toolkit sees them,
// opening a map from the game, and the carry-over of units to the next map.
#pragma once

#include "engine/graphics/DC.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/ui/ingame/GameProgramServices.h"

#include <cstdint>
#include <string>
#include <vector>

class CHashIni;

// The interface's fonts, in loading order.
enum EInterfaceFont : int {
    kFontArial12Bold = 0,
    kFontArial14Bold,
    kFontSmall,
    kFontArial14BoldSecond,
    kFontCgb22Bold,
    kFontArial10,
    kInterfaceFontCount
};

// The caption colour of the toolkit's buttons, and the HUD counters' colour
// until a map sets its own.
constexpr TColorRGB kCaptionColour = MakeColorRGB(236, 216, 160);

// Loads the six fonts (after making the render cache); a missing file leaves
// its font null. Returns 0.
int LoadFonts();
void FreeFonts();
// A font of the table; null while it is not loaded.
CFont* GetInterfaceFont(int font);
// The HUD text colour.
TColorRGB GetHudTextColour();
void SetHudTextColour(TColorRGB colour);
// LOCAL\Help.ini, null while it is not open.
CHashIni* GetHelpTable();

// The image layer, colours and image cache of the program, then the fonts;
// the in-game chain around the program's own definitions and rules; the game
// screen once the desktop stands.
class CInGameProgramServices : public CGameProgramServices {
public:
    bool InitGameModules() override;
    void DoneGameModules() override;
    void InitGameUi() override;
    void DoneGameUi() override;
    void CreateGameScreen(CDesktop* desktop) override;
    // The loading screen (game/ui/frontend/LoadingScreen.cpp).
    void ShowLoadingScreen(const char* textKey) override;
    void HideLoadingScreen() override;
    void SetLoadingText(const char* textKey) override;
};

// ---- Carrying units over to the next map ----

constexpr std::size_t kCarryOverRecordSize = 870;
constexpr std::size_t kCarryOverCapacity = 512;

// One carried unit: its kingdom, class, cell, state values and name.
// Stored little-endian: u8 kingdom, u16 class, i16 cell x, i16 cell y,
// u16 health, u32 flags, u32 experience, then the name (zero-terminated) up
// to the end of the record.
// The flag of a unit that goes with the player to the next map.
constexpr std::uint32_t kCarryOverFlag = 0x40000000;

struct TCarryOverRecord {
    std::uint8_t bytes[kCarryOverRecordSize] = {};
};

struct TCarryOverTable {
    std::vector<TCarryOverRecord> records; // never more than kCarryOverCapacity
};

const TCarryOverTable& GetCarryOverTable();
// Units of kingdoms 1-11 that are not hidden and carry the carry-over flag
// (0x40000000) go into a new table, at most 512; then the map `name` is
// opened. The result of OpenGameMap.
int NextMap(const char* name);
// Opens a map from the game: the map that is loaded restarts the game;
// another is opened, the player setup is made from its kingdoms and the
// game is created on it. 0 on success.
int OpenGameMap(const char* path);
// A player's message to the local player: nothing for kingdom 0; with mask
// 0 only when the kingdom is the local one; otherwise when the relation of
// the kingdom to the local one has a bit of the mask.
void ShowPlayerMessage(const char* text, std::uint8_t kingdom, std::uint32_t relationMask);

// The game stands: the counters and the population show its kingdom.
void OnGameScreenGameLoaded();

// Installs the program services above in place of the program's own; takes
// them out again.
void InstallInterfaceStartup();
void RemoveInterfaceStartup();
