/*
 * Turns a map file's header and kingdom records into setup slots and game settings, lets the
 * player change them on a screen, and hands the result to the game. The free functions parse raw
 * map bytes, fill the slots and write the shared player setup table, so they serve both the screen
 * and maps opened from a running game. The screen switches between the map's settings and the
 * player's own, which live in the setup file, and a module-wide mark remembers which was chosen.
 * The screen owns the open map until Play passes it to the new game, so the destructor closes the
 * map and saves settings on the other ways out.
 */
#include "game/ui/frontend/CustomMapSetup.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "game/objects/core/GameRandom.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/session/CommandLine.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/ScreenControls.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/MapFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Set by the constructor and cleared by the destructor if it still points to the screen being
// destroyed.
CustomMapSetup* g_screen = nullptr;
// The player's "own settings" choice, for the rest of the run: the screen
// comes back with it as it was left.
// Whether the player's own settings are ticked: -1 until read from the
// setup file, where the mark is kept with the settings themselves.
int g_ownSettings = -1;
const char kOwnSettingsKey[] = "OWNSET";

// Kingdom record fields.
constexpr std::size_t kKingdomName = 0;
// These are byte offsets and sizes inside one 152-byte record, so they must stay in step with the
// map format and not with the layout of TMapKingdom.
constexpr std::size_t kKingdomNameSize = 32;
constexpr std::size_t kKingdomPresent = 64;
constexpr std::size_t kKingdomColour = 66;
constexpr std::size_t kKingdomCivilisation = 88;
// The player flags: bit 0 lets a person play the kingdom, bit 1 the
// computer; a kingdom that only the computer may play is kept for it.
constexpr std::size_t kKingdomPlayerFlags = 121;
constexpr std::uint8_t kPersonAllowed = 1;
constexpr std::uint8_t kComputerAllowed = 2;

// Values of the header's settings that leave the choice to the player.
constexpr std::uint8_t kOpenGameType = 3;
constexpr std::uint8_t kOpenVictory = 4;
constexpr std::uint8_t kOpenDifficulty = 3;
constexpr std::uint8_t kMapResources = 3; // the resources the map gives

// A description longer than this is not read (the default text shows).
constexpr DWORD kMaxDescription = 65536;
constexpr int kBarSize = 27;
constexpr DWORD kDescriptionBarId = 1134;

const TSetupScreenLook kLook = {
    "sp_setupmap",
    "CM1_",
    "IMAGES\\screens\\S_SingleSetup\\back.bmp",
    "IMAGES\\screens\\S_SingleSetup\\row back.bmp",
    "IMAGES\\screens\\S_SingleSetup\\btn.bmp",
    kCustomPopulationId,
    4,
    TSetupLayout{},
    &CustomSetupPanels(),
};

// A name of MAPS\ unless it names a place of its own.
std::string MapPath(const char* mapFile) {
    // A null name becomes an empty string here, because std::string may not be built from a null
    // pointer.
    const std::string name = mapFile ? mapFile : "";
    // A drive path, a path with "..", a network path or one starting at the root counts as a place
    // of its own. "Four Fords.wmp" becomes "MAPS\Four Fords.wmp", and "MAPS/Four Fords.wmp" also
    // gets the prefix, which is why the constructor has a second try.
    const bool own = name.find(":\\") != std::string::npos || name.find("..") != std::string::npos ||
                     name.rfind("\\\\", 0) == 0 || name.rfind('/', 0) == 0;
    return own ? name : "MAPS\\" + name;
}

// Gives the game's random generator the two-argument shape that FillCustomPlayerSetup takes as a
// function pointer.
int GameRandomRange(int low, int high) {
    return int(GetGameRandom(low, high, 0));
}

} // namespace

// ---- The map's records ----

