/*
 * Brings up and takes down the resources of the in-game interface and opens its maps.
 * InstallInterfaceStartup puts a CInGameProgramServices in place of the current program services,
 * and its methods wrap the base class's steps with fonts, help texts, HUD and game screen. Fonts
 * belong to the module steps, the rest to the UI steps, and each Done method releases what its
 * Init method made. The fonts, the help table, the text colour and the carry-over records live in
 * one TStartupState that the free functions and the toolkit services read. NextMap fills the
 * carry-over records and then goes through OpenGameMap.
 */
#include "game/ui/ingame/InterfaceStartup.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/windows/AAFont.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RenderCache.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/MovieFiles.h"
#include "game/ui/ingame/ChatDialog.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameInterface.h"
#include "gamedata/defs/DrawDefs.h"
#include "engine/files/Vfs.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

namespace {

// Owns the fonts and the help table through plain pointers, which FreeFonts and DoneGameUi delete.
// The service object is a member, so its address stays valid while it is installed.
struct TStartupState {
    CFont* fonts[kInterfaceFontCount] = {};
    CHashIni* help = nullptr;
    TColorRGB hudTextColour = kCaptionColour;
    TCarryOverTable carryOver;
    CInGameProgramServices program;
    // While installed, this is what GetProgramServices returns; replacedProgram is what was there
    // before, with null for the default services.
    CProgramServices* replacedProgram = nullptr;
    bool programInstalled = false;
};

// Built on the first call, so it is ready even if code asks for it during static initialisation.
TStartupState& Startup() {
    static TStartupState state;
    return state;
}

struct TFontFile {
    const char* path;
    bool antiAliased;
};

// In loading order; the second Arial 14 bold is a font object of its own.
const TFontFile kFontFiles[kInterfaceFontCount] = {
    {"LOCAL\\FONTS\\Arial12B_aa.fnt", true}, {"LOCAL\\FONTS\\Arial14B_aa.fnt", true},
    {"LOCAL\\FONTS\\small.fnt", false},      {"LOCAL\\FONTS\\Arial14B_aa.fnt", true},
    {"LOCAL\\FONTS\\cgb_22b.fnt", true},     {"LOCAL\\FONTS\\Arial10_aa.fnt", true},
};

// Plain fonts go through LoadFont, anti-aliased ones are read here from a stream. The stream is
// deleted whether or not loading succeeds, and a half-loaded font is deleted too. The caller owns
// the result, which is null on failure.
CFont* ReadFont(const TFontFile& file) {
    if (!file.antiAliased)
        return LoadFont(file.path);
    TError openError = nullptr;
    CFile* stream = VfsOpen(file.path, FILEMODE_READONLY, &openError);
    if (!stream)
        return nullptr;
    auto* font = new CAAFont();
    const TError error = font->Load(stream);
    delete stream;
    if (error) {
        delete font;
        return nullptr;
    }
    return font;
}

// Compares the dynamic type, so it is true only for an object of exactly Base; any derived
// services count as replaced. Base has to be polymorphic for this to work.
template <class Base> bool AtDefault(Base& installed) {
    return typeid(installed) == typeid(Base);
}

} // namespace

// ---- Fonts, colours, help texts ----

int LoadFonts() {
    CreateRenderCache();
    TStartupState& s = Startup();
    for (int i = 0; i < kInterfaceFontCount; ++i) {
        // Lets LoadFonts run again without losing the earlier fonts. A font that cannot be read
        // leaves a null in its slot, and the function still returns 0.
        delete s.fonts[i];
        s.fonts[i] = ReadFont(kFontFiles[i]);
    }
    return 0;
}

void FreeFonts() {
    for (CFont*& font : Startup().fonts) {
        delete font;
        font = nullptr;
    }
    DestroyRenderCache();
}

// Null for an index out of range and also for a font that failed to load, so callers have to allow
// for it.
CFont* GetInterfaceFont(int font) {
    return font >= 0 && font < kInterfaceFontCount ? Startup().fonts[font] : nullptr;
}