std::array<TMapKingdom, kKingdomInfoRecordCount> ParseMapKingdoms(const std::uint8_t* bytes,
                                                                  std::size_t size) {
    std::array<TMapKingdom, kKingdomInfoRecordCount> kingdoms{};
    // A null pointer skips the loop and leaves all records at their defaults, which means absent.
    for (int k = 0; bytes && k < kKingdomInfoRecordCount; ++k) {
        // A record counts only when all its bytes are there: with 200 bytes, record 0 ends at 152
        // and is read, while record 1 would end at 304 and stops the loop.
        if ((std::size_t(k) + 1) * kKingdomInfoRecordBytes > size)
            break;
        const std::uint8_t* r = bytes + std::size_t(k) * kKingdomInfoRecordBytes;
        TMapKingdom& kingdom = kingdoms[std::size_t(k)];
        kingdom.present = r[kKingdomPresent] != 0;
        // A colour outside the eight of the game falls back to the kingdom's own.
        const std::uint8_t colour = r[kKingdomColour];
        // Stored colours start at 1, so the record at index 2 with colour 0 gets colour 3.
        kingdom.colour = colour >= 1 && colour <= kSetupColourCount ? colour : std::uint8_t(k + 1);
        // The stored name may fill its 32 bytes without a terminator, so the copy has one byte
        // more and is closed by hand.
        std::memcpy(kingdom.name, r + kKingdomName, kKingdomNameSize);
        kingdom.name[kKingdomNameSize] = 0;
        const std::uint8_t civilisation = r[kKingdomCivilisation];
        // An unknown civilisation becomes 0, the random choice, which FillCustomPlayerSetup later
        // replaces with a drawn one.
        kingdom.civilisation = civilisation < kSetupCivilisationItems ? civilisation : 0;
        const std::uint8_t flags = r[kKingdomPlayerFlags];
        // Both bits are tested together: flags 2 keep the kingdom for the computer, while 0, 1 and
        // 3 leave it open to a person.
        kingdom.computerOnly = (flags & (kPersonAllowed | kComputerAllowed)) == kComputerAllowed;
    }
    return kingdoms;
}

TMapGameSettings ReadMapGameSettings(const tagMapHandle& map) {
    TMapGameSettings s;
    // The map's two flags that its properties page edits (bytes 78 and 79);
    // bytes 310 and 311 say whether the map shows its own minimap and title
    // pictures.
    s.noFog = map.flag78;
    s.explored = map.flag79;
    s.gameType = map.gameType;
    s.victory = map.condition;
    s.difficulty = map.mapOption;
    // The header is packed: its fields are copied before they are compared.
    const std::int32_t timeLimit = map.conditionValue1;
    const std::int32_t scoreLimit = map.conditionValue2;
    const std::int16_t populationLimit = map.limit;
    // Negative limits become 0 before the cast to unsigned, since -1 would otherwise turn into a
    // huge limit. For the population, 0 has the further meaning that the map leaves the limit
    // open.
    s.timeLimit = std::uint32_t(timeLimit > 0 ? timeLimit : 0);
    s.scoreLimit = std::uint32_t(scoreLimit > 0 ? scoreLimit : 0);
    s.populationLimit = std::uint16_t(populationLimit > 0 ? populationLimit : 0);
    return s;
}

// Translates header values into list choices. A setting that is left open or out of range falls
// back to choice 0, but only the open mark unlocks its list; an out-of-range value stays locked.
TMapSettingsTaken TakeMapGameSettings(const TMapGameSettings& map) {
    TMapSettingsTaken t;
    TSetupSettings& s = t.settings;
    // The map stores "no fog" and "already explored", the screen stores the opposite, so both
    // flags are turned round.
    s.fog = map.noFog == 0 ? 1 : 0;
    s.explore = map.explored == 0 ? 1 : 0;
    t.openGameType = map.gameType == kOpenGameType;
    s.gameType = t.openGameType || map.gameType > 2 ? 0 : map.gameType;
    t.openVictory = map.victory == kOpenVictory;
    s.victory = t.openVictory || map.victory > kVictoryScore ? 0 : map.victory;
    // The one limit field holds minutes or points depending on the victory kind, so it must be
    // chosen after the victory has been settled; other kinds have no limit.
    s.limit = s.victory == kVictoryTime ? map.timeLimit : s.victory == kVictoryScore ? map.scoreLimit : 0;
    t.openDifficulty = map.difficulty == kOpenDifficulty;
    s.difficulty = t.openDifficulty || map.difficulty > 2 ? 0 : map.difficulty;
    s.resources = kMapResources;
    t.openPopulation = map.populationLimit == 0;
    // The steps are 50 apart and the index starts at 0: a limit of 200 gives 200 / 50 - 1 = 3, 120
    // gives 1, and 30 would give -1 and is raised to 0.
    s.populationIndex =
        t.openPopulation ? 0 : std::uint8_t(std::clamp(int(map.populationLimit) / 50 - 1, 0, 3));
    return t;
}

void FillSlotsFromKingdoms(TSetupSlots& slots,
                           const std::array<TMapKingdom, kKingdomInfoRecordCount>& kingdoms) {
    // Starting from fresh slots drops whatever the caller had set, minPlayers included, so callers
    // set such fields afterwards.
    slots = TSetupSlots{};
    int count = 0;
    // Absent records take no slot, so slot and record numbers can differ: with records 0 and 2
    // present, slot 1 stands for map player 3. The mapPlayer field keeps that link.
    for (int k = 0; k < kKingdomInfoRecordCount && count < kSetupSlotCount; ++k) {
        const TMapKingdom& kingdom = kingdoms[std::size_t(k)];
        if (!kingdom.present)
            continue;
        TSetupSlot& slot = slots.slots[count++];
        // Slots count colours from 0 and the records from 1; ParseMapKingdoms guarantees at least
        // 1, so this cannot wrap.
        slot.colour = std::uint8_t(kingdom.colour - 1);
        SetSlotText(slot.name, kingdom.name);
        slot.civilisation = kingdom.civilisation;
        slot.team = kSetupNoTeam;
        slot.mayBeHuman = kingdom.computerOnly ? 0 : 1;
        slot.mapPlayer = std::uint8_t(k + 1);
    }
    slots.slotCount = count;
    slots.players = count;
    for (int i = 0; i < count && slots.humanSlot == kNoHumanSlot; ++i)
        if (slots.slots[i].mayBeHuman)
            slots.humanSlot = std::uint8_t(i);
    if (slots.humanSlot == kNoHumanSlot && count > 0)
        slots.humanSlot = 0;
}

void FillCustomPlayerSetup(const TSetupSlots& slots, const char* playerName,
                           int (*random)(int low, int high)) {
    // The table is reset first, then records 1 to 8 are written over it.
    ResetPlayerSetupForMap();
    TPlayerSetupTable& table = GetPlayerSetupTable();
    // The active slots are the first rows, so the count is held between 0 and the number of rows
    // that exist.
    const int players = std::clamp(slots.players, 0, std::min(slots.slotCount, kSetupSlotCount));
    for (int n = 1; n <= kMaxPlayers; ++n) {
        // Record n holds the active slot of map player n, wherever the
        // slot's rules moved it among the rows.
        int found = -1;
        for (int i = 0; i < players && found < 0; ++i)
            if (slots.slots[i].mapPlayer == n)
                found = i;
        tagPlayerSetup& record = table.players[n];
        // Cleared before the record is known to be used, so that a script from an earlier setup
        // cannot stay with an empty or human record.
        std::memset(table.aiScript[n - 1], 0, kPlayerAiScriptSize);
        if (found < 0) {
            record.inUse = 0;
            continue;
        }
        const TSetupSlot& slot = slots.slots[found];
        const bool human = found == slots.humanSlot;
        record.inUse = 1;
        record.reserved = 0;
        record.controller = human ? kControllerPerson : kControllerComputer;
        // Without a player name the person's record keeps the slot's name; FillPlayerSetupFromMap
        // relies on this to play under the kingdom's own name.
        std::snprintf(record.name, sizeof record.name, "%s", human && playerName ? playerName : slot.name);
        // A script name that would not fit with its terminator is left out whole, because a
        // shortened name would name a different script.
        if (!human && std::strlen(slot.aiScript) < kPlayerAiScriptSize)
            std::snprintf(table.aiScript[n - 1], kPlayerAiScriptSize, "%s", slot.aiScript);
        record.playerNumber = std::uint8_t(n);
        // Back to the table's colours, which start at 1: slot colour 0 becomes 1, and the
        // remainder keeps a too large value within the range.
        record.colour = std::uint8_t(slot.colour % kSetupColourCount + 1);
        // Values outside 1 to 3 are drawn here, when the table is filled, so a random civilisation
        // is not known while the slots are being set up. A null generator gives 1, and the clamp
        // holds even if the generator strays.
        record.civilisation = slot.civilisation >= 1 && slot.civilisation <= 3
                                  ? slot.civilisation
                                  : std::uint8_t(std::clamp(random ? random(1, 3) : 1, 1, 3));
        record.team = slot.team < kSetupTeamCount ? slot.team : kSetupNoTeam;
    }
    // The local player is a map player number, not a row; 0 means that no slot is the person's.
    table.localPlayer = slots.humanSlot < kSetupSlotCount ? slots.slots[slots.humanSlot].mapPlayer : 0;
    table.playerCount = std::uint16_t(players);
}