TColorRGB GetHudTextColour() {
    return Startup().hudTextColour;
}

void SetHudTextColour(TColorRGB colour) {
    Startup().hudTextColour = colour;
}

CHashIni* GetHelpTable() {
    return Startup().help;
}

// ---- The start-up chains ----

bool CInGameProgramServices::InitGameModules() {
    // If the base modules fail, no fonts are loaded and the failure is passed on.
    if (!CGameProgramServices::InitGameModules())
        return false;
    LoadFonts();
    return true;
}

void CInGameProgramServices::DoneGameModules() {
    // Taken down in the reverse order of InitGameModules.
    FreeFonts();
    CGameProgramServices::DoneGameModules();
}

void CInGameProgramServices::InitGameUi() {
    TStartupState& s = Startup();
    // A repeated start replaces the table instead of leaking the old one.
    delete s.help;
    TError error = nullptr;
    s.help = OpenIniFile("LOCAL\\Help.ini", &error);
    InitGameRandom();
    // The layout's picture is found through the image definitions' services.
    ConnectDrawDefServices();
    // The HUD is created before the base class starts its own UI, with the layout chosen in the
    // configuration.
    CreateHud(GetGameConfig().layout);
    CGameProgramServices::InitGameUi();
    InitProgramNames();
    InstallMovieFileCallbacks();
}

void CInGameProgramServices::DoneGameUi() {
    TStartupState& s = Startup();
    // The desktop deletes the screen with its other windows when it goes
    // first.
    delete GetGameScreen();
    delete s.help;
    // Keeps GetHelpTable from handing out the deleted table.
    s.help = nullptr;
    GetInterfaceServices().StopMusic();
    ReleaseHudLayout();
    ReleaseHudImage();
    s.carryOver.records.clear();
    ClearMovieFileCallbacks();
    CGameProgramServices::DoneGameUi();
}

void CInGameProgramServices::CreateGameScreen(CDesktop* desktop) {
    // There is at most one game screen; a second call leaves the existing one in place.
    if (!desktop || GetGameScreen())
        return;
    new CGameScreen(desktop);
}

// ---- The toolkit ----

CHashIni* CGameToolkitServices::GetHelpTextTable() {
    return Startup().help;
}

CFont* CGameToolkitServices::GetInterfaceFont() {
    return ::GetInterfaceFont(kFontArial12Bold);
}

CFont* CGameToolkitServices::GetSmallInterfaceFont() {
    return ::GetInterfaceFont(kFontSmall);
}

TColorRGB CGameToolkitServices::GetDefaultTextColour() {
    return kCaptionColour;
}

// ---- Maps ----

const TCarryOverTable& GetCarryOverTable() {
    return Startup().carryOver;
}

// Saves the marked units of the current game as fixed-size records and then opens the next map.
// The records have to be taken first, because opening a map may replace the units. They stay in
// the table until the next call or DoneGameUi.
int NextMap(const char* name) {
    TCarryOverTable& table = Startup().carryOver;
    table.records.clear();
    table.records.reserve(kCarryOverCapacity);
    // Kingdoms 1 to 11 are taken in order, so when the table is full, units of later kingdoms are
    // the ones left out.
    for (std::uint32_t k = 1; k <= 11 && table.records.size() < kCarryOverCapacity; ++k) {
        ObjList* units = GetKingdomUnits(k);
        if (!units)
            continue;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* unit = units->First(it); unit && table.records.size() < kCarryOverCapacity;
             unit = units->Next(it)) {
            // A unit has to carry kCarryOverFlag and must not be dying.
            if ((unit->GetFlags() & kObjDying) || !(unit->GetFlags() & kCarryOverFlag))
                continue;
            TCarryOverRecord record;
            std::uint8_t* p = record.bytes;
            std::int16_t x = 0, y = 0;
            unit->GetPosition(x, y);
            // Layout in bytes, little-endian: 0 kingdom, 1 class, 3 and 5 cell x and y, 7 health,
            // 9 flags, 13 experience, 17 onwards the name. Changing an offset breaks every reader
            // of the record.
            p[0] = static_cast<std::uint8_t>(k);
            StoreLE16(p + 1, unit->GetClassId());
            // Pixels become cells of 32: x = 100 gives 100 / 32 = 3, stored as the bytes 3, 0.
            StoreLE16(p + 3, static_cast<std::uint16_t>(x / 32));
            StoreLE16(p + 5, static_cast<std::uint16_t>(y / 32));
            StoreLE16(p + 7, unit->health);
            StoreLE32(p + 9, unit->GetFlags());
            StoreLE32(p + 13, unit->experience);
            if (unit->displayName) {
                // The 17 bytes before the name and one at the end are kept out of the copy, so a
                // long name is cut. No terminator is copied; the end of the name relies on the
                // record's bytes starting at zero.
                const std::size_t room = kCarryOverRecordSize - 17 - 1;
                std::memcpy(p + 17, unit->displayName, std::min(std::strlen(unit->displayName), room));
            }
            table.records.push_back(record);
        }
    }
    return OpenGameMap(name);
}