void FillPlayerSetupFromMap(tagMapHandle& map) {
    std::vector<std::uint8_t> bytes(kKingdomInfoRecordBytes * kKingdomInfoRecordCount, 0);
    std::size_t size = 0;
    // These readers return null on success. On failure the size stays 0, so the parser finds no
    // kingdoms and the table ends up with no players.
    if (ReadKingdomInfo(&map, bytes.data(), DWORD(bytes.size()), DWORD(bytes.size())) == nullptr)
        size = bytes.size();
    TSetupSlots slots;
    FillSlotsFromKingdoms(slots, ParseMapKingdoms(bytes.data(), size));
    FillCustomPlayerSetup(slots, nullptr, GameRandomRange);
    const TMapGameSettings settings = ReadMapGameSettings(map);
    // Only 0 to 2 are real difficulties; with 3, the open mark, the session keeps the one it
    // already had.
    if (settings.difficulty <= 2) {
        TGameSessionState& session = GetGameSessionState();
        session.difficulty = settings.difficulty;
        session.netOptions.byteOption = settings.difficulty;
    }
}

// ---- The screen ----

CustomMapSetup::CustomMapSetup(CWindow* parent, const char* mapFile, int) : CSetupScreen(parent, kLook) {
    g_screen = this;
    const std::string path = MapPath(mapFile);
    m_map = OpenMapFile(path.c_str());
    // A name of the command line may hold its folder ("MAPS/Four Fords.wmp"
    // from the program's folder): taken as it stands when the map folder
    // has no such map.
    if (!m_map && mapFile && std::strpbrk(mapFile, "\\/"))
        m_map = OpenMapFile(mapFile);
    // Without a map the screen has no controls and IsOpen is false; OpenCustomMapSetupScreen then
    // deletes it.
    if (!m_map)
        return;
    ResetPlayerSetupForMap();

    TGameSessionState& session = GetGameSessionState();
    session.savedFogOfWar = 1;
    session.savedExploreMap = 0;
    m_custom = false;
    m_slots.minPlayers = kSetupMinPlayers;
    m_limits = TLimitList{};

    // The map's settings come first even when the player's own are wanted, since
    // LoadCustomSettings starts from them and takes over only some of the fields.
    TakeMapSettings();
    BuildControls();
    // The map's own settings and its description share the right field.
    m_customBox = AddCheckBox(540, 312, kCustomSettingsId, "t_mapdef", "USE_MAP_SETTINGS");
    // The setup file is asked once; later screens of the same run use the remembered value until
    // it is reset.
    if (g_ownSettings < 0)
        g_ownSettings = ReadOwnSettingsMark() ? 1 : 0;
    if (g_ownSettings) {
        m_custom = true;
        LoadCustomSettings();
        m_customBox->SetRow(1, TRUE);
        RebuildLimitList();
    }

    AddCaption(540, 350, 210, "t_map_decr");
    m_barSheets[0] = LoadButtonSheet("IMAGES\\screens\\common\\thumb vert.bmp", kBarSize, kBarSize);
    m_barSheets[1] = LoadButtonSheet("IMAGES\\screens\\common\\btn up.bmp", kBarSize, kBarSize);
    m_barSheets[2] = LoadButtonSheet("IMAGES\\screens\\common\\btn down.bmp", kBarSize, kBarSize);
    const TRect textRect = RectIn(m_rect, 540, 368, 718, 526);
    m_description = MakeTextControl(this, textRect, "CM1_MAP_DECRIPTION", TextFont(), kCaptionColour);
    m_descriptionBar = MakeScrollBar(this, m_barSheets, RectIn(m_rect, 721, 368, 747, 526), kDescriptionBarId,
                                     "NS", SBA_CENTRE);
    m_description->AttachScrollBar(m_descriptionBar);
    // The text must be complete before the box gets it, and must not be changed while the box
    // lives, as a reallocation would leave the box with a stale pointer.
    ReadDescriptionText();
    m_description->SetText(m_descriptionText.data(), TRUE);

    Refresh(true);
    m_helpButton = AddHelpButton(this, true) != nullptr;
    if (m_pDesktop)
        m_pDesktop->SetFocus(this);
    Invalidate(nullptr, TRUE);
}

CustomMapSetup::~CustomMapSetup() {
    // After Play the map pointer is null, so this save and the session update below are skipped;
    // Play has done both itself.
    if (m_map && m_custom)
        SaveCustomSettings();
    if (m_map) {
        TGameSessionState& session = GetGameSessionState();
        session.savedFogOfWar = m_settings.fog;
        session.savedExploreMap = m_settings.explore ? 0 : 1;
    }
    CloseMapFile(m_map);
    // The text box points into the description: it goes before the text.
    while (CWindow* child = GetFirstChild())
        delete child;
    // The scroll bar was made with these sheets, so they are freed after the child windows are
    // gone.
    for (tagSpriteSheet* sheet : m_barSheets)
        FreeSpriteSheet(sheet, true);
    // A newer screen may already have registered itself, and its pointer must survive.
    if (g_screen == this)
        g_screen = nullptr;
}

CustomMapSetup* GetCustomMapSetup() {
    return g_screen;
}

// Back to "not read yet", so the next screen takes the mark from the setup file again.
void ResetCustomMapOwnSettings() {
    g_ownSettings = -1;
}

bool CustomMapSetup::ReadOwnSettingsMark() {
    TError error = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(SetupIniPath(), &error));
    std::int32_t mark = 0;
    // A file that does not open, a missing key or a failed read all count as not ticked.
    return ini && ini->Get(kSingleCustomSection, kOwnSettingsKey, mark) == nullptr && mark != 0;
}

void CustomMapSetup::WriteOwnSettingsMark(bool own) {
    TError error = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(SetupIniPath(), &error));
    if (!ini)
        return;
    ini->Set(kSingleCustomSection, kOwnSettingsKey, std::int32_t(own ? 1 : 0));
    ini->SaveReplacing(SetupIniPath());
}

void CustomMapSetup::ReadDescriptionText() {
    m_descriptionText.clear();
    const DWORD length = m_map ? m_map->descriptionSize : 0;
    if (length > 0 && length <= kMaxDescription) {
        // One zero byte more than the stored length, so the text is terminated even when the map's
        // description is not.
        m_descriptionText.assign(std::size_t(length) + 1, 0);
        if (ReadDescription(m_map, m_descriptionText.data(), length, length) != nullptr)
            m_descriptionText.clear();
    }
    // An absent, too long, unreadable or empty description ends here, and the vector always leaves
    // with at least a terminator, which DescriptionText needs.
    if (m_descriptionText.empty() || !m_descriptionText[0]) {
        const char* text = GetString("defmsg", "nodecr", 0);
        const std::string fallback = text ? text : "";
        m_descriptionText.assign(fallback.begin(), fallback.end());
        m_descriptionText.push_back(0);
    }
}