// Returns 1 for an empty path or a map that cannot be opened, otherwise the result of RestartGame
// or CreateGame.
int OpenGameMap(const char* path) {
    if (!path || !*path)
        return 1;
    const TGameSessionState& s = GetGameSessionState();
    const char* loaded = s.mapFileName;
    const char* base = std::strrchr(path, '\\');
    base = base ? base + 1 : path;
    // The loaded name may be stored with or without folders, so both forms are compared, ignoring
    // case. With "foo.map" loaded, "MAPS\Foo.map" matches by its base name and restarts the game.
    if (*loaded && (strcasecmp(path, loaded) == 0 || strcasecmp(base, loaded) == 0))
        return RestartGame();
    // The old setup is cleared before the map is opened, since FillPlayerSetupFromMap fills it
    // anew. If opening fails, the setup stays cleared.
    ResetPlayerSetupForMap();
    TPlayerSetupTable& setup = GetPlayerSetupTable();
    setup.localPlayer = 0;
    setup.playerCount = 0;
    tagMapHandle* map = GetGameSessionModules().OpenMap(path);
    if (!map)
        return 1;
    FillPlayerSetupFromMap(*map);
    return CreateGame(map, nullptr, nullptr);
}

void ShowPlayerMessage(const char* text, std::uint8_t kingdom, std::uint32_t relationMask) {
    CGameView* view = GetGameView();
    if (!view || !text || kingdom == 0)
        return;
    const std::uint8_t local = GetGameSettings().localKingdom;
    // With mask 0 only the local kingdom's own messages appear: for local kingdom 2, one from
    // kingdom 3 is dropped. With another mask the relation of the sender to the local kingdom
    // decides. Kingdom 0 has been turned away above.
    const bool shown =
        relationMask == 0 ? kingdom == local : TestDiplomacy(kingdom, local, relationMask) != 0;
    if (shown)
        view->AddMessage(text, kingdom);
}

// ---- Installation ----

void InstallInterfaceStartup() {
    TStartupState& s = Startup();
    CProgramServices& current = GetProgramServices();
    // Only the two known service classes are replaced. Anything else stays, including s.program
    // itself, so a second call cannot record it as its own predecessor.
    if (AtDefault<CProgramServices>(current) || typeid(current) == typeid(CGameProgramServices)) {
        s.replacedProgram = AtDefault<CProgramServices>(current) ? nullptr : &current;
        SetProgramServices(&s.program);
        s.programInstalled = true;
    }
    InstallChat();
}

void RemoveInterfaceStartup() {
    TStartupState& s = Startup();
    // Services that were installed later on top are not pushed aside. The chat is removed in
    // either case.
    if (s.programInstalled && &GetProgramServices() == &s.program)
        SetProgramServices(s.replacedProgram);
    s.replacedProgram = nullptr;
    s.programInstalled = false;
    RemoveChat();
}