void CustomMapSetup::TakeMapSettings() {
    m_mapSettings = TakeMapGameSettings(ReadMapGameSettings(*m_map));
    m_settings = m_mapSettings.settings;
    m_limits = MakeLimitList(m_settings.victory, TLimitList{});

    std::vector<std::uint8_t> bytes(kKingdomInfoRecordBytes * kKingdomInfoRecordCount, 0);
    std::size_t size = 0;
    if (ReadKingdomInfo(m_map, bytes.data(), DWORD(bytes.size()), DWORD(bytes.size())) == nullptr)
        size = bytes.size();
    // The player's name outlives the rebuilding of the slots. On the first call it is still empty,
    // so the name of the map's human slot is taken instead.
    const char* kept = nullptr;
    char playerName[kSetupTextSize] = {};
    if (m_playerName[0]) {
        SetSlotText(playerName, m_playerName);
        kept = playerName;
    }
    FillSlotsFromKingdoms(m_slots, ParseMapKingdoms(bytes.data(), size));
    // Set after the slots are filled, because filling resets them. A map with a single kingdom
    // lowers the minimum to 1, or it could not be played at all.
    m_slots.minPlayers = std::min(kSetupMinPlayers, std::max(m_slots.slotCount, 1));
    if (m_slots.humanSlot < kSetupSlotCount) {
        TSetupSlot& human = m_slots.slots[m_slots.humanSlot];
        if (kept)
            SetSlotText(human.name, kept);
        SetSlotText(m_playerName, human.name);
    }
}

void CustomMapSetup::LoadCustomSettings() {
    TError error = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(SetupIniPath(), &error));
    TSetupSettings loaded = m_settings;
    if (ini) {
        LoadSetupSettings(*ini, kSingleCustomSection, loaded);
    } else {
        // An empty file goes through the same loader, so a missing setup file and missing keys are
        // treated alike.
        CHashIni empty;
        LoadSetupSettings(empty, kSingleCustomSection, loaded);
    }
    // Fog and exploration are not copied, so they remain the map's even under the player's own
    // settings.
    m_settings.gameType = loaded.gameType;
    m_settings.victory = loaded.victory;
    m_settings.difficulty = loaded.difficulty;
    m_settings.resources = loaded.resources;
    m_settings.populationIndex = loaded.populationIndex;
    // The list depends on the victory kind, so it is rebuilt before the loaded limit is matched to
    // it.
    m_limits = MakeLimitList(m_settings.victory, m_limits);
    // The limit is one of the list's values.
    m_settings.limit = m_settings.victory == kVictoryTime || m_settings.victory == kVictoryScore
                           ? LimitValue(m_limits, LimitIndex(m_limits, loaded.limit))
                           : loaded.limit;
}

void CustomMapSetup::SaveCustomSettings() {
    TError error = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(SetupIniPath(), &error));
    if (!ini)
        return;
    SaveSetupSettings(*ini, kSingleCustomSection, m_settings);
    ini->SaveReplacing(SetupIniPath());
}

void CustomMapSetup::PrepareLists() {
    if (CDropDownCtl* resources = ResourcesList()) {
        // The map's own resources can be chosen only under the map's settings. Own settings that
        // still hold that choice move to 0, so that a disabled entry is never the selected one.
        resources->SetEntryEnabled(kMapResources, !m_custom);
        if (m_custom && m_settings.resources == kMapResources)
            m_settings.resources = 0;
    }
    ShowPlayersRange();
}

void CustomMapSetup::EnableLists() {
    if (m_custom) {
        CSetupScreen::EnableLists();
        return;
    }
    // Under the map's settings the lists follow what the header left open. The limit list goes
    // with the victory, since a limit means nothing without its victory kind.
    for (int i = 0; i < kSetupSlotCount; ++i)
        SetListEnabled(CivilisationList(i), false);
    SetListEnabled(PlayersList(), true);
    SetListEnabled(GameTypeList(), m_mapSettings.openGameType);
    SetListEnabled(VictoryList(), m_mapSettings.openVictory);
    SetListEnabled(DifficultyList(), m_mapSettings.openDifficulty);
    SetListEnabled(ResourcesList(), false);
    SetListEnabled(PopulationList(), m_mapSettings.openPopulation);
    SetListEnabled(LimitListCtl(), m_mapSettings.openVictory);
}

bool CustomMapSetup::OnCommand(DWORD id, int) {
    if (id != kCustomSettingsId)
        return false;
    // Saved before the switch, because TakeMapSettings below overwrites the values the player has
    // chosen.
    if (m_custom)
        SaveCustomSettings();
    m_custom = !m_custom;
    g_ownSettings = m_custom ? 1 : 0;
    // Kept with the settings, so that the box is ticked after a restart as
    // its values are used.
    WriteOwnSettingsMark(m_custom);
    if (m_custom) {
        LoadCustomSettings();
    } else {
        // This also rebuilds the slots from the map, so changes to the rows are lost apart from
        // the player's name; the rows then need their names shown again.
        TakeMapSettings();
        ShowSlotNames();
    }
    if (m_customBox)
        m_customBox->SetRow(m_custom ? 1 : 0, TRUE);
    // The victory kind may have changed with the settings, so the limits are rebuilt before the
    // lists are refreshed.
    RebuildLimitList();
    Refresh(true);
    return true;
}

void CustomMapSetup::Back() {
    // Copied because the member is gone once the screen has deleted itself.
    CDesktop* desktop = m_pDesktop;
    Invalidate(nullptr, TRUE);
    delete this;
    OpenMapSelectionScreen(desktop);
}

void CustomMapSetup::Play() {
    // Starting needs an open map, at least one active slot and a slot for the person; otherwise
    // the click does nothing.
    if (!m_map || m_slots.players < 1 || m_slots.humanSlot >= kSetupSlotCount)
        return;
    FillCustomPlayerSetup(m_slots, m_playerName, GameRandomRange);

    TGameSessionState& session = GetGameSessionState();
    TStartSettings& start = GetStartSettings();
    // The screen's flag means "must be explored", the game's means "show the whole map", hence the
    // reversal.
    start.exploreMap = m_settings.explore ? 0 : 1;
    start.fogOfWar = m_settings.fog ? 1 : 0;
    session.difficulty = m_settings.difficulty;
    session.netOptions.byteOption = m_settings.difficulty;
    session.netOptions.wordOption1 = m_settings.gameType;
    session.netOptions.wordOption2 = m_settings.victory;
    session.netOptions.longOption = m_settings.limit;
    session.netOptions.furtherOption = m_settings.resources;
    session.settings.gameType = m_settings.gameType;
    session.settings.gameSetup = m_settings.resources;
    session.victory.kind = m_settings.victory;
    // Minutes are passed on for a time victory alone; a score limit travels in longOption, set
    // above.
    session.victory.timeLimitMinutes = m_settings.victory == kVictoryTime ? m_settings.limit : 0;
    session.campaign = 0;
    session.setupPopulationLimit = PopulationLimitOf(m_settings.populationIndex);

    // The game takes the map over.
    tagMapHandle* map = m_map;
    // Cleared before the screen is deleted, or the destructor would close the map that the game is
    // about to use.
    m_map = nullptr;
    // The destructor no longer saves once the map pointer is null, so the player's settings are
    // written here.
    if (m_custom)
        SaveCustomSettings();
    m_custom = false;
    session.savedFogOfWar = m_settings.fog;
    session.savedExploreMap = m_settings.explore ? 0 : 1;
    Invalidate(nullptr, TRUE);
    delete this;
    // Runs after the screen is gone, so it may use the local map pointer but no member.
    CreateGame(map, nullptr, nullptr);
}

CWindow* OpenCustomMapSetupScreen(CDesktop* desktop, const char* mapFile) {
    if (!desktop)
        return nullptr;
    auto* screen = new CustomMapSetup(desktop, mapFile, 1);
    // Deleting a screen without a map writes no settings and leaves the session's saved choices as
    // they were.
    if (!screen->IsOpen()) {
        delete screen;
        return nullptr;
    }
    return screen;
}
